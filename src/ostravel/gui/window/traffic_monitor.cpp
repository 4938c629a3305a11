/*
 * Shows the collected traffic in a text view under two kinds of filter, by poll and by board.
 * Fresh entries take the short path through _show_fresh, which formats and appends just those that
 * pass; a changed filter or board name goes through _render, which builds the text again from the
 * log's buffers. Both paths share _shows and _format, so a line reads the same whichever way it
 * arrived. Entries that a filter hides stay in the log and return when the filter is lifted.
 */
#include "ostravel/gui/window/traffic_monitor.h"

#include "ostravel/gui/window/traffic_view.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings/panes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ostravel::gui {

namespace {

QString catalogued(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TrafficMonitor::TrafficMonitor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("trafficMonitor"));
    _hide_polls = new QCheckBox(catalogued(strings::HIDE_POLLING), this);
    _hide_polls->setObjectName(QStringLiteral("hidePollsBox"));
    connect(_hide_polls, &QCheckBox::toggled, this, &TrafficMonitor::_on_filter_changed);

    _board = new QComboBox(this);
    _board->setObjectName(QStringLiteral("trafficBoardBox"));
    // Added without item data: _on_board_changed reads missing data as no single board chosen.
    _board->addItem(catalogued(strings::ALL_BOARDS));
    // Boards come after the first show: the box widens with each name so that none is cut.
    _board->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Connected only now, so that adding the first item calls nothing.
    connect(_board, &QComboBox::currentIndexChanged, this, &TrafficMonitor::_on_board_changed);

    _bare = new QCheckBox(catalogued(strings::HIDE_TIMESTAMPS), this);
    _bare->setObjectName(QStringLiteral("bareLinesBox"));
    // The filter starts on all boards, where lines need their board name; _on_board_changed
    // enables the box once one board is chosen.
    _bare->setEnabled(false);
    connect(_bare, &QCheckBox::toggled, this, &TrafficMonitor::_on_filter_changed);

    _clear = new QPushButton(catalogued(strings::CLEAR), this);
    _clear->setObjectName(QStringLiteral("clearTrafficButton"));
    _clear->setToolTip(catalogued(strings::CLEAR_TIP));
    connect(_clear, &QPushButton::clicked, this, &TrafficMonitor::clear);

    auto* controls = new QHBoxLayout;
    controls->addWidget(_hide_polls);
    controls->addWidget(_board);
    controls->addWidget(_bare);
    controls->addStretch(1);
    controls->addWidget(_clear);

    _view = new TrafficView(this);
    _view->setObjectName(QStringLiteral("trafficView"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(_view);
}

void TrafficMonitor::clear()
{
    _log.clear();
    _view->clear();
}

QString TrafficMonitor::text() const { return _view->text(); }

void TrafficMonitor::_show_fresh(const std::vector<TrafficEntry>& fresh)
{
    QSet<QString> offered;
    // Points into `fresh`, which stays unchanged during the loop, so no key is copied for the
    // comparison.
    const QString* previous = nullptr;
    for (const TrafficEntry& entry : fresh) {
        // A batch mostly comes in runs of one board's entries: only a change of board is looked up.
        if (previous && entry.key == *previous)
            continue;
        previous = &entry.key;
        if (!offered.contains(entry.key)) {
            offered.insert(entry.key);
            _offer_board(entry.key);
        }
    }
    // Checked even when `fresh` is empty, since a board's name can change without new traffic.
    if (_rename_boards()) {
        // The rebuilt view already holds the fresh entries, under the new name.
        _render(true);
        return;
    }
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(fresh.size()));
    // The batch is sorted in itself but simply goes below the lines already shown; only _render
    // sorts old and new entries together.
    for (const TrafficEntry& entry : fresh) {
        if (_shows(entry))
            lines.append(_format(entry));
    }
    _view->append(lines);
}

QString TrafficMonitor::_shown_name(const QString& key) const
{
    // Board text: a name holding line breaks or direction overrides shows them as escapes.
    return shown_text(_log.name(key).value_or(key));
}

void TrafficMonitor::_offer_board(const QString& key)
{
    // Looked up by key and not by name, so two boards shown under the same name keep separate
    // items.
    if (_board->findData(key) < 0)
        _board->addItem(_shown_name(key), key);
}

bool TrafficMonitor::_rename_boards()
{
    bool changed = false;
    // Starts at 1 because item 0 stands for all boards and has no key.
    for (int i = 1; i < _board->count(); ++i) {
        const QString key = _board->itemData(i).toString();
        if (!_log.name(key))
            continue;
        const QString name = _shown_name(key);
        if (_board->itemText(i) != name) {
            _board->setItemText(i, name);
            changed = true;
        }
    }
    return changed;
}

QString TrafficMonitor::_format(const TrafficEntry& entry) const
{
    if (_bare->isChecked())
        return bare_line(entry.direction, entry.text);
    // The name goes in raw because format_line escapes it; passing _shown_name here would escape
    // it twice.
    return format_line(entry.when, _log.name(entry.key).value_or(entry.key), entry.direction, entry.text);
}

bool TrafficMonitor::_shows(const TrafficEntry& entry) const
{
    if (_hide_polls->isChecked() && entry.poll)
        return false;
    return !_chosen || entry.key == *_chosen;
}

void TrafficMonitor::_render(bool keep_position)
{
    QScrollBar* bar = _view->verticalScrollBar();
    // Stays empty when the reader is at the end or a filter changed, and the view then ends on its
    // newest line.
    std::optional<int> where;
    if (keep_position && bar->value() != bar->maximum())
        where = bar->value();

    std::vector<TrafficEntry> all = _log.entries();
    // The log returns polls first and then the rest, each in filing order, so the two must be
    // merged by time before the cut below.
    std::sort(all.begin(), all.end());
    // Filtering comes before the cut to LINE_LIMIT, so hidden entries take no room from visible
    // ones. With 2000 polls and 1500 others buffered, showing everything skips the oldest 1500
    // entries, while hiding polls shows all 1500 others.
    all.erase(std::remove_if(all.begin(), all.end(), [this](const TrafficEntry& e) { return !_shows(e); }),
              all.end());
    // Only the newest lines fit: the view would drop the others at once.
    const auto first = all.size() > static_cast<std::size_t>(LINE_LIMIT) ? all.end() - LINE_LIMIT : all.begin();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(all.end() - first));
    for (auto it = first; it != all.end(); ++it)
        lines.append(_format(*it));
    _view->replace(lines);
    // The rebuilt text may be shorter, so the old position is capped at the new maximum.
    bar->setValue(where ? std::min(*where, bar->maximum()) : bar->maximum());
}

void TrafficMonitor::_on_filter_changed(bool) { _render(); }

void TrafficMonitor::_on_board_changed(int)
{
    const QVariant data = _board->currentData();
    const bool single = data.isValid();
    // Set before the box is unticked below: that signal runs _render at once, and _shows must
    // already see the new choice.
    _chosen = single ? std::optional<QString>(data.toString()) : std::nullopt;
    if (!single && _bare->isChecked())
        _bare->setChecked(false);  // its toggled signal rebuilds once already
    _bare->setEnabled(single);
    _render();
}

}  // namespace ostravel::gui
