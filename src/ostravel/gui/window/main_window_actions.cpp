// The main window's handlers of the user's requests: each request of a board panel, an
// explorer window, the sidebar or the status bar goes straight to the board controller or the
// status pollers, which decide everything. A handler captures its key and arguments by value:
// the controller may ask a question, whose dialog lets ticks run and can delete the panel that
// sent them. The firmware-update roads are not offered from here yet; the running-update
// bookkeeping the redraw relies on is kept minimal. Closing stops the timers, the traffic
// monitor and the supervisor.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/dfu/flow.h"
#include "ostravel/gui/window/about.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/polled_boards.h"
#include "ostravel/strings.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace ostravel::window {

// --- Dialogs ---

std::optional<FilePair> MainWindow::_ask_update_files()
{
    return std::nullopt;
}

std::optional<QString> MainWindow::_ask_dfu_port(const std::vector<UnclaimedPort>&)
{
    return std::nullopt;
}

// --- Board requests, straight to the controller ---

void MainWindow::start_operation(const QString& key, OperationPtr operation, OperationRunner::Hook then)
{
    _controller->start_operation(key, std::move(operation), std::move(then));
}

void MainWindow::_on_board_name(const QString& key, const QString& name)
{
    _handled([this, key, name] { _controller->set_board_name(key, name); });
}

void MainWindow::_on_dismiss(const QString& key)
{
    _handled([this, key] { _controller->dismiss(key); });
}

void MainWindow::_on_start(const QString& key, const StartSettings& config)
{
    _handled([this, key, config] { _controller->start(key, config); });
}

void MainWindow::_on_stop(const QString& key)
{
    _handled([this, key] { _controller->stop(key); });
}

void MainWindow::_on_input_source(const QString& key, int index)
{
    _handled([this, key, index] { _controller->set_input_source(key, index); });
}

void MainWindow::_on_role(const QString& key, const QString& role)
{
    _handled([this, key, role] { _controller->set_role(key, role); });
}

void MainWindow::_on_save(const QString& key)
{
    _handled([this, key] { _controller->save(key); });
}

void MainWindow::_on_factory_reset(const QString& key)
{
    _handled([this, key] { _controller->factory_reset(key); });
}

void MainWindow::_on_reboot(const QString& key)
{
    _handled([this, key] { _controller->reboot(key); });
}

void MainWindow::_on_scan(const QString& key)
{
    _handled([this, key] { _controller->scan(key); });
}

void MainWindow::_on_explore(const QString& key, const Broadcast& broadcast)
{
    _handled([this, key, broadcast] { _controller->explore(key, broadcast); });
}

void MainWindow::_on_retry(const QString& key)
{
    _handled([this, key] { _controller->retry(key); });
}

void MainWindow::_on_update(const QString&) {}
void MainWindow::_on_dfu_update(const QString&) {}
void MainWindow::_on_recovery_update() {}

void MainWindow::_on_refresh(const QString& key)
{
    _handled([&] {
        _reread(key);
        _redraw();
    });
}

void MainWindow::_reread(const QString& key)
{
    // A board that has gone is still asked for: its poller, while one is left, decides.
    const RecordPtr record = _record(key);
    if (!record) {
        _status.refresh(key, nullptr);
        return;
    }
    const PolledBoard board = polled_board(*record);
    _status.refresh(key, &board);
}

void MainWindow::_on_configure(const QString& key)
{
    if (_record(key))
        _select_board(key);
}

std::optional<QString> MainWindow::selected_board() const
{
    return _devices.selected();
}

RecordPtr MainWindow::_record(const QString& key) const
{
    for (const RecordPtr& record : _supervisor->boards()) {
        if (record->key == key)
            return record;
    }
    return nullptr;
}

// --- Running updates ---

dfu::UpdateFlows MainWindow::_flows() const
{
    dfu::UpdateFlows flows;
    for (const RunningUpdate& update : _updates)
        flows.push_back(update.flow);
    return flows;
}

dfu::UpdateFlow* MainWindow::_update_for(const QString& key) const
{
    for (const RunningUpdate& update : _updates) {
        if (update.flow->board_key() == key)
            return update.flow.get();
    }
    return nullptr;
}

void MainWindow::_sync_hold()
{
    bool holds = false;
    for (const RunningUpdate& update : _updates)
        holds = holds || update.flow->holds_new_ports();
    _supervisor->hold_new_ports = holds;
}

void MainWindow::_show_on_update_line(const std::optional<QString>& text, bool failed, bool transient)
{
    if (!text)
        return;
    _update_line->setText(*text);
    _update_line_failed = failed;
    _update_line_transient = transient;
    _update_line_key.reset();
}

void MainWindow::_retire_update(const RunningUpdate& running, const OrderedMap<QString, RecordPtr>&)
{
    const std::shared_ptr<dfu::UpdateFlow> flow = running.flow;
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                  [&](const RunningUpdate& held) { return held.flow == flow; }),
                   _updates.end());
    if (flow->report())
        _show_on_update_line(flow->report()->display(), !flow->report()->ok);
}

// --- Closing ---

void MainWindow::closeEvent(QCloseEvent* event)
{
    try {
        _timer->stop();
        _stepper->stop();
        _later->stop();
        _monitor->close();
        _supervisor->close();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        _handled([&] { std::rethrow_exception(failure); });
    }
    event->accept();
}

}  // namespace ostravel::window
