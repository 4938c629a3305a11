#include "ostravel/gui/window/traffic_view.h"

#include "ostravel/gui/window/traffic_line.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <deque>

namespace ostravel::gui {

// The lines on show, one row each, and for each line how many of its UTF-16 units lie outside
// ASCII: those are the only characters whose advance the fixed-pitch font does not fix.
class TrafficLines : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(_lines.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return _lines[static_cast<std::size_t>(index.row())];
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    const std::deque<QString>& lines() const { return _lines; }

    // The widest line's width at `cell` pixels for each ASCII character and `widest` for each
    // other unit: never less than the line as drawn, and worked out without shaping it.
    qint64 widest_line(qreal cell, qreal widest) const
    {
        qreal out = 0;
        for (std::size_t i = 0; i < _lines.size(); ++i) {
            const auto other = static_cast<qreal>(_other[i]);
            out = std::max(out, (static_cast<qreal>(_lines[i].size()) - other) * cell + other * widest);
        }
        return static_cast<qint64>(std::ceil(out));
    }

    // Returns how many of the oldest lines it dropped.
    int append(const QStringList& lines)
    {
        const auto limit = static_cast<std::size_t>(LINE_LIMIT);
        const std::size_t taken = std::min(static_cast<std::size_t>(lines.size()), limit);
        const std::size_t dropped = _lines.size() + taken > limit ? _lines.size() + taken - limit : 0;
        if (dropped > 0) {
            beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
            _lines.erase(_lines.begin(), _lines.begin() + static_cast<std::ptrdiff_t>(dropped));
            _other.erase(_other.begin(), _other.begin() + static_cast<std::ptrdiff_t>(dropped));
            endRemoveRows();
        }
        if (taken > 0) {
            const int first = static_cast<int>(_lines.size());
            beginInsertRows({}, first, first + static_cast<int>(taken) - 1);
            _add(lines.end() - static_cast<qsizetype>(taken), lines.end());
            endInsertRows();
        }
        return static_cast<int>(dropped);
    }

    void replace(const QStringList& lines)
    {
        const qsizetype taken = std::min<qsizetype>(lines.size(), LINE_LIMIT);
        beginResetModel();
        _lines.clear();
        _other.clear();
        _add(lines.end() - taken, lines.end());
        endResetModel();
    }

private:
    void _add(QStringList::const_iterator from, QStringList::const_iterator to)
    {
        for (auto it = from; it != to; ++it) {
            _lines.push_back(*it);
            _other.push_back(static_cast<int>(std::count_if(it->cbegin(), it->cend(), [](QChar c) { return c.unicode() >= 0x80; })));
        }
    }

    std::deque<QString> _lines;
    std::deque<int> _other;
};

// Every row the same size, told rather than measured: the height of one line of the font, and a
// width that holds the widest line (see TrafficLines::widest_line).
class LineDelegate : public QStyledItemDelegate
{
public:
    LineDelegate(const TrafficLines* lines, QObject* parent) : QStyledItemDelegate(parent), _lines(lines) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // One character through the style gives the row's height and its margins.
        QStyleOptionViewItem one = option;
        one.features = QStyleOptionViewItem::HasDisplay;
        one.text = QStringLiteral("0");
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &one, QSize(), widget);
        // The advances in fractions of a pixel: a long line of rounded ones falls short.
        const QFontMetricsF metrics(option.font);
        const qreal cell = metrics.horizontalAdvance(one.text);
        const qint64 text = _lines->widest_line(cell, std::max(cell, metrics.maxWidth()));
        const qint64 width = size.width() - option.fontMetrics.horizontalAdvance(one.text) + std::max<qint64>(text, 1);
        return {static_cast<int>(std::min<qint64>(width, QWIDGETSIZE_MAX)), size.height()};
    }

private:
    const TrafficLines* _lines;
};

TrafficView::TrafficView(QWidget* parent) : QListView(parent)
{
    _lines = new TrafficLines(this);
    setModel(_lines);
    setItemDelegate(new LineDelegate(_lines, this));
    setUniformItemSizes(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setWrapping(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TrafficView::append(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    Place place = _place();
    const int dropped = _lines->append(lines);
    // The first line on screen moves up with the lines dropped before it; once it is dropped
    // itself, the top is the nearest place left.
    if (!place.at_end)
        place.first = std::max(place.first - dropped, 0);
    _pending = place;
}

void TrafficView::replace(const QStringList& lines)
{
    _pending.reset();
    _lines->replace(lines);
    executeDelayedItemsLayout();
}

void TrafficView::settle() { executeDelayedItemsLayout(); }

TrafficView::Place TrafficView::_place() const
{
    if (_pending)
        return *_pending;
    const QScrollBar* bar = verticalScrollBar();
    return Place{bar->value() == bar->maximum(), bar->value()};
}

void TrafficView::updateGeometries()
{
    QListView::updateGeometries();
    if (!_pending)
        return;
    const Place place = *_pending;
    _pending.reset();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(place.at_end ? bar->maximum() : place.first);
}

void TrafficView::clear() { replace({}); }

QString TrafficView::text() const
{
    const std::deque<QString>& lines = _lines->lines();
    return QStringList(lines.begin(), lines.end()).join(QLatin1Char('\n'));
}

int TrafficView::line_count() const { return _lines->rowCount(); }

QString TrafficView::selected_text() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    lines.reserve(rows.size());
    for (const int row : rows)
        lines << _lines->lines()[static_cast<std::size_t>(row)];
    return lines.join(QLatin1Char('\n'));
}

void TrafficView::keyPressEvent(QKeyEvent* event)
{
    // The item view's own copy takes the current line alone.
    if (event == QKeySequence::Copy) {
        if (selectionModel()->hasSelection())
            QApplication::clipboard()->setText(selected_text());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace ostravel::gui
