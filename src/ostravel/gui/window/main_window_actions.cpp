// The main window's handlers of the user's requests: each request of a board panel, an
// explorer window, the sidebar or the status bar goes straight to the board controller or the
// status pollers, which decide everything. A handler captures its key and arguments by value:
// the controller may ask a question, whose dialog lets ticks run and can delete the panel that
// sent them. The window's own dialogs, firmware updates, sharing and closing have files of
// their own.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/status/polled_boards.h"

namespace ostravel::window {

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

}  // namespace ostravel::window
