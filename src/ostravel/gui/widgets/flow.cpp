/*
 * Breaks a line of items into rows the way text wraps, with one pass, _arrange, both measuring and
 * placing, so that the height given for a width matches the rows later placed at that width. A
 * parent layout can ask heightForWidth first and then hand the final rectangle to setGeometry,
 * which moves the items and may call the owner back. The size hints do no wrapping; they are
 * summed or maximised over the same _shown list that _arrange walks.
 */
#include "ostravel/gui/widgets/flow.h"

#include <QWidget>

#include <algorithm>
#include <utility>

FlowLayout::FlowLayout(QWidget* parent, int spacing, std::optional<int> line_spacing,
                       WrapCallback on_wrap)
    : QLayout(parent),
      _on_wrap(std::move(on_wrap)),
      _spacing(spacing),
      _line_spacing(line_spacing.value_or(spacing))
{
    setContentsMargins(QMargins(0, 0, 0, 0));
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(_items);
}

void FlowLayout::addItem(QLayoutItem* item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

// Ownership passes to the caller, since the destructor deletes only what is still in the list. An
// index out of range gives null, which ends a loop that empties the layout by taking item 0.
QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), false).height;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Only placing reports, and only a change after the first report.
    const Pass pass = _arrange(rect, true);
    if (_on_wrap && _wrapped != pass.wrapped) {
        // Stored before the call, so that a callback which leads back into setGeometry compares
        // with the new state and is not told the same thing again.
        _wrapped = pass.wrapped;
        _on_wrap(pass.wrapped);
    }
}

QList<QLayoutItem*> FlowLayout::_shown() const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : _items) {
        // For a widget's item this means the widget is hidden; plain spacer items also count as
        // empty and are therefore skipped.
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

QSize FlowLayout::sizeHint() const
{
    const QList<QLayoutItem*> shown = _shown();
    // One gap fewer than there are items; the max keeps an empty layout from getting a negative
    // width.
    int width = _spacing * std::max(0, int(shown.size()) - 1);
    int height = 0;
    for (const QLayoutItem* item : shown) {
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    if (unwrapped)
        return sizeHint();
    QSize size;  // invalid, -1 by -1, until an item widens it
    for (const QLayoutItem* item : _shown())
        size = size.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

FlowLayout::Pass FlowLayout::_arrange(const QRect& rect, bool place) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(),
                                     -margins.bottom());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    const int top = y;
    for (QLayoutItem* item : _shown()) {
        // The first item of a row is placed even if it is too wide, so no empty row arises. With
        // width 100, no margins, both spacings 8 and three items of 40 by 20, the second ends at
        // 88, the third would end at 136 and moves to y 28, and the height is 48.
        const QSize hint = item->sizeHint();
        // right() is the last pixel column, so right() + 1 is the exclusive edge.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line_height + _line_spacing;
            line_height = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _spacing;
        line_height = std::max(line_height, hint.height());
    }
    return {y + line_height - rect.y() + margins.bottom(), y > top};
}
