// The main window's handlers of the user's requests, in their plainest form: each request of a
// board panel, the sidebar or the status bar goes straight to the board controller, and the
// window's own questions are simple message boxes. The firmware-update roads, the USB
// identifier change, saving the AT session and sharing are not offered from here yet; the
// running-update bookkeeping the redraw relies on is kept minimal. Closing stops the timers,
// the traffic monitor and the supervisor.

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

bool MainWindow::_ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(strings::CONFIRM_TITLE), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::_tell(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<QString> MainWindow::_ask_save_path(const QString&)
{
    return std::nullopt;
}

std::optional<FilePair> MainWindow::_ask_update_files()
{
    return std::nullopt;
}

std::optional<QString> MainWindow::_ask_dfu_port(const std::vector<UnclaimedPort>&)
{
    return std::nullopt;
}

std::optional<UsbIdTexts> MainWindow::_ask_usb_id(const QString&, const std::optional<UsbIdTexts>&)
{
    return std::nullopt;
}

void MainWindow::_on_about()
{
    auto* dialog = new AboutDialog(this);
    dialog->exec();
    dialog->deleteLater();
}

void MainWindow::_on_save_session() {}

// --- Board requests, straight to the controller ---

void MainWindow::start_operation(const QString& key, OperationPtr operation, OperationRunner::Hook then)
{
    _controller->start_operation(key, std::move(operation), std::move(then));
}

void MainWindow::_on_board_name(const QString& key, const QString& name)
{
    _handled([&] { _controller->set_board_name(key, name); });
}

void MainWindow::_on_dismiss(const QString& key)
{
    _handled([&] { _controller->dismiss(key); });
}

void MainWindow::_on_start(const QString& key, const StartSettings& config)
{
    _handled([&] { _controller->start(key, config); });
}

void MainWindow::_on_stop(const QString& key)
{
    _handled([&] { _controller->stop(key); });
}

void MainWindow::_on_input_source(const QString& key, int index)
{
    _handled([&] { _controller->set_input_source(key, index); });
}

void MainWindow::_on_role(const QString& key, const QString& role)
{
    _handled([&] { _controller->set_role(key, role); });
}

void MainWindow::_on_save(const QString& key)
{
    _handled([&] { _controller->save(key); });
}

void MainWindow::_on_factory_reset(const QString& key)
{
    _handled([&] { _controller->factory_reset(key); });
}

void MainWindow::_on_reboot(const QString& key)
{
    _handled([&] { _controller->reboot(key); });
}

void MainWindow::_on_scan(const QString& key)
{
    _handled([&] { _controller->scan(key); });
}

void MainWindow::_on_explore(const QString& key, const Broadcast& broadcast)
{
    _handled([&] { _controller->explore(key, broadcast); });
}

void MainWindow::_on_retry(const QString& key)
{
    _handled([&] { _controller->retry(key); });
}

void MainWindow::_on_usb_id(const QString&) {}
void MainWindow::_on_share(const QString&) {}
void MainWindow::_on_update(const QString&) {}
void MainWindow::_on_dfu_update(const QString&) {}
void MainWindow::_on_recovery_update() {}

void MainWindow::_on_refresh(const QString& key)
{
    _handled([&] {
        if (const RecordPtr record = _record(key)) {
            const PolledBoard board = polled_board(*record);
            _status.refresh(key, &board);
        }
        _redraw();
    });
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
