// The Stream Explorer's refresh from its board: every step compares before it changes
// anything, so the refresh can run on every redraw without disturbing the user.
#include "ostravel/gui/explorer/details_dialog.h"

#include "ostravel/control/scan.h"
#include "ostravel/gui/explorer/explored_rows.h"
#include "ostravel/gui/panel/found.h"
#include "ostravel/gui/panel/state_style.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/record.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

#include <QColor>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

namespace ostravel::explorer {

using strings::fill;

namespace {

void set_text(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void set_tip(QWidget* widget, const QString& tip)
{
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

// The test uses isHidden, the widget's own flag, because isVisible is also false for children of a
// closed window and would make each refresh there act again.
void set_shown(QWidget* widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

QString unavailable(const QString& reason)
{
    return fill(strings::UNAVAILABLE, {{QStringLiteral("reason"), reason}});
}

QString colour_rule(const QString& key)
{
    return QStringLiteral("color: ") + theme::colour(key) + QLatin1Char(';');
}

// Text that is missing, unrecognised or a placeholder counts as not read, whatever error came with
// it. Empty text is a real reading and shows as cleared. A reading that has both text and an error
// keeps the name and adds the failure to it.
QString name_line(const BoardStatus* status)
{
    const Reading* reading = status ? &status->device_name : nullptr;
    if (!reading || !reading->text || reading->unrecognised || reading->placeholder)
        return QString(strings::DETAILS_NOT_READ);
    const QString name = reading->text->isEmpty() ? QString(strings::DETAILS_CLEARED) : shown_text(*reading->text);
    if (reading->error && !reading->error->isEmpty())
        return fill(strings::DETAILS_NAME_FAILED,
                    {{QStringLiteral("name"), name}, {QStringLiteral("failure"), *reading->error}});
    return name;
}

// Lines are escaped one by one and joined afterwards, so the line feeds put between them never
// pass through shown_text.
QString firmware_lines(const QStringList& detail)
{
    if (detail.isEmpty())
        return QString(strings::DETAILS_NOT_IDENTIFIED);
    QStringList shown;
    for (const QString& line : detail)
        shown << shown_text(line);
    return shown.join(QLatin1Char('\n'));
}

QString without_trailing_space(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

}  // namespace

// The order matters: the scan and answer go into the cache before the list is built from it, the
// list settles the selection, and the Explore button and the tree then read that selection.
void DetailsDialog::update_from(const ExplorerBoard& board, const OperationRunner& operation,
                                const BoardStatus* status, const QStringList& own_encrypted, bool listener)
{
    const QString board_name = shown_text(board_display_name(board.key, board.serial, status));
    const QString title = fill(strings::DETAILS_TITLE_FOR, {{QStringLiteral("board"), board_name}});
    if (windowTitle() != title)
        setWindowTitle(title);

    set_text(_board_name, name_line(status));
    set_text(_state, panel::state_style(board.state).caption);
    // An empty port or serial is treated like an absent one: the port becomes a dash, the serial
    // gives way to the board key.
    const QString port = board.port && !board.port->isEmpty() ? *board.port : QStringLiteral("\u2014");
    const QString identity = board.serial && !board.serial->isEmpty() ? *board.serial : board.key;
    set_text(_identity,
             fill(strings::IDENTITY_LINE, {{QStringLiteral("port"), port}, {QStringLiteral("identity"), identity}}));
    set_text(_firmware, firmware_lines(board.firmware_detail));

    // Scan.
    const std::optional<QString> refusal = operation.control_refusal(board.link, status);
    const bool floored = versions::predates(board.firmware, versions::LISTENER_FLOOR);
    const std::optional<QString> runner_refusal = operation.refusal(board.link);
    // The button depends on refusal and floored alone. runner_refusal just takes precedence in the
    // tooltip, followed by the firmware floor and then the control refusal.
    _scan->setEnabled(!refusal && !floored);
    if (runner_refusal)
        set_tip(_scan, unavailable(*runner_refusal));
    else if (floored)
        set_tip(_scan, unavailable(versions::sink_floor_clause(board.firmware, QString(strings::FEATURE_SCAN))));
    else if (refusal)
        set_tip(_scan, unavailable(*refusal));
    else
        set_tip(_scan, QString(strings::SCAN_TIP));

    // Operation line.
    const QString quiet = colour_rule(QStringLiteral("muted"));
    // Progress is tested before the outcome, so while an operation reports progress an earlier
    // result is not displayed.
    if (const std::optional<QString> progress = operation.progress()) {
        const QString note = operation.operation() ? operation.operation()->note : QString();
        const QString line =
            fill(strings::OPERATION_PROGRESS, {{QStringLiteral("progress"), *progress}, {QStringLiteral("note"), note}});
        // With an empty note the filled line may end in blanks, which are cut here.
        set_text(_operation, without_trailing_space(line));
        theme::style(_operation, quiet);
    } else if (const OutcomePtr& outcome = operation.outcome()) {
        set_text(_operation, outcome->display());
        if (!outcome->ok)
            theme::style(_operation, colour_rule(QStringLiteral("alert")));
        else if (outcome->warning)
            theme::style(_operation, colour_rule(QStringLiteral("caution")));
        else
            theme::style(_operation, quiet);
    } else {
        // The style can stay as it was, because an empty line is hidden just below.
        set_text(_operation, QString());
    }
    set_shown(_operation, !_operation->text().isEmpty());

    // New scan, new answer.
    if (operation.scans() != _absorbed_scans) {
        // The counter, not the list, tells a new scan, so one with identical results is still
        // absorbed. If it moves from 3 to 5 between refreshes, just the list held now is taken in.
        // The scan goes before the answer: otherwise an answer for a new broadcast would append
        // its entry ahead of others from the same scan.
        _cache.absorb_scan(operation.found());
        _absorbed_scans = operation.scans();
    }
    std::optional<Broadcast> newly_explored;
    if (const ExploreAnswerPtr& answer = operation.explored(); answer && answer != _absorbed_answer) {
        _cache.absorb_answer(answer);
        _absorbed_answer = answer;
        newly_explored = answer->subject;
    }

    // Found list.
    {
        // The selection and the old list are taken before _found_broadcasts is replaced, since
        // found_position needs them to place the old selection in the new list.
        const std::optional<Broadcast> selected = selected_found();
        const std::vector<Broadcast> shown = _found_broadcasts;
        const std::vector<CachedBroadcast> entries = _cache.entries();
        std::vector<Broadcast> broadcasts;
        broadcasts.reserve(entries.size());
        for (const CachedBroadcast& entry : entries)
            broadcasts.push_back(entry.broadcast);
        // _refill_found addresses labels made from this vector by positions in entries, so both
        // must keep the same length and order.
        _found_broadcasts = mark_own_encrypted(broadcasts, own_encrypted);

        // Clearing and refilling would otherwise announce passing changes of the current row. The
        // tree is brought up to date by the explicit render at the end instead.
        const QSignalBlocker quiet_list(_found);
        _refill_found(entries, selected, shown);
        // This runs after the refill has restored the old selection, so a new answer's broadcast
        // wins over it.
        if (newly_explored) {
            if (const auto position = panel::found_position(_found_broadcasts, newly_explored, shown))
                _found->setCurrentRow(*position);
        }
    }

    // Explore.
    const std::optional<Broadcast> selected = selected_found();
    // The selection is read again because the list step may have moved it. Staleness is judged
    // against the runner's latest list, not the cache, which also keeps missed broadcasts; with an
    // empty list none_of is true, so whatever is selected is stale.
    const auto& last_scan = operation.found();
    const bool stale = selected && std::none_of(last_scan.begin(), last_scan.end(), [&](const Broadcast& heard) {
                           return heard.source_id == selected->source_id;
                       });
    std::optional<QString> reason;
    // A runner refusal or too old firmware outranks staleness, while staleness outranks the
    // remaining reasons, including a control refusal.
    if (stale && !runner_refusal && !floored) {
        reason = QString(strings::NOT_HEARD_REASON);
    } else {
        std::optional<QString> withheld;
        if (floored)
            withheld = versions::sink_floor_clause(board.firmware, QString(strings::FEATURE_INSPECTION));
        // The control refusal is handed over just when the runner has none, so explore_reason
        // never receives both.
        reason = panel::explore_reason(runner_refusal, withheld, selected, status, listener,
                                       runner_refusal ? std::nullopt : refusal);
    }
    _explore->setEnabled(!reason);
    set_tip(_explore, reason.value_or(panel::EXPLORE_HINT()));

    _render_selected_answer();
}

void DetailsDialog::_refill_found(const std::vector<CachedBroadcast>& entries, const std::optional<Broadcast>& selected,
                                  const std::vector<Broadcast>& shown)
{
    QStringList labels = panel::found_labels(_found_broadcasts);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The mark is part of the label, so a change of the heard flag alone makes the comparison
        // below fail. The muted colour relies on this, as it is set only during a rebuild.
        if (!entries[i].heard)
            labels[qsizetype(i)] += QString(strings::NOT_HEARD_MARK);
    }
    // Leaving here keeps the items, the current row and the scroll position untouched.
    if (labels == found_options())
        return;
    _found->clear();
    _found->addItems(labels);
    const QColor muted(theme::colour(QStringLiteral("muted")));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].heard)
            _found->item(int(i))->setForeground(muted);
    }
    // Clearing dropped the current row, so it is looked up again; if no position is found, none is
    // set here.
    if (const auto position = panel::found_position(_found_broadcasts, selected, shown))
        _found->setCurrentRow(*position);
}

void DetailsDialog::_render_selected_answer()
{
    const std::optional<Broadcast> selected = selected_found();
    const ExploreAnswerPtr answer = selected ? _cache.answer_for(selected->source_id) : nullptr;
    // Rebuilding only for a different answer keeps the branches the user has collapsed. The tree
    // owns the added item, and clear deletes it with its children.
    if (answer != _shown_answer) {
        _shown_answer = answer;
        _explored->clear();
        if (answer) {
            const ExploreRow rows = explored_rows(*answer);
            _explored->addTopLevelItem(_tree_item(rows));
            _explored->expandAll();
            // rows_text yields one entry per row at all levels, so its size is the row count of
            // the expanded tree.
            _fit_explored(int(rows_text(rows).size()));
        }
    }
    // This stands outside the comparison because on a first refresh without an answer both
    // pointers are null, and the widgets must still be hidden.
    set_shown(_explored, answer != nullptr);
    set_shown(_copy, answer != nullptr);
}

}  // namespace ostravel::explorer
