// The main window's views of each board: the board panel with its two settings forms, made for
// a new board and retired with it, the Stream Explorer windows, the status bar notes taken from
// the panels, the sidebar entry, the firmware-update refusals a panel shows, and the selection
// of a board.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/control/scan.h"
#include "ostravel/dfu/flow.h"
#include "ostravel/dfu/refusals.h"
#include "ostravel/gui/explorer/details_dialog.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/signal.h"
#include "ostravel/gui/panel/state_style.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/motion.h"
#include "ostravel/gui/widgets/watermark.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/polled_boards.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"

#include <QStackedWidget>

namespace ostravel::window {

QSize MainWindow::_widest_panel() const
{
    return panel::widest_panel_size();
}

QWidget* MainWindow::_page_of(const std::optional<QString>& key) const
{
    BoardPanel* shown = key ? _held_panel(*key) : nullptr;
    return shown ? static_cast<QWidget*>(shown) : static_cast<QWidget*>(_empty_page);
}

void MainWindow::_retire_panels(const OrderedMap<QString, RecordPtr>& records)
{
    for (const QString& key : _panels.keys()) {
        if (records.contains(key))
            continue;
        BoardPanel* gone = *_panels.find(key);
        _panels.remove(key);
        _stale_panels.remove(key);
        _detail_stack->removeWidget(gone);
        gone->setParent(nullptr);
        gone->deleteLater();
        _retire_dialog(key);
        // The forms live inside the panel and go with it.
        _config_dialogs.remove(key);
        _listener_forms.remove(key);
        _status_bar->forget(key);
    }
    // A Stream Explorer window opened before its board's first redraw has no panel yet.
    for (const QString& key : _dialogs.keys()) {
        if (!records.contains(key))
            _retire_dialog(key);
    }
}

void MainWindow::_retire_dialog(const QString& key)
{
    const QPointer<explorer::DetailsDialog>* held = _dialogs.find(key);
    if (!held)
        return;
    const QPointer<explorer::DetailsDialog> dialog = *held;
    _dialogs.remove(key);
    if (dialog) {
        dialog->close();
        dialog->deleteLater();
    }
}

BoardPanel* MainWindow::_make_panel(const QString& key)
{
    auto* made = new BoardPanel(key);
    connect(made, &BoardPanel::board_name_requested, this, &MainWindow::_on_board_name);
    connect(made, &BoardPanel::dismiss_requested, this, &MainWindow::_on_dismiss);
    connect(made, &BoardPanel::start_requested, this, &MainWindow::_on_start);
    connect(made, &BoardPanel::stop_requested, this, &MainWindow::_on_stop);
    connect(made, &BoardPanel::input_source_requested, this, &MainWindow::_on_input_source);
    connect(made, &BoardPanel::save_requested, this, &MainWindow::_on_save);
    connect(made, &BoardPanel::factory_reset_requested, this, &MainWindow::_on_factory_reset);
    connect(made, &BoardPanel::reboot_requested, this, &MainWindow::_on_reboot);
    connect(made, &BoardPanel::usb_id_requested, this, &MainWindow::_on_usb_id);
    connect(made, &BoardPanel::role_requested, this, &MainWindow::_on_role);
    connect(made, &BoardPanel::refresh_requested, this, &MainWindow::_on_refresh);
    connect(made, &BoardPanel::details_requested, this, &MainWindow::_on_details);
    connect(made, &BoardPanel::update_requested, this, &MainWindow::_on_update);
    connect(made, &BoardPanel::dfu_requested, this, &MainWindow::_on_dfu_update);
    connect(made, &BoardPanel::scan_requested, this, &MainWindow::_on_scan);
    connect(made, &BoardPanel::explore_requested, this, &MainWindow::_on_explore);
    connect(made, &BoardPanel::share_requested, this, &MainWindow::_on_share);

    auto* source_form = new forms::ConfigDialog(key);
    _config_dialogs.set(key, source_form);
    made->attach_settings(source_form);
    auto* sink_form = new forms::ListenerForm(key);
    _listener_forms.set(key, sink_form);
    made->attach_listener_settings(sink_form);
    // Stored only once whole: a creation that failed leaves nothing, and the next pass tries again.
    _panels.set(key, made);
    _detail_stack->addWidget(made);
    motion::fade_in(made);
    return made;
}

void MainWindow::_refresh_panels(const std::vector<RecordPtr>& records, const OrderedMap<QString, DevicePtr>& devices)
{
    // Only the selected board's panel is on screen. The others refresh just what the status bar
    // reads from them, and catch up in full when they are shown or asked for: sixteen full
    // refreshes a second cost more than the rest of the redraw together.
    const std::optional<QString>& selected = _devices.selected();
    for (const RecordPtr& record : records) {
        const QString& key = record->key;
        const DevicePtr& device = *devices.find(key);
        BoardPanel* const* held = _panels.find(key);
        if (!held || (selected && *selected == key)) {
            BoardPanel* shown = held ? *held : _make_panel(key);
            shown->update_from(device, _update_for(key), _firmware_entry(*device), _advanced);
            _stale_panels.remove(key);
        } else {
            (*held)->update_operation_from(device, _update_for(key));
            _stale_panels.insert(key);
        }
        const QPointer<explorer::DetailsDialog>* dialog = _dialogs.find(key);
        if (dialog && *dialog) {
            const Device& row = *device;
            (*dialog)->update_from(*row.record, *row.runner, row.status.get(), row.own_encrypted, row.is_listener());
        }
    }
}

void MainWindow::_note_status(const std::vector<RecordPtr>& records, const OrderedMap<QString, DevicePtr>& devices)
{
    const std::optional<QString>& selected = _devices.selected();
    for (const RecordPtr& record : records) {
        const QString& key = record->key;
        BoardPanel* shown = _held_panel(key);
        if (!shown)
            continue;
        const bool updating = shown->operation_in_progress() && _update_for(key);
        const bool is_selected = selected && *selected == key;
        // While several updates run, only the selected board's progress takes the bar.
        if (updating && _updates.size() > 1 && !is_selected)
            continue;
        // A board just selected brings its update's progress back as the current message.
        if (updating && is_selected && _bar_selection != selected)
            _status_bar->forget(key);
        const DevicePtr& device = *devices.find(key);
        _status_bar->note(key, shown_text(board_display_name(*record, device->status.get())), shown->operation_text(),
                          shown->operation_style(), shown->retry_visible(), shown->operation_in_progress());
    }
    _bar_selection = selected;
}

BoardPanel* MainWindow::_held_panel(const QString& key) const
{
    BoardPanel* const* held = _panels.find(key);
    return held ? *held : nullptr;
}

void MainWindow::_catch_up(const QString& key) const
{
    if (!_stale_panels.contains(key))
        return;
    BoardPanel* held = _held_panel(key);
    const DevicePtr device = _devices.get(key);
    if (!held || !device)
        return;
    _stale_panels.remove(key);
    held->update_from(device, _update_for(key), _firmware_entry(*device), _advanced);
}

BoardPanel* MainWindow::panel(const QString& key) const
{
    _catch_up(key);
    return _held_panel(key);
}

forms::ConfigDialog* MainWindow::config_dialog(const QString& key) const
{
    _catch_up(key);
    forms::ConfigDialog* const* held = _config_dialogs.find(key);
    return held ? *held : nullptr;
}

forms::ListenerForm* MainWindow::listener_form(const QString& key) const
{
    _catch_up(key);
    forms::ListenerForm* const* held = _listener_forms.find(key);
    return held ? *held : nullptr;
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
        if (!record)
            return;
        explorer::DetailsDialog* dialog = details_dialog(key);
        if (!dialog) {
            dialog = new explorer::DetailsDialog(key, this);
            connect(dialog, &explorer::DetailsDialog::scan_requested, this, &MainWindow::_on_scan);
            connect(dialog, &explorer::DetailsDialog::explore_requested, this, &MainWindow::_on_explore);
            _dialogs.set(key, dialog);
        }
        // Fed now rather than at the next redraw; a board the list has no row for yet is fed
        // from the record alone, as no listener.
        const BoardStatuses statuses = _statuses();
        std::vector<const BoardStatus*> every;
        for (const auto& [held, status] : statuses)
            every.push_back(status.get());
        const StatusPtr* status = statuses.find(key);
        const DevicePtr row = _devices.get(key);
        dialog->update_from(*record, *_operations.runner(key), status ? status->get() : nullptr,
                            own_encrypted_identifiers(every), row && row->is_listener());
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
}

void MainWindow::_select_board(const QString& key)
{
    _handled([&] {
        BoardPanel* shown = _held_panel(key);
        if (!shown || !_devices.select(key))
            return;
        _show_page(shown);
        _sidebar->set_selected(key);
        _reread(key);
        _redraw();
    });
}

panel::UpdateRefusals MainWindow::_firmware_entry(const Device& device) const
{
    const BoardRecord& record = *device.record;
    const dfu::UpdateFlows flows = _flows();
    panel::UpdateRefusals entry;
    entry.dfu_refusal = record.state == BoardState::InDfuMode
                            ? dfu::describe_shared_refusal(record.key, true, flows, false)
                            : std::optional<QString>(QString::fromUtf8(strings::DFU_DOOR_NOT_IN_DFU));
    entry.refusal = dfu::describe_update_refusal(record, *device.runner, flows);
    return entry;
}

SidebarItem MainWindow::_sidebar_entry(const Device& device) const
{
    const BoardRecord& record = *device.record;
    const QString state = to_text(record.state);
    const panel::StateStyle look = panel::state_style(state);
    // A connected board tells its broadcast's state, in the panel's word; any other its connection.
    const QString second = device.connected()
                               ? panel::broadcast_signal(device.status.get(), device.listening, device.unseen).word
                               : look.caption;
    QStringList parts{QString::fromUtf8(device.is_listener() ? strings::ROLE_WORD_LISTENER : strings::ROLE_WORD_SOURCE),
                      second};
    if (record.port && !record.port->isEmpty())
        parts << *record.port;
    return {device.key, shown_text(board_display_name(record, device.status.get())),
            parts.join(QStringLiteral(" · ")), theme::state_colour(state, look.colour)};
}

}  // namespace ostravel::window
