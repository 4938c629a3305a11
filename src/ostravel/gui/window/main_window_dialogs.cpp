// The main window's own dialogs and the requests that go through them: the yes-or-no question
// and the notice behind the replaceable `confirm` and `notify`, the change of a board's USB
// identifiers, saving the run's AT traffic and the About dialog.
//
// A modal dialog runs the event loop: ticks go on underneath, and a board can be unplugged or
// dismissed (its panel deleted) before the dialog returns. So a handler copies its key before it
// asks, holds the board's row only through its own shared pointer, and hands the answer to the
// controller, which looks the board up again and refuses when it has gone.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/gui/forms/usb_id_dialog.h"
#include "ostravel/gui/window/about.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/sessionlog/sessionlog.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace ostravel::window {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

// Four upper-case hexadecimal digits, as the USB identifier fields take them.
QString four_hex(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

bool MainWindow::_ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, text(strings::CONFIRM_TITLE), question, QMessageBox::Yes | QMessageBox::No,
                    this);
    // Questions name boards, and a board's name is its own text, never markup.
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

void MainWindow::_on_usb_id(const QString& key)
{
    const QString board = key;
    _handled([this, board] {
        const DevicePtr row = _devices.get(board);
        if (!row)
            return;
        const BoardStatus* status = row->status.get();
        std::optional<UsbIdTexts> current;
        if (status && status->usb_ids)
            current = UsbIdTexts{four_hex(status->usb_ids->vendor), four_hex(status->usb_ids->product)};
        const QString name = shown_text(board_display_name(*row->record, status));
        const std::optional<UsbIdTexts> chosen = _pick_usb_id(name, current);
        if (!chosen)
            return;
        _controller->set_usb_id(board, chosen->first, chosen->second);
    });
}

std::optional<UsbIdTexts> MainWindow::_ask_usb_id(const QString& board, const std::optional<UsbIdTexts>& current)
{
    forms::UsbIdDialog dialog(board, current, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

void MainWindow::_on_save_session()
{
    const QString title = text(strings::SAVE_SESSION_TITLE);
    // Held here: the record must outlive the question even if the window let go of it.
    const std::shared_ptr<SessionLog> session = _session;
    if (!session) {
        _notify(title, text(strings::SAVE_SESSION_NO_RECORD));
        return;
    }
    const QString suggested =
        strings::fill(text(strings::SAVE_SESSION_SUGGESTED_NAME), {{"name", QFileInfo(session->path()).fileName()}});
    const std::optional<QString> chosen = _pick_save_path(suggested);
    if (!chosen || chosen->isEmpty())
        return;
    if (const std::optional<QString> refusal = session->save_traffic(*chosen)) {
        _notify(title, *refusal);
        return;
    }
    _notify(title, strings::fill(text(strings::SAVE_SESSION_SAVED), {{"destination", *chosen}}));
}

std::optional<QString> MainWindow::_ask_save_path(const QString& suggested)
{
    const QString path = QFileDialog::getSaveFileName(this, text(strings::SAVE_SESSION_TITLE), suggested,
                                                      text(strings::SAVE_SESSION_FILTER));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void MainWindow::_on_about()
{
    auto* dialog = new AboutDialog(this);
    dialog->exec();
    dialog->deleteLater();
}

}  // namespace ostravel::window
