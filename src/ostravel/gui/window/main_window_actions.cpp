// The main window's handlers of the user's requests, in their plainest form: each request of a
// board panel, the sidebar or the status bar goes straight to the board controller, and the
// window's own questions are simple message boxes. The USB identifier change, saving the AT
// session and sharing are not offered from here yet. Firmware updates and closing have files
// of their own.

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

}  // namespace ostravel::window
