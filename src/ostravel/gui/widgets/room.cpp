#include "ostravel/gui/widgets/room.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ostravel::gui {

namespace {

// Grows `dialog` for its layout and keeps what grew within the screen; `seen` is its size when
// it was last made room for, so that growth the layout forced on its own is kept within too.
void make_room(QWidget* dialog, QSize& seen)
{
    QLayout* layout = dialog->layout();
    if (!layout || !dialog->isVisible())
        return;
    // The layout may not have taken in the change that asked for room yet.
    layout->activate();
    const QSize now = dialog->size();
    // The toolkit keeps the dialog at its layout's minimum, in which a word-wrapped line counts
    // as one line; at the dialog's width it may need more.
    QSize wanted = now.expandedTo(dialog->minimumSize());
    if (layout->hasHeightForWidth())
        wanted.setHeight(std::max(wanted.height(), layout->minimumHeightForWidth(wanted.width())));
    const bool grew = wanted != now || (seen.isValid() && (now.width() > seen.width() || now.height() > seen.height()));
    seen = now;
    if (!grew)
        return;

    const QRect frame = dialog->frameGeometry();
    const QSize decoration = frame.size() - now;
    QRect target(frame.topLeft(), wanted + decoration);
    if (const QScreen* screen = dialog->screen()) {
        const QRect area = screen->availableGeometry();
        target.setSize(target.size().boundedTo(area.size()));
        if (target.right() > area.right())
            target.moveRight(area.right());
        if (target.bottom() > area.bottom())
            target.moveBottom(area.bottom());
        if (target.left() < area.left())
            target.moveLeft(area.left());
        if (target.top() < area.top())
            target.moveTop(area.top());
    }
    const QSize size = (target.size() - decoration).expandedTo(now);
    if (size != now)
        dialog->resize(size);
    seen = dialog->size();
    // A window's position is that of its frame.
    if (target.topLeft() != frame.topLeft())
        dialog->move(target.topLeft());
}

class RoomKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            make_room(static_cast<QWidget*>(watched), _seen);
        return false;
    }

private:
    QSize _seen;
};

}  // namespace

void keep_room(QWidget* dialog)
{
    dialog->installEventFilter(new RoomKeeper(dialog));
}

}  // namespace ostravel::gui
