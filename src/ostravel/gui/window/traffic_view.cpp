#include "ostravel/gui/window/traffic_view.h"

#include "ostravel/gui/window/traffic_line.h"

#include <QFontDatabase>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ostravel::gui {

namespace {

// The lines that fit: a view holds only the newest LINE_LIMIT.
QStringList newest(const QStringList& lines)
{
    return lines.size() > LINE_LIMIT ? lines.mid(lines.size() - LINE_LIMIT) : lines;
}

}  // namespace

TrafficView::TrafficView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Only a safety net: append() cuts by position before the limit would have to act, because
    // the limit walks a cursor over every line it deletes and lays each one out on the way.
    setMaximumBlockCount(LINE_LIMIT);
    // A console keeps no undo history; without one the document also frees the text it cut.
    setUndoRedoEnabled(false);
    // QPlainTextEdit::clear() and setPlainText() are no virtuals: a call through the base class
    // reaches the document past this class, and only the signal tells.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        _empty = document()->isEmpty();
        // Nothing is left to read above: what comes next is followed.
        if (_empty)
            _following = true;
    });
    QScrollBar* bar = verticalScrollBar();
    _last_value = bar->value();
    _last_maximum = bar->maximum();
    connect(bar, &QScrollBar::rangeChanged, this, &TrafficView::_on_range_changed);
}

void TrafficView::append(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    _notice_reader(bar->maximum());
    const int first = bar->value();
    const QScopedValueRollback<bool> own(_moving, true);

    const qsizetype taken = std::min<qsizetype>(lines.size(), LINE_LIMIT);
    const int held = line_count();
    const int dropped = std::max(0, held + static_cast<int>(taken) - LINE_LIMIT);
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    // One edit: the view lays out and adjusts its bars once, and a cursor moved inside an edit
    // lays out no line to find its place.
    cursor.beginEditBlock();
    if (dropped > 0) {
        const int end = dropped >= held ? doc->characterCount() - 1 : doc->findBlockByNumber(dropped).position();
        cursor.setPosition(0);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (dropped >= held)
            _empty = true;
    }
    cursor.setPosition(doc->characterCount() - 1);
    if (!_empty)
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(newest(lines).join(QLatin1Char('\n')));
    cursor.endEditBlock();
    _empty = false;

    // The first line on screen moves up with the lines dropped before it; once it is dropped
    // itself, the top is the nearest place left.
    bar->setValue(_following ? bar->maximum() : std::max(first - dropped, 0));
    _last_value = bar->value();
}

void TrafficView::replace(const QStringList& lines)
{
    {
        const QScopedValueRollback<bool> own(_moving, true);
        setPlainText(newest(lines).join(QLatin1Char('\n')));
    }
    _empty = lines.isEmpty();
    // A caller that then moves the bar to where it already stands makes no move to notice: where
    // the new text left the bar counts on its own.
    const QScrollBar* bar = verticalScrollBar();
    _last_value = bar->value();
    _following = _last_value == bar->maximum();
}

void TrafficView::_on_range_changed(int minimum, int maximum)
{
    // Called before the bar pulls its value into the new range, so the value is still where the
    // reader left it under the old maximum.
    if (!_moving)
        _notice_reader(_last_maximum);
    _last_maximum = maximum;
    QScrollBar* bar = verticalScrollBar();
    // A value past the new range is pulled into it next: that is no move of the reader's.
    _last_value = std::clamp(bar->value(), minimum, maximum);
    // A taller view can make room below a reader who scrolled up a little, until the bar stands at
    // its end with the newest line on screen: what shows there must go on, as if the reader had
    // scrolled down. The view's own edits place the bar themselves.
    if (!_moving && _last_value == maximum)
        _following = true;
    // The base class keeps the first line on screen through a new layout, which a larger maximum
    // leaves short of the end. Moved now, before anything is painted, no frame shows the last
    // line cut off.
    if (_following && bar->value() != maximum) {
        const QScopedValueRollback<bool> own(_moving, true);
        bar->setValue(maximum);
        _last_value = maximum;
    }
}

void TrafficView::_notice_reader(int maximum)
{
    // Some of the base class's scrolling (a page step) moves the bar without a signal, so the
    // reader's moves are found by their result rather than as they happen.
    const int value = verticalScrollBar()->value();
    if (value == _last_value)
        return;
    _last_value = value;
    _following = value == maximum;
}

QString TrafficView::text() const { return toPlainText(); }

int TrafficView::line_count() const { return _empty ? 0 : document()->blockCount(); }

}  // namespace ostravel::gui
