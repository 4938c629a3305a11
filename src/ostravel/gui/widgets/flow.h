#pragma once
// `FlowLayout`: places its items left to right in rows, each at its size hint and top-aligned,
// and opens a new row when the next item would cross the right edge; its height therefore
// depends on its width. Hidden items take neither room nor spacing. Measuring
// (`heightForWidth`) never moves an item and never reports; placing (`setGeometry`) tells the
// owner's wrap callback whether the rows wrapped, on the first placing pass and afterwards only
// when that changes. `unwrapped` makes the minimum size the one-row size, so that a probe can
// measure the widest form of a page. The layout owns its items and deletes those it still
// holds when it is destroyed.

#include <QLayout>
#include <QList>

#include <functional>
#include <optional>

class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    using WrapCallback = std::function<void(bool wrapped)>;

    // `spacing`: the gap between neighbours of a row; `line_spacing`: the gap between rows,
    // `spacing` when absent. Neither changes later. Contents margins start at zero.
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8,
                        std::optional<int> line_spacing = std::nullopt, WrapCallback on_wrap = {});
    ~FlowLayout() override;

    // When set, `minimumSize` is the size of all shown items in one row. Read afresh by every
    // `minimumSize`; setting it invalidates nothing.
    bool unwrapped = false;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    // All shown items in one row, whatever the width.
    QSize sizeHint() const override;
    // The one-row size when `unwrapped`; otherwise the widest and the tallest shown item, so a
    // narrow layout wraps rather than squeezes.
    QSize minimumSize() const override;

private:
    struct Pass {
        int height = 0;        // from the top of the rectangle, margins included
        bool wrapped = false;  // the last row lies below the first
    };

    QList<QLayoutItem*> _shown() const;
    // The wrapping pass over `rect`; moves the items only when `place`.
    Pass _arrange(const QRect& rect, bool place) const;

    WrapCallback _on_wrap;
    std::optional<bool> _wrapped;  // what `_on_wrap` was last told; nothing before the first
    QList<QLayoutItem*> _items;
    int _spacing;
    int _line_spacing;
};
