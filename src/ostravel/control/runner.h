#pragma once
// The per-board operation runner: carries out one Operation at a time on one board, one AT
// step after another, and keeps what the window reads about it.
//
// Driving it (all on the GUI thread; it owns no thread, timer or lock and never waits):
//   start(board, operation, then)  refuses (busy, board not connected, a command that is not
//                                  plain printable ASCII) or submits the first step; true while
//                                  the operation is under way
//   step(board)                    one pass: notices a new connection, harvests at most one
//                                  finished answer and submits at most one command; while idle,
//                                  ends a restart wait that ran out on the injected clock, and
//                                  tells what came of a restart or factory reset that gave up
//                                  once the board answers it late or its connection ends
// Endings asked from outside: retry, decline_retry, conclude (a finished firmware update's
// outcome) and refuse (a request turned down before anything was sent).
// Queries: busy, progress, refusal, control_refusal, interruption_warning, instance, and the
// fields below. Nothing thrown by a step's functions, a success hook or the channel leaves
// start or step: each is reported in the outcome or the log.
//
// The success hook `then` runs once the runner is idle again, so it may start another
// operation on the same runner.

#include "ostravel/control/channel.h"
#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"
#include "ostravel/status/record.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostravel {

class OperationRunner {
public:
    using LogFn = std::function<void(const QString& line)>;
    using ClockFn = std::function<double()>;  // monotonic seconds
    using Hook = std::function<void()>;

    // A runner without a log writes nothing; without a clock it reads the monotonic clock.
    explicit OperationRunner(LogFn log = {}, ClockFn clock = {});

    bool start(const BoardLink& board, OperationPtr operation, Hook then = {});
    void step(const BoardLink& board);

    // Starts the failed operation again with its hook; false when no retry is on offer.
    bool retry(const BoardLink& board);
    // The broadcast name a retry would give the board, when the retried operation names one.
    std::optional<QString> retry_name() const;
    // The title of the operation a retry would run again; absent while none is on offer.
    std::optional<QString> retry_title() const;
    // Shows why the offered retry is not made; the offer stays.
    void decline_retry(const QString& reason);
    // Records an outcome made elsewhere; withdraws a retry offer.
    void conclude(OutcomePtr outcome);
    // Records a request turned down before anything was sent.
    void refuse(const QString& title, const QString& reason);

    bool busy() const { return _operation != nullptr; }
    bool retry_offered() const { return _retryable != nullptr && !busy(); }
    // The broadcast instance new operations address: the one created on this connection, else
    // the one the board's status poller follows.
    int instance() const { return _created.value_or(_firmware_instance); }
    std::optional<int> created_instance() const { return _created; }
    // "Title: doing…" of the running operation's current step.
    std::optional<QString> progress() const;
    // Why no operation may start on the board now.
    std::optional<QString> refusal(const BoardLink& board) const;
    // Why the board's controls are locked: the refusal, or that the board is being read.
    std::optional<QString> control_refusal(const BoardLink& board, const BoardStatus* status) const;
    // What closing the window now would cut short; `board` is the board's display name.
    std::optional<QString> interruption_warning(const QString& board) const;
    // Notes a USB identifier pair stored on the board for its next restart; `read` is the pair
    // the board was read to present when the change was asked for.
    void note_usb_id_stored(UsbIds stored, std::optional<UsbIds> read);

    const OperationPtr& operation() const { return _operation; }
    const OutcomePtr& outcome() const { return _outcome; }
    // What the status poller reads again after the last ending; absent before any.
    const std::optional<Rereads>& rereads() const { return _rereads; }
    int firmware_instance() const { return _firmware_instance; }
    void set_firmware_instance(int instance) { _firmware_instance = instance; }
    // The broadcast name the running or last operation gives the board, until read back.
    const std::optional<QString>& intended_name() const { return _intended_name; }
    void forget_intended_name() { _intended_name.reset(); }
    const std::optional<UsbIds>& usb_id_stored() const { return _usb_id_stored; }
    bool unsaved() const { return _unsaved; }
    bool awaiting_restart() const { return _awaiting_restart; }
    const std::vector<Broadcast>& found() const { return _found; }
    bool scanned() const { return _scanned; }
    int scans() const { return _scans; }  // rises with every scan result; never reset
    // The last explore's answer; a new object for every explore (compare by identity).
    const ExploreAnswerPtr& explored() const { return _explored; }

private:
    struct Failure {  // how a step failed, for _fail
        bool sent = true;
        bool answered = true;
        bool readable = true;
        std::optional<QString> left_behind;
        bool dropped = false;
    };

    struct Earlier {  // what an earlier send of one of the operation's commands came to
        QString command;        // empty: none tells anything
        bool taken = false;     // answered "OK"; else it was never answered
        bool last_step = false; // the command of the operation's last step
        // The command restarts the board: what it comes back with.
        std::optional<QString> comes_back;
    };

    // A restarting last step that gave up, while its answer may still come on this connection.
    struct OwedRestart {
        at::CommandFuture future;
        OperationPtr operation;
        OutcomePtr failure;  // what its time-out was reported as
        Hook then;
        QString command;     // as sent: a restart command holds nothing to mask
    };

    void new_connection(const BoardLink& board);
    void submit_next(const BoardLink& board);
    bool harvest(const at::CommandFuture& future);
    Earlier earlier_send(const at::CommandError& error) const;
    // Tells what came of a restarting step's owed answer once the worker heard it, or once the
    // board went away (`gone`) without it, while its failure is still the line shown.
    void hear_owed_restart(bool gone);
    // The restart command that gave up and that the board has since answered OK: the board is
    // restarting on it, whatever operation runs now.
    std::optional<QString> restart_taken_late() const;
    bool judge_refusal(const Step& step, const at::Response& response);
    bool take_answer(const Step& step, const at::Response& response);
    void succeed();
    void fail(const Step& step, const QString& message, const Failure& how);
    void abandon(const std::exception_ptr& failure, bool answered);
    void log_hook_failure(const std::exception_ptr& failure);
    void stop_awaiting_restart(const BoardLink& board);
    const Step& current_step() const;

    ClockFn _clock;
    LogFn _log;
    OperationPtr _operation;
    OutcomePtr _outcome;
    std::optional<Rereads> _rereads;
    int _firmware_instance;
    std::optional<int> _created;
    std::shared_ptr<CommandChannel> _worker;
    OpState _state;
    size_t _index = 0;
    std::optional<at::CommandFuture> _pending;
    int _submitted = 0;  // commands this attempt has handed to the channel
    Hook _then;
    std::optional<QString> _sent;
    bool _landed = false;
    // The done message when it is not the operation's own note: the board restarted on an
    // earlier send answered "OK" only after its time-out; absent otherwise.
    std::optional<QString> _done_message;
    std::optional<OwedRestart> _owed_restart;
    OperationPtr _retryable;
    Hook _retryable_then;
    OutcomePtr _failed;
    std::optional<QString> _intended_name;
    std::optional<UsbIds> _usb_id_stored;
    std::optional<UsbIds> _usb_id_before;
    bool _unsaved = false;
    bool _awaiting_restart = false;
    double _restart_deadline = 0.0;
    OutcomePtr _restart_outcome;
    std::vector<Broadcast> _found;
    bool _scanned = false;
    int _scans = 0;
    ExploreAnswerPtr _explored;
};

// The refusal of an operation one of whose commands, built from `state`, holds a character
// the board cannot take (outside printable ASCII); commands that cannot be built are passed over.
std::optional<QString> describe_unsendable(const Operation& operation, const OpState& state);
// Why `command` cannot be sent, as the catalogue text to fill with the step: absent when every
// character is printable ASCII; else the first other character decides whether the text names
// a control character (below U+0020, or U+007F) or one outside plain ASCII.
std::optional<const char*> unsendable_text(const QString& command);

}  // namespace ostravel
