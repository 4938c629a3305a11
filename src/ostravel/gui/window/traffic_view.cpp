#include "ostravel/gui/window/traffic_view.h"

#include "ostravel/gui/window/traffic_line.h"

#include <QFontDatabase>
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
    connect(this, &QPlainTextEdit::textChanged, this, [this] { _empty = document()->isEmpty(); });
}

void TrafficView::append(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool at_end = bar->value() == bar->maximum();
    const int first = bar->value();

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
    bar->setValue(at_end ? bar->maximum() : std::max(first - dropped, 0));
}

void TrafficView::replace(const QStringList& lines)
{
    setPlainText(newest(lines).join(QLatin1Char('\n')));
    _empty = lines.isEmpty();
}

QString TrafficView::text() const { return toPlainText(); }

int TrafficView::line_count() const { return _empty ? 0 : document()->blockCount(); }

}  // namespace ostravel::gui
