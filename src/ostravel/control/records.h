#pragma once
// Operations: everything the tool changes or reads on a board outside the regular status poll.
//
//   Step       one AT command of an operation: how its text is built from the operation state,
//              which answers count as success, what it takes out of the answer, when it is
//              passed over, and what the board is left in when it goes wrong
//   Operation  a titled, ordered list of steps with a start state and the flags that tell the
//              runner how to treat success and failure
//   Outcome    how the last operation (or refused request, or firmware update) on a board
//              ended; display() is the one-line sentence the panel and the status bar show
//
// Steps and operations are immutable once made and are shared as OperationPtr, so that the same
// operation can be run again (a retry) unchanged. Outcomes are filled by the runner and held by
// reference (OutcomePtr): the runner tells outcomes apart by identity, never by contents.
//
// A step is made from its five required fields, the rest set by name before it is shared:
//
//   Step stop("stop", strings::DOING_STOP, strings::LEFT_STOP, strings::UNKNOWN_STOP,
//             [](const OpState& s) { return "AT+PBSRCSTOP=" + QString::number(s.get<int>("instance")); });
//   stop.already_met = strings::MET_STOP;
//   Operation op(strings::OP_STOP, {stop});
//   op.state.set("instance", 2);
//   runner.start(board, std::make_shared<const Operation>(std::move(op)));
//
// A command is built from the runner's working copy of the state when its step is due (and
// once for every step before the first is sent, to refuse commands the board cannot take), so
// a value an earlier step absorbed, such as a created instance, reaches every later command.
// Every function of a step may throw; the runner turns that into the end of the operation.
// The sentences a step carries begin in lower case and end without a full stop: the outcome
// places them after a colon or a dash and ends the line itself.

#include "ostravel/at/command.h"
#include "ostravel/at/protocol.h"
#include "ostravel/control/op_state.h"
#include "ostravel/status/vocabulary.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostravel {

// What the board's status poller reads again after an operation ends.
using Rereads = std::vector<QString>;
inline const Rereads REREADS_NOTHING{};
inline const Rereads REREADS_NAME{QString(REREAD_NAME)};
inline const Rereads REREADS_INPUT{QString(REREAD_INPUT)};
inline const Rereads REREADS_USB_ID{QString(REREAD_USB_ID)};
inline const Rereads REREADS_EVERYTHING{QString(REREAD_EVERYTHING)};
inline const Rereads REREADS_CONFIGURATION{QString(REREAD_CONFIGURATION)};  // the default

// Time-outs, in seconds, and the board's error codes that steps name.
inline constexpr double COMMAND_TIMEOUT = at::RESPONSE_TIMEOUT;
inline constexpr double RESTART_COMMAND_TIMEOUT = 5.0;  // restart and factory reset
inline constexpr double SINK_STOP_TIMEOUT = 10.0;
inline constexpr double JOIN_TIMEOUT = 10.0;
inline constexpr double EXPLORE_TIMEOUT = 10.0;
inline constexpr int SCAN_SECONDS = 5;                  // one scan window
inline constexpr double SCAN_TIMEOUT = SCAN_SECONDS + COMMAND_TIMEOUT;
inline constexpr double RESTART_WAIT_S = 10.0;          // how long a restart is awaited
inline constexpr int GOAL_ALREADY_MET = 120;            // EALREADY
inline constexpr int NOTHING_TO_DELETE = 22;            // EINVAL when deleting a missing broadcast
inline constexpr int REFUSED_IN_THIS_STATE = 13;        // EACCES
inline constexpr int SOURCE_NOT_FOUND_YET = 19;         // ENODEV when a sink start has not found it

using CommandFn = std::function<QString(const OpState& state)>;
using AcceptsFn = std::function<bool(const at::Response& response)>;
// Returns nothing on success or a sentence naming what made the answer unreadable.
using AbsorbFn = std::function<std::optional<QString>(const at::Response& response, OpState& state)>;
using SkipFn = std::function<bool(const OpState& state)>;

// The default acceptance: the answer's final line is "OK".
bool accepts_ok(const at::Response& response);

struct Step {
    Step(QString key, QString doing, QString left_behind, QString unknown, CommandFn command);

    QString key;          // names the step in a failed outcome
    QString doing;        // what the step is doing, for the progress line
    QString left_behind;  // what the board is left in when the operation fails here
    QString unknown;      // what it may be left in when the command went unanswered
    CommandFn command;    // the AT text, without line ending, built when the step is due
    AcceptsFn accepts = accepts_ok;
    AbsorbFn absorb;      // empty: nothing is taken out of the answer
    SkipFn skip;          // empty: never passed over
    bool retry_offered = false;             // a refusal here offers a retry of the operation
    std::optional<QString> already_met;     // left behind on GOAL_ALREADY_MET; absent/empty: left_behind
    std::map<int, QString> refusals;        // code -> the failure's message; may hold "{code}"
    std::map<int, QString> left_behind_for; // code -> what a refusal with it leaves behind
    std::optional<QString> unreadable;      // left behind when absorb found the answer unreadable
    double timeout = COMMAND_TIMEOUT;
    bool refusal_lands = false;             // an accepted answer that is not "OK" still landed
};

using Steps = std::vector<Step>;

struct Operation {
    Operation(QString title, Steps steps);

    QString title;               // heads its outcome, its progress line and warnings about it
    Steps steps;                 // sent in this order
    OpState state;               // the start state; the runner works on a copy
    bool saves = false;          // success means the board's configuration is now saved
    bool changes = true;         // changes what the board holds
    bool self_persists = false;  // the board keeps the change without a save
    bool expects_restart = false;
    QString done_note;           // the message of the success outcome
    QString note;                // shown with the progress line while it runs
    bool gives_name = false;     // gives the broadcast the name under "NAME" in the start state
    Rereads rereads;             // what the status poller reads again afterwards
};

using OperationPtr = std::shared_ptr<const Operation>;

struct Outcome {
    Outcome(QString title, bool ok);

    QString title;
    bool ok;
    QString message;                    // the done note, or the reason of a failure
    std::optional<QString> step;        // key of the step it failed at
    std::optional<QString> command;     // the command sent there, passphrases masked
    std::optional<QString> left_behind; // what the board is left in
    bool retry_offered = false;
    std::optional<QString> warning;     // added to a success
    bool dropped = false;               // the connection was lost while it ran

    // The one line the window shows. Absent and empty texts count alike as not given.
    QString display() const;
};

using OutcomePtr = std::shared_ptr<Outcome>;

}  // namespace ostravel
