// The main window's redraw: one ordered pass that steps the runners and the pollers, folds their
// results into the board rows, moves the running updates on, and brings every view that shows
// board state into line with them. It reconciles rather than rebuilds: views are made once per
// board key and styles are written only when they differ.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/dfu/flow.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

namespace ostravel::window {

namespace {

// The token is looked up on each call rather than kept, so whatever the redraw styles with this
// follows a theme switch.
QString colour_css(const char* token)
{
    return QStringLiteral("color: ") + theme::colour(QString::fromUtf8(token)) + QLatin1Char(';');
}

}  // namespace

// The record list is fetched once at the top and handed to the later steps, so the counts, panels,
// sidebar and monitor of one pass describe the same set of boards.
void MainWindow::_redraw()
{
    PassScope pass(_passes);

    // Records, runners, polling, then what the runners learn from the pollers, then the rows.
    const std::vector<RecordPtr> records = _supervisor->boards();
    OrderedMap<QString, RecordPtr> by_key;
    std::vector<BoardLink> links;
    links.reserve(records.size());
    for (const RecordPtr& record : records) {
        by_key.set(record->key, record);
        links.push_back(record_link(*record));
    }
    const RunnerList runners = _operations.update(links);
    const BoardStatuses statuses = _poll(records, true);
    // What polling has just read goes to the operations before the rows are built; the runners
    // stepped above see it on their next step.
    _operations.learn_instances(_status.instances());
    _operations.retire_intended_names(_status.names_read());
    OrderedMap<QString, DevicePtr> devices;
    for (const DevicePtr& device : _devices.update(records, runners, statuses, _operations.paused_keys()))
        devices.set(device->key, device);

    // Updates are stepped ahead of the panels and the status bar, so an outcome concluded on a
    // board's runner here is already there when they are brought up to date.
    _step_updates(records, by_key);
    _retire_panels(by_key);
    _refresh_panels(records, devices);
    _note_status(records, devices);

    const std::optional<QString>& selected = _devices.selected();
    // The selected key may have no row in this pass; the pointer is then null, which counts as
    // neither reading nor unsaved.
    const DevicePtr* selected_row = selected ? devices.find(*selected) : nullptr;
    const bool reading = selected_row && _status.refreshing_keys().count(*selected);
    // The reading text covers the last noted message only while it is set. Clearing it in the
    // other branch brings that message, and its Retry button if offered, back.
    if (reading) {
        const Device& row = **selected_row;
        _status_bar->set_transient(strings::fill(
            QString::fromUtf8(strings::STATUS_MESSAGE),
            {{QStringLiteral("board"), shown_text(board_display_name(*row.record, row.status.get()))},
             {QStringLiteral("message"), QString::fromUtf8(strings::STATUS_READING)}}));
    } else {
        _status_bar->set_transient(std::nullopt);
    }
    _status_bar->set_unsaved(selected_row && (*selected_row)->runner->unsaved());

    // Records in other states still count towards the total: three records with two connected give
    // boards 3, connected 2.
    int connected = 0;
    for (const RecordPtr& record : records) {
        if (record->state == BoardState::Connected)
            ++connected;
    }
    _summary->setText(strings::fill(QString::fromUtf8(strings::BOARD_COUNT),
                                    {{QStringLiteral("boards"), QString::number(records.size())},
                                     {QStringLiteral("connected"), QString::number(connected)}}));
    theme::style(_empty, colour_css("hint"));

    _show_page(_page_of(selected));

    std::vector<SidebarItem> entries;
    entries.reserve(records.size());
    for (const auto& [key, device] : devices)
        entries.push_back(_sidebar_entry(*device));
    _sidebar->show_boards(entries, selected);

    // Finished updates have already left the list in this pass, so the action comes back in the
    // same redraw that retires the last one.
    _recovery->setEnabled(_updates.empty());
    _show_update_line(by_key);

    // A hidden monitor is skipped to save work; switching it on refreshes it at once.
    if (!_monitor->isHidden())
        _monitor->refresh(records, statuses);

    // Starting an active QTimer restarts its interval, so frequent redraws could keep pushing the
    // next step back without the isActive check.
    if ((!_operations.busy_keys().empty() || !_status.refreshing_keys().empty()) && !_stepper->isActive())
        _stepper->start(STEP_MS);
}

// Steps each flow once, then acts on the state it reached: quarantine its device, release its
// board, retire it when finished.
void MainWindow::_step_updates(const std::vector<RecordPtr>& records, const OrderedMap<QString, RecordPtr>& by_key)
{
    // A copy: retiring takes entries out of the list.
    const std::vector<RunningUpdate> running = _updates;
    for (const RunningUpdate& update : running) {
        dfu::UpdateFlow& flow = *update.flow;
        flow.step(records);
        if (flow.busy() && flow.dfu_device() && !flow.awaiting_return())
            _supervisor->quarantine(*flow.dfu_device());
        // The released flag makes end_update run once per update. A flow that starts awaiting its
        // board's return is released in that pass, and when it finishes some passes later this
        // block is skipped; one that ends without ever waiting is released here just before it is
        // retired.
        if (!update.released && (flow.awaiting_return() || !flow.busy())) {
            _supervisor->end_update(flow.board_key().value_or(QString()));
            // `update` is a copy, so the flag has to be set on the entry in the list, found by its
            // flow.
            for (RunningUpdate& held : _updates) {
                if (held.flow == update.flow)
                    held.released = true;
            }
        }
        if (!flow.busy()) {
            for (const RunningUpdate& held : _updates) {
                // Retiring erases this entry from the list being walked, so the loop must stop
                // right after it.
                if (held.flow == update.flow) {
                    _retire_update(held, by_key);
                    break;
                }
            }
        }
    }
    // Worked out after the loop, from the flows that are left, so a retired flow no longer keeps
    // new ports held.
    _sync_hold();
}

// Shows progress here only for flows whose board is not among the records. It must run after the
// updates are stepped, or a finished flow's progress could overwrite its final report.
void MainWindow::_show_update_line(const OrderedMap<QString, RecordPtr>& by_key)
{
    for (const auto& flow : _flows()) {
        const auto& key = flow->board_key();
        if (!key || !by_key.contains(*key))
            _show_on_update_line(flow->progress(), false, key.has_value());
    }
    // The key is set only with the report of an update whose board was gone. Once that board is
    // connected again the report is cleared; progress text resets the key and so is not touched
    // here.
    if (_update_line_key) {
        const RecordPtr* record = by_key.find(*_update_line_key);
        if (record && (*record)->state == BoardState::Connected) {
            _update_line->clear();
            _update_line_key.reset();
        }
    }
    theme::style(_update_line, colour_css(_update_line_failed ? "alert" : "muted"));
    _update_line->setVisible(!_update_line->text().isEmpty());
}

}  // namespace ostravel::window
