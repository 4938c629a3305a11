#include "ostravel/gui/window/traffic_monitor.h"

#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings/panes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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
    _board->addItem(catalogued(strings::ALL_BOARDS));
    // Connected only now, so that adding the first item calls nothing.
    connect(_board, &QComboBox::currentIndexChanged, this, &TrafficMonitor::_on_board_changed);

    _bare = new QCheckBox(catalogued(strings::HIDE_TIMESTAMPS), this);
    _bare->setObjectName(QStringLiteral("bareLinesBox"));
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

    _view = new QPlainTextEdit(this);
    _view->setObjectName(QStringLiteral("trafficView"));
    _view->setReadOnly(true);
    _view->setMaximumBlockCount(LINE_LIMIT);
    _view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(_view);
}

void TrafficMonitor::clear()
{
    _log.clear();
    _view->clear();
}

QString TrafficMonitor::text() const { return _view->toPlainText(); }

void TrafficMonitor::_show_fresh(const std::vector<TrafficEntry>& fresh)
{
    QSet<QString> offered;
    for (const TrafficEntry& entry : fresh) {
        if (!offered.contains(entry.key)) {
            offered.insert(entry.key);
            _offer_board(entry.key);
        }
    }
    if (_rename_boards()) {
        // The rebuilt view already holds the fresh entries, under the new name.
        _render(true);
        return;
    }
    QStringList lines;
    for (const TrafficEntry& entry : fresh) {
        if (_shows(entry))
            lines.append(_format(entry));
    }
    if (lines.isEmpty())
        return;
    if (lines.size() > LINE_LIMIT)
        lines = lines.mid(lines.size() - LINE_LIMIT);
    _make_room(int(lines.size()));
    // One append of the joined lines: each entry is one line (its text is escaped).
    _view->appendPlainText(lines.join(QLatin1Char('\n')));
}

void TrafficMonitor::_make_room(int lines)
{
    // The view's block limit would drop the oldest lines itself, but it walks the cursor over
    // them block by block and lays out (shapes) every line it is about to delete: most of the
    // time of a busy refresh. Cutting them by position first costs no layout, and leaves the
    // same text and the same scroll rule.
    QTextDocument* doc = _view->document();
    if (doc->isEmpty())
        return;
    const int excess = doc->blockCount() + lines - LINE_LIMIT;
    if (excess <= 0)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(0);
    if (excess >= doc->blockCount())
        cursor.setPosition(doc->characterCount() - 1, QTextCursor::KeepAnchor);
    else
        cursor.setPosition(doc->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

QString TrafficMonitor::_shown_name(const QString& key) const
{
    // Board text: a name holding line breaks or direction overrides shows them as escapes.
    return shown_text(_log.name(key).value_or(key));
}

void TrafficMonitor::_offer_board(const QString& key)
{
    if (_board->findData(key) < 0)
        _board->addItem(_shown_name(key), key);
}

bool TrafficMonitor::_rename_boards()
{
    bool changed = false;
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
    return format_line(entry.when, _log.name(entry.key).value_or(entry.key), entry.direction, entry.text);
}

bool TrafficMonitor::_shows(const TrafficEntry& entry) const
{
    if (_hide_polls->isChecked() && entry.poll)
        return false;
    const QVariant selected = _board->currentData();
    return !selected.isValid() || entry.key == selected.toString();
}

void TrafficMonitor::_render(bool keep_position)
{
    QScrollBar* bar = _view->verticalScrollBar();
    std::optional<int> where;
    if (keep_position && bar->value() != bar->maximum())
        where = bar->value();

    std::vector<TrafficEntry> all = _log.entries();
    std::sort(all.begin(), all.end());
    all.erase(std::remove_if(all.begin(), all.end(), [this](const TrafficEntry& e) { return !_shows(e); }),
              all.end());
    // Only the newest lines fit: the view's block limit would drop the others at once.
    const auto first = all.size() > static_cast<std::size_t>(LINE_LIMIT) ? all.end() - LINE_LIMIT : all.begin();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(all.end() - first));
    for (auto it = first; it != all.end(); ++it)
        lines.append(_format(*it));
    _view->setPlainText(lines.join(QLatin1Char('\n')));
    bar->setValue(where ? std::min(*where, bar->maximum()) : bar->maximum());
}

void TrafficMonitor::_on_filter_changed(bool) { _render(); }

void TrafficMonitor::_on_board_changed(int)
{
    const bool single = _board->currentData().isValid();
    if (!single && _bare->isChecked())
        _bare->setChecked(false);  // its toggled signal rebuilds once already
    _bare->setEnabled(single);
    _render();
}

}  // namespace ostravel::gui
