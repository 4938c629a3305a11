#pragma once
// TrafficView: the traffic monitor's console, a read-only plain-text view of at most LINE_LIMIT
// lines in the system's fixed-pitch font, never wrapped (a long line scrolls sideways).
//
// It is a text console in every way a user meets it: a drag selects any span, even part of one
// line; a double click selects a word; the context menu offers Copy and Select All; Ctrl+C and
// Ctrl+A do the same.
//
// It is built for a busy refresh: append() cuts the oldest lines by position (which lays out
// none of them, as the view's own block limit would) and adds the new ones in one insertion;
// only the lines on screen are ever laid out. A reader at the end follows the new end; a reader
// scrolled up keeps the same first line on screen while it exists, and is taken to the top when
// it was dropped. The vertical scroll bar counts lines: its value is the first line on screen.
//
// Only the reader leaves the end, by any move of the scroll bar that the view did not make itself
// (the wheel, keys, the bar, a selection dragged past the edge, a caller's setValue). A change of
// layout the reader did not make (a resize, another font, a theme switch) keeps a reader at the
// end at the end, the last line whole, and a reader scrolled up on the same first line; one that
// leaves the bar at its end, because the view grew past the lines below the reader, brings the
// reader to the end. An emptied view is at its end.

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

namespace ostravel::gui {

class TrafficView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TrafficView(QWidget* parent = nullptr);

    // Drops the oldest lines so that, with `lines` added, at most LINE_LIMIT stay (of `lines`
    // only the newest LINE_LIMIT), and adds them at the end.
    void append(const QStringList& lines);
    // Shows the newest LINE_LIMIT of `lines` instead of everything it showed, from the top as the
    // base class shows any new text, for the caller to place; at its end only when they all fit.
    // The base class's clear() and setPlainText() may change the text too: the view counts its
    // lines whichever emptied or set the document.
    void replace(const QStringList& lines);

    // Every line, joined by "\n", with no line break after the last.
    QString text() const;
    int line_count() const;

private:
    void _on_range_changed(int minimum, int maximum);
    void _notice_reader(int maximum);

    // Whether the view holds no line at all, as opposed to one empty line: the document cannot
    // tell the two apart, so only append() and replace() ever hold one empty line; any other
    // change of the text takes an empty document for no line.
    bool _empty = true;
    // Whether the reader is at the end. The bar's place alone cannot tell: a layout change raises
    // its maximum past a value that stood at the end.
    bool _following = true;
    // The bar as the view last knew it. A value that differs from `_last_value` was moved by the
    // reader since, at a time when the maximum was `_last_maximum`.
    int _last_value = 0;
    int _last_maximum = 0;
    // Set while the view edits its text and moves the bar itself: nothing then is the reader's.
    bool _moving = false;
};

}  // namespace ostravel::gui
