/*
 * Turns pointer events near a frameless window's border into resize cursors and window-system
 * resizes. The filter sits on two objects: events of the widget only keep the filter on the
 * current native window and take back a stale cursor, while pointer events are handled when they
 * arrive at the native window. There `_edges_at` works out the edges under the pointer, which
 * choose the cursor on a move and start the resize on a left press. `_active` gates all the
 * pointer handling, and `_took_press` carries the result of a press to the double click after it.
 */
#include "ostravel/gui/chrome/chrome.h"

#include <QMouseEvent>
#include <QWindow>

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The cursor of each set of edges a point can be on: one edge, or two adjacent ones.
std::optional<Qt::CursorShape> cursor_for(Qt::Edges edges)
{
    struct Row {
        Qt::Edges edges;
        Qt::CursorShape shape;
    };
    static const Row CURSORS[] = {
        {Qt::LeftEdge, Qt::SizeHorCursor},
        {Qt::RightEdge, Qt::SizeHorCursor},
        {Qt::TopEdge, Qt::SizeVerCursor},
        {Qt::BottomEdge, Qt::SizeVerCursor},
        {Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
    };
    // The whole set has to match: left with top finds the diagonal row, not the row for left
    // alone. An empty set matches no row.
    for (const Row& row : CURSORS) {
        if (row.edges == edges)
            return row.shape;
    }
    return std::nullopt;
}

}  // namespace

EdgeResizer::EdgeResizer(QWidget* window)
    : QObject(window), _window(window), _start_resize(ostravel::chrome::system_resize())
{
    window->installEventFilter(this);
    // A window that already has its native window gets no further WinIdChange for it.
    _follow_native_window();
}

void EdgeResizer::set_active(bool active)
{
    // Switching on only sets the flag; a cursor appears with the next pointer move.
    _active = active;
    if (!active && _window)
        _window->unsetCursor();
}

void EdgeResizer::set_resize_starter(ostravel::chrome::ResizeStarter starter)
{
    _start_resize = std::move(starter);
}

// Needs `_window` to be alive, which the constructor and the null check in `eventFilter` ensure.
// Before the native window exists this does nothing, and the `WinIdChange` event brings another
// call.
void EdgeResizer::_follow_native_window()
{
    // Installing the same filter twice keeps one entry, so following again is harmless.
    if (QWindow* handle = _window->windowHandle())
        handle->installEventFilter(this);
}

Qt::Edges EdgeResizer::_edges_at(const QPoint& global_pos) const
{
    Qt::Edges edges;
    if (_window->isMaximized())
        return edges;
    const QRect frame = _window->frameGeometry();
    // The distance counts on both sides of the edge. `QRect::right()` is the last pixel inside, so
    // a frame from x = 100 with width 400 has its right edge at 499: x = 493 is on it (distance
    // 6), x = 492 is not (7). Each side is tested on its own, so a corner yields two edges.
    const auto close_to = [](int a, int b) { return std::abs(a - b) <= ostravel::chrome::RESIZE_MARGIN; };
    if (close_to(global_pos.x(), frame.left()))
        edges |= Qt::LeftEdge;
    if (close_to(global_pos.x(), frame.right()))
        edges |= Qt::RightEdge;
    if (close_to(global_pos.y(), frame.top()))
        edges |= Qt::TopEdge;
    if (close_to(global_pos.y(), frame.bottom()))
        edges |= Qt::BottomEdge;
    return edges;
}

void EdgeResizer::_show_cursor_for(Qt::Edges edges)
{
    if (const auto shape = cursor_for(edges))
        _window->setCursor(*shape);
    else
        _window->unsetCursor();  // the widget under the pointer shows its own cursor again
}

bool EdgeResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (!_window)
        return false;
    const QEvent::Type kind = event->type();
    if (watched == _window) {
        // Followed even while inactive, so that the filter is already in place when `set_active`
        // switches the bands on.
        if (kind == QEvent::WinIdChange)
            _follow_native_window();
        else if (kind == QEvent::WindowStateChange && _active)
            _show_cursor_for({});
        return QObject::eventFilter(watched, event);
    }
    if (!_active)
        return QObject::eventFilter(watched, event);

    switch (kind) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // With a button held the cursor stays as it is, so a drag that began inside a widget does
        // not flicker when it crosses a band.
        if (mouse->buttons() == Qt::NoButton)
            _show_cursor_for(_edges_at(mouse->globalPosition().toPoint()));
        break;
    }
    case QEvent::Leave:
        _show_cursor_for({});
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const Qt::Edges edges = _edges_at(mouse->globalPosition().toPoint());
        auto* handle = qobject_cast<QWindow*>(watched);
        // Evaluated left to right, so the starter runs only for a press on an edge of a native
        // window. If the window system refuses, the result is false and the press goes on to the
        // widgets. Every left press seen here overwrites the flag, so an old resize cannot swallow
        // a later double click.
        _took_press = edges && handle && _start_resize(handle, edges);
        if (_took_press)
            return true;
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && _took_press)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
