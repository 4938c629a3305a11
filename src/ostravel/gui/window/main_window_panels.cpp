// The main window's views of each board: the board panel with its two settings forms, made for
// a new board and retired with it, the Stream Explorer windows, the status bar notes taken from
// the panels, the sidebar entry, and the selection of a board.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/dfu/flow.h"
#include "ostravel/dfu/refusals.h"
#include "ostravel/gui/explorer/details_dialog.h"
#include "ostravel/gui/panel/state_style.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/watermark.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"

#include <QStackedWidget>

namespace ostravel::window {

QSize MainWindow::_widest_panel() const
{
    return {};
}

QWidget* MainWindow::_page_of(const std::optional<QString>&) const
{
    return _empty_page;
}

void MainWindow::_retire_panels(const OrderedMap<QString, RecordPtr>& records)
{
    for (const QString& key : _dialogs.keys()) {
        if (records.contains(key))
            continue;
        const QPointer<explorer::DetailsDialog> dialog = *_dialogs.find(key);
        _dialogs.remove(key);
        if (dialog) {
            dialog->close();
            dialog->deleteLater();
        }
        _status_bar->forget(key);
    }
}

void MainWindow::_refresh_panels(const std::vector<RecordPtr>& records, const OrderedMap<QString, DevicePtr>& devices)
{
    for (const RecordPtr& record : records) {
        const DevicePtr* device = devices.find(record->key);
        const QPointer<explorer::DetailsDialog>* dialog = _dialogs.find(record->key);
        if (device && dialog && *dialog) {
            const Device& row = **device;
            (*dialog)->update_from(*row.record, *row.runner, row.status.get(), row.own_encrypted, row.is_listener());
        }
    }
}

void MainWindow::_note_status(const std::vector<RecordPtr>&, const OrderedMap<QString, DevicePtr>&) {}

BoardPanel* MainWindow::panel(const QString&) const
{
    return nullptr;
}

forms::ConfigDialog* MainWindow::config_dialog(const QString&) const
{
    return nullptr;
}

forms::ListenerForm* MainWindow::listener_form(const QString&) const
{
    return nullptr;
}

explorer::DetailsDialog* MainWindow::details_dialog(const QString& key) const
{
    const QPointer<explorer::DetailsDialog>* held = _dialogs.find(key);
    return held ? held->data() : nullptr;
}

void MainWindow::_on_details(const QString& key)
{
    _handled([&] {
        const RecordPtr record = _record(key);
        const DevicePtr row = _devices.get(key);
        if (!record || !row)
            return;
        explorer::DetailsDialog* dialog = details_dialog(key);
        if (!dialog) {
            dialog = new explorer::DetailsDialog(key, this);
            connect(dialog, &explorer::DetailsDialog::scan_requested, this, &MainWindow::_on_scan);
            connect(dialog, &explorer::DetailsDialog::explore_requested, this, &MainWindow::_on_explore);
            _dialogs.set(key, dialog);
        }
        dialog->update_from(*record, *row->runner, row->status.get(), row->own_encrypted, row->is_listener());
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
}

void MainWindow::_select_board(const QString& key)
{
    _handled([&] {
        if (!_devices.select(key))
            return;
        _sidebar->set_selected(key);
        _redraw();
    });
}

SidebarItem MainWindow::_sidebar_entry(const Device& device) const
{
    const BoardRecord& record = *device.record;
    const QString state = to_text(record.state);
    const panel::StateStyle look = panel::state_style(state);
    QStringList parts{QString::fromUtf8(device.is_listener() ? strings::ROLE_WORD_LISTENER : strings::ROLE_WORD_SOURCE),
                      look.caption};
    if (record.port && !record.port->isEmpty())
        parts << *record.port;
    return {device.key, shown_text(board_display_name(record, device.status.get())),
            parts.join(QStringLiteral(" · ")), theme::state_colour(state, look.colour)};
}

}  // namespace ostravel::window
