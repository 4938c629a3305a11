#pragma once
// TrafficView: the traffic monitor's console, a read-only list of at most LINE_LIMIT text lines in
// the system's fixed-pitch font, one row per line.
//
// It is built for a busy refresh: every row has the same size, so adding lines never measures or
// shapes any of them; only the rows on screen are drawn. A refresh drops the oldest lines and adds
// the new ones in one removal and one insertion of rows. A reader at the end follows the new end;
// a reader scrolled up keeps the same first line on screen while it exists, and is taken to the
// top when it was dropped. Lines are never wrapped or elided: a long line scrolls sideways, over a
// width estimated without shaping from the lines' lengths: the font's fixed advance for each ASCII
// character, its widest advance for any other.
//
// The rows are laid out as any item view lays them out, once the event loop comes round (so that
// several appends before a paint cost one layout); the reader's place is settled then. The
// vertical scroll bar counts rows (its value is the first line on screen), so a rebuild can keep
// a reader's place by its value once settle() has brought the bar up to date.
//
// Ctrl+C copies every selected line in view order, one per line; Select All selects them all.

#include <QListView>
#include <QString>
#include <QStringList>

#include <optional>

class QKeyEvent;

namespace ostravel::gui {

class TrafficLines;

class TrafficView : public QListView
{
    Q_OBJECT
public:
    explicit TrafficView(QWidget* parent = nullptr);

    // Drops the oldest lines so that, with `lines` added, at most LINE_LIMIT stay (of `lines`
    // only the newest LINE_LIMIT), and adds them at the end.
    void append(const QStringList& lines);
    // Shows the newest LINE_LIMIT of `lines` instead of everything it showed.
    void replace(const QStringList& lines);
    void clear();

    // Every line, joined by "\n", with no line break after the last.
    QString text() const;
    int line_count() const;
    // The selected lines in view order, joined by "\n"; what Ctrl+C copies.
    QString selected_text() const;
    // Lays out lines added since the last layout now rather than when the event loop comes
    // round, and puts the reader where append() said, so that the scroll bars tell the place.
    void settle();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    // Where the reader is to be once the rows are laid out: at the end, or with `first` the
    // first line on screen.
    struct Place
    {
        bool at_end = true;
        int first = 0;
    };
    Place _place() const;

    TrafficLines* _lines = nullptr;
    // Set by append() until the layout it asked for has run.
    std::optional<Place> _pending;
};

}  // namespace ostravel::gui
