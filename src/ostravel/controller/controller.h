#pragma once
// The board controller: the one object through which the window turns a user's action on one
// board into an operation on that board's runner, or into a refusal recorded there. It never
// talks to a board and never waits: the runner sends the steps on later ticks.
//
// Every action ends in exactly one of three ways:
//   - nothing: the key has no row, or the user declined the question;
//   - a refusal on the board's runner: a failed outcome "<reason> — nothing was sent" under the
//     title of the operation asked for (this withdraws a retry the runner was offering);
//   - an operation handed to the runner, after one log line "<title> — asked of <key> on <port>".
// The checks run in a fixed order: row lookup, firmware floor, input validators and state
// checks, confirmation, role-memory changes that must come first, hand-over. What may be
// remembered only once the board has done it (a saved or new join, a role change, a stored USB
// identifier pair) is a follow-up the runner runs on success.
//
// The callbacks: `confirm` asks a question and answers whether the user agreed (it may let the
// window's ticks run meanwhile, so the hand-over looks the row up again); `log` writes one event
// line; `changed` redraws. All three are required. The controller catches nothing: a failure of
// a builder, validator or callback reaches the caller.
//
// The frame is in frame_impl.h, the board-wide actions in board_wide_impl.h, start and stop in
// start_stop_impl.h, roles, scanning and exploring in roles_impl.h. The worker type is a
// parameter so that tests can drive it over stand-in workers; the program uses BoardController.
// GUI thread only.

#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"
#include "ostravel/control/runners.h"
#include "ostravel/controller/model.h"
#include "ostravel/controller/roles.h"
#include "ostravel/supervision/supervisor.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace ostravel {

struct ControllerCallbacks {
    std::function<bool(const QString& question)> confirm;
    std::function<void(const QString& line)> log;
    std::function<void()> changed;
};

// What a Start request carries: the settings of the form the panel showed.
using StartSettings = std::variant<SourceConfig, SinkConfig>;

template <class Worker>
class BasicBoardController {
public:
    using Devices = BasicDevices<Worker>;
    using Supervisor = BasicSupervisor<Worker>;
    using DevicePtr = typename Devices::DevicePtr;
    using Builder = std::function<OperationPtr(int instance)>;
    using Hook = OperationRunner::Hook;

    // The three objects are the window's and must outlive the controller; every callback must be
    // set (std::invalid_argument otherwise).
    BasicBoardController(Devices& devices, OperationRunners& operations, Supervisor& supervisor,
                         ControllerCallbacks callbacks);

    Devices& devices;
    OperationRunners& operations;
    Roles& roles() const { return devices.roles(); }

    // Logs the request and hands `operation` to the board's runner; nothing without a row.
    void start_operation(const QString& key, OperationPtr operation, Hook then = {});

    // Board-wide actions.
    void set_board_name(const QString& key, const QString& name);
    void set_usb_id(const QString& key, const QString& vendor, const QString& product);
    // Forgets a disconnected board: the supervisor's refusal comes back, and then nothing is
    // forgotten.
    std::optional<QString> dismiss(const QString& key);
    void set_input_source(const QString& key, int index);
    void save(const QString& key);
    void factory_reset(const QString& key);
    void reboot(const QString& key);
    // Runs the failed operation again, unless what the board reports now refuses the control that
    // asks for it, or the name it gives is another board's: then declined with the reason.
    void retry(const QString& key);

    // Start and stop, chosen by the row's role. Settings of the other role than the row's (the
    // role changed while the form was open) start nothing.
    void start(const QString& key, const StartSettings& settings);
    void stop(const QString& key);
    // The refusal when another connected board holds or is setting `name` (compared exactly).
    std::optional<QString> name_conflict(const QString& key, const QString& name) const;
    // The board's last-scan entry with the same source identifier, this application's own
    // encrypted broadcasts marked.
    std::optional<Broadcast> listed(const QString& key, const Broadcast& broadcast) const;
    // Forgets the board's join or observed membership; true when it had one.
    bool forget_membership(const QString& key);

    // Roles, scanning and exploring.
    void set_role(const QString& key, const QString& role);
    void scan(const QString& key);
    void explore(const QString& key, const Broadcast& broadcast);

private:
    DevicePtr _device(const QString& key) const { return devices.get(key); }
    void _refuse(const QString& key, const QString& title, const QString& reason);
    void _begin(const QString& key, const Builder& build, Hook then = {});
    void _start_source(const DevicePtr& row, const SourceConfig& settings);
    void _start_sink(const DevicePtr& row, const SinkConfig& settings);
    void _become_sink(const QString& key);
    // The follow-up that makes the board a listener once it has stopped its broadcast.
    Hook _becoming_sink(const QString& key) const;
    // The board's name for questions and sentences, made safe to show.
    QString _named(const DevicePtr& row) const;

    Supervisor& _supervisor;
    std::function<bool(const QString& question)> _confirm;
    std::function<void(const QString& line)> _log;
    std::function<void()> _changed;
};

using BoardController = BasicBoardController<at::BoardWorker>;

extern template class BasicBoardController<at::BoardWorker>;

}  // namespace ostravel
