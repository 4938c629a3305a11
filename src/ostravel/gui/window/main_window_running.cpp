// The main window's running firmware updates: the list the redraw steps, the supervisor's hold on
// new ports while any flow waits for a DFU-mode port, and the end of an update. A finished
// update's report becomes its board's outcome while the supervisor still knows the board;
// otherwise it stays on the update line and enters the status bar's history, so that no report
// is lost with its board.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/dfu/flow.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"

#include <QLabel>

#include <algorithm>

namespace ostravel::window {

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

QString MainWindow::_update_board_name(const dfu::UpdateFlow& flow) const
{
    const std::optional<QString>& key = flow.board_key();
    if (!key)
        return strings::fill(QString::fromUtf8(strings::UPDATE_BOARD_ON_PORT),
                             {{QStringLiteral("device"), flow.dfu_device().value_or(QString())}});
    const RecordPtr record = _record(*key);
    if (!record)
        return *key;
    const BoardStatuses statuses = _statuses();
    const auto* status = statuses.find(*key);
    return board_display_name(*record, status ? status->get() : nullptr);
}

void MainWindow::_retire_update(const RunningUpdate& running, const OrderedMap<QString, RecordPtr>& records)
{
    // Held here: the entry that `running` may refer to is about to leave the list.
    const std::shared_ptr<dfu::UpdateFlow> flow = running.flow;
    const std::optional<dfu::UpdateReport> report = flow->report();
    const std::optional<QString> key = flow->board_key();
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                  [&](const RunningUpdate& held) { return held.flow == flow; }),
                   _updates.end());
    if (!report)
        return;

    if (key && records.contains(*key)) {
        QString left = report->board;
        if (report->recovery && !report->recovery->isEmpty()) {
            left = left.isEmpty() ? *report->recovery
                                  : strings::fill(QString::fromUtf8(strings::UPDATE_RECOVERY),
                                                  {{QStringLiteral("report"), report->board},
                                                   {QStringLiteral("recovery"), *report->recovery}});
        }
        auto outcome = std::make_shared<Outcome>(QString::fromUtf8(strings::OP_FIRMWARE_UPDATE), report->ok);
        outcome->message = report->message;
        if (!left.isEmpty())
            outcome->left_behind = left;
        _operations.runner(*key)->conclude(outcome);
        if (_update_line_transient)
            _update_line->clear();
        return;
    }

    const QString display = report->display();
    _show_on_update_line(display, !report->ok);
    _update_line_key = key;
    const QString note_key = key ? *key : QStringLiteral("update:") + flow->dfu_device().value_or(QString());
    const QString css = QStringLiteral("color: ") + theme::colour(QString::fromUtf8(report->ok ? "muted" : "alert"))
                        + QLatin1Char(';');
    _status_bar->note(note_key, shown_text(_update_board_name(*flow)), display, css, false);
    // Forgotten at once: the message stays shown and in the history, and a later report in the
    // same words still counts as new.
    _status_bar->forget(note_key);
}

}  // namespace ostravel::window
