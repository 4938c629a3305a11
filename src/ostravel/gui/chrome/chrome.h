#pragma once
// The frameless window's own chrome: `TitleBar` shows the mark, the window title and the
// minimise, maximise / restore and close buttons, moves the window when dragged and toggles
// maximise on a double click; `EdgeResizer` gives the window resize bands along its edges and
// corners. Both hand the interactive move or resize to the window system, so they work where
// a client may not place its own window (Wayland). Those two hand-overs are replaceable: some
// platforms refuse them outright, and tests record them instead. GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QWindow;

namespace ostravel::chrome {

// How far, in logical pixels, a point may lie from an edge's outermost pixel and still be on
// that edge: each band is this plus one pixel wide.
inline constexpr int RESIZE_MARGIN = 6;

// Starts an interactive move of `window`; true when the window system took it.
using MoveStarter = std::function<bool(QWindow* window)>;
// Starts an interactive resize of `window` from `edges`; true when the window system took it.
using ResizeStarter = std::function<bool(QWindow* window, Qt::Edges edges)>;

// The real hand-overs: QWindow::startSystemMove and QWindow::startSystemResize.
MoveStarter system_move();
ResizeStarter system_resize();

}  // namespace ostravel::chrome

// The title bar shown above the menu bar while the window runs without a system frame. It
// paints nothing itself: the style sheet styles `titleBar`, `titleText` and the three buttons,
// and the mark is shown in the bar's text colour, which the theme keeps clear of the bar.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    // `window` is the top-level widget whose title bar this is; the bar follows its title and
    // its maximised state for as long as it exists.
    explicit TitleBar(QWidget* window, QWidget* parent = nullptr);

    // Replaces how a left press starts the window move (the default is `system_move`).
    void set_move_starter(ostravel::chrome::MoveStarter starter);

    // Keeps the maximise button's glyph in step with the window's state; never consumes.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A new palette or style (a theme switch) tints the mark again.
    void changeEvent(QEvent* event) override;

private:
    void _toggle_maximized();
    void _tint_mark();

    QPointer<QWidget> _window;
    ostravel::chrome::MoveStarter _start_move;
    QLabel* _icon = nullptr;
    QPixmap _mark;        // the mark at 16 x 16, as the artwork has it
    QColor _mark_colour;  // the colour `_icon` shows it in
    QLabel* _title = nullptr;
    QPushButton* _minimize = nullptr;
    QPushButton* _maximize = nullptr;
    QPushButton* _close = nullptr;
};

// Resize bands for a frameless window: a non-visual filter on the window and on its native
// window, which sees every pointer event over the window before any child widget does. While
// active and the window is not maximised, the pointer shows a resize cursor within
// RESIZE_MARGIN + 1 pixels of an edge, and a left press there starts a window-system resize;
// such a press, and the double click that may follow it, reach no widget.
class EdgeResizer : public QObject
{
    Q_OBJECT
public:
    // A child of `window`, watching it from construction and its native window from the
    // moment it has one. Starts inactive.
    explicit EdgeResizer(QWidget* window);

    bool active() const { return _active; }
    // Switching off also takes back any resize cursor at once.
    void set_active(bool active);

    // Replaces how a press in a band starts the resize (the default is `system_resize`).
    void set_resize_starter(ostravel::chrome::ResizeStarter starter);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _follow_native_window();
    Qt::Edges _edges_at(const QPoint& global_pos) const;
    void _show_cursor_for(Qt::Edges edges);

    QPointer<QWidget> _window;
    ostravel::chrome::ResizeStarter _start_resize;
    bool _active = false;
    // Whether the latest left press seen while active started a resize; the double click
    // that follows such a press is swallowed with it.
    bool _took_press = false;
};
