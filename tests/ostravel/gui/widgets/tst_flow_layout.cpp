/*
 * Checks FlowLayout, which sets items side by side and starts a new row where the next one no
 * longer fits. Most tests build a Fixture, call heightForWidth or setGeometry by hand, and compare
 * the positions, the sizes and the wrap reports that the callback has gathered. Measuring must
 * have no visible effect, while placing moves the blocks and may report. The later tests turn to
 * the ownership of items and to a flow nested in another layout.
 */
#include "ostravel/gui/widgets/flow.h"

#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// A widget of a fixed preferred size.
class Block : public QWidget
{
public:
    explicit Block(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    // Kept at zero so that it cannot pass for the expected minimum: a result such as 96 by 30 has
    // to come from the size hints.
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    QSize hint_;
};

// An item that tells when it is deleted.
class Tracked : public QSpacerItem
{
public:
    // The flag is written from the destructor, so it has to outlive the item.
    explicit Tracked(bool* deleted) : QSpacerItem(10, 10), deleted_(deleted) {}
    ~Tracked() override { *deleted_ = true; }

private:
    bool* deleted_;
};

// A flow on a host widget that is never shown, so that only the test places it.
struct Fixture {
    QWidget host;
    // Belongs to the host widget, which also becomes the parent of the blocks added through it;
    // nothing here deletes them by hand.
    FlowLayout* flow;
    QList<Block*> blocks;
    QList<bool> reports;

    // The callback keeps the address of this object, so a fixture has to stay where it was built.
    explicit Fixture(const QList<QSize>& hints, int spacing = 8,
                     std::optional<int> line_spacing = 6)
        : flow(new FlowLayout(&host, spacing, line_spacing,
                              [this](bool wrapped) { reports.append(wrapped); }))
    {
        for (const QSize& hint : hints) {
            blocks.append(new Block(hint));
            flow->addWidget(blocks.last());
        }
    }

    QList<QPoint> positions()
    {
        QList<QPoint> result;
        for (Block* block : blocks) {
            // isHidden() tells of an explicit hide(). isVisible() would be false for every block,
            // as the host is never shown.
            if (!block->isHidden())
                result.append(block->pos());
        }
        return result;
    }
};

// 96 + 8 + 96 + 8 + 92 = 300 with the default spacing of 8, so the blocks start at 0, 104 and 208.
const QList<QSize> EXACT{{96, 20}, {96, 30}, {92, 25}};  // 300 wide in one row
const QList<QSize> OVER{{96, 20}, {96, 30}, {93, 25}};   // 301 wide in one row

}  // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT
private slots:
    void places_rows_data()
    {
        QTest::addColumn<QList<QSize>>("hints");
        QTest::addColumn<int>("line_spacing");  // -1: absent
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        QTest::newRow("fits at exactly 300")
            << EXACT << 6 << 300 << QList<QPoint>{{0, 0}, {104, 0}, {208, 0}} << 30;
        // The first row is as tall as its tallest block, 30, so the second starts at 30 + 6 = 36
        // and ends at 36 + 25 = 61.
        QTest::newRow("301 breaks") << OVER << 6 << 300 << QList<QPoint>{{0, 0}, {104, 0}, {0, 36}}
                                    << 61;
        // Without a row gap of its own the flow uses the item spacing: 30 + 8 = 38, and 38 + 25 =
        // 63.
        QTest::newRow("absent row gap is the spacing")
            << OVER << -1 << 300 << QList<QPoint>{{0, 0}, {104, 0}, {0, 38}} << 63;
        // Zero is a real gap and must not be taken for an absent one: the second row starts right
        // at 30.
        QTest::newRow("zero row gap") << OVER << 0 << 300 << QList<QPoint>{{0, 0}, {104, 0}, {0, 30}}
                                      << 55;
        // A block wider than the area goes where its row begins and adds no empty row above
        // itself.
        QTest::newRow("too wide stays first of its row")
            << QList<QSize>{{400, 10}, {50, 10}} << 6 << 300 << QList<QPoint>{{0, 0}, {0, 16}} << 26;
        QTest::newRow("too wide opens a row of its own")
            << QList<QSize>{{50, 10}, {400, 10}, {50, 10}} << 6 << 300
            << QList<QPoint>{{0, 0}, {0, 16}, {0, 32}} << 42;
        QTest::newRow("width 0: a row each")
            << QList<QSize>{{10, 10}, {10, 12}} << 6 << 0 << QList<QPoint>{{0, 0}, {0, 16}} << 28;
    }
    void places_rows()
    {
        QFETCH(QList<QSize>, hints);
        QFETCH(int, line_spacing);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        // The column is a plain int, so a negative number stands in for the absent optional.
        Fixture f(hints, 8, line_spacing < 0 ? std::nullopt : std::optional<int>(line_spacing));
        QCOMPARE(f.flow->heightForWidth(width), height);
        QCOMPARE(f.positions(), QList<QPoint>(hints.size(), QPoint(0, 0)));  // measuring moved none
        f.flow->setGeometry(QRect(0, 0, width, 500));
        QCOMPARE(f.positions(), positions);
        // Blocks keep their preferred size: they are neither stretched to the height of the row
        // nor cut to the width, even at 400 in an area of 300.
        for (int i = 0; i < hints.size(); ++i)
            QCOMPARE(f.blocks[i]->size(), hints[i]);
    }

    void hidden_items_take_no_room()
    {
        Fixture f({{96, 20}, {50, 80}, {96, 30}});
        f.blocks[1]->hide();
        f.flow->setGeometry(QRect(0, 0, 300, 100));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(f.positions(), (QList<QPoint>{{0, 0}, {104, 0}}));
        // 96 + 8 + 96 = 200: the hidden block adds neither its width nor a second gap, and its
        // height of 80 does not count.
        QCOMPARE(f.flow->sizeHint(), QSize(200, 30));
        QCOMPARE(f.flow->minimumSize(), QSize(96, 30));
        // Hidden is not removed: the item keeps its index and can be shown again.
        QCOMPARE(f.flow->count(), 3);
        QCOMPARE(f.flow->itemAt(1)->widget(), f.blocks[1]);
    }

    void sizes_data()
    {
        QTest::addColumn<QList<QSize>>("hints");
        QTest::addColumn<bool>("unwrapped");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("one row") << EXACT << false << QSize(300, 30) << QSize(96, 30);
        QTest::newRow("unwrapped") << EXACT << true << QSize(300, 30) << QSize(300, 30);
        // The hint is 120 + 8 + 40 = 168 wide. The minimum joins the widest block and the tallest
        // one, 120 by 50, though no single block has that size.
        QTest::newRow("widest and tallest apart")
            << QList<QSize>{{120, 10}, {40, 50}} << false << QSize(168, 50) << QSize(120, 50);
        // With no items the minimum is the invalid QSize(-1, -1), while the hint is zero; the
        // unwrapped minimum equals the hint and so is zero too.
        QTest::newRow("empty") << QList<QSize>{} << false << QSize(0, 0) << QSize(-1, -1);
        QTest::newRow("empty, unwrapped") << QList<QSize>{} << true << QSize(0, 0) << QSize(0, 0);
    }
    void sizes()
    {
        QFETCH(QList<QSize>, hints);
        QFETCH(bool, unwrapped);
        QFETCH(QSize, hint);
        QFETCH(QSize, minimum);
        Fixture f(hints);
        f.flow->unwrapped = unwrapped;
        QCOMPARE(f.flow->sizeHint(), hint);
        QCOMPARE(f.flow->minimumSize(), minimum);
    }

    void unwrapped_still_wraps_when_placed()
    {
        // The flag changes the reported minimum alone. Given 300 pixels for 301, the last block
        // still goes to the second row.
        Fixture f(OVER);
        f.flow->unwrapped = true;
        f.flow->setGeometry(QRect(0, 0, 300, 100));
        QCOMPARE(f.positions().last(), QPoint(0, 36));
    }

    void margins_shrink_the_area_and_add_to_sizes()
    {
        Fixture f(EXACT);
        f.flow->setContentsMargins(5, 6, 7, 8);
        // 5 + 300 + 7 = 312 wide and 6 + 30 + 8 = 44 high.
        QCOMPARE(f.flow->sizeHint(), QSize(312, 44));
        QCOMPARE(f.flow->minimumSize(), QSize(108, 44));
        QCOMPARE(f.flow->heightForWidth(312), 44);
        // One pixel less leaves 299 inside the margins, so the last block wraps and adds a row gap
        // and its height of 25.
        QCOMPARE(f.flow->heightForWidth(311), 6 + 30 + 6 + 25 + 8);
        f.flow->setGeometry(QRect(10, 20, 312, 100));
        // Positions count from the corner of the given rectangle plus the margins: 10 + 5 = 15 and
        // 20 + 6 = 26.
        QCOMPARE(f.positions(), (QList<QPoint>{{15, 26}, {119, 26}, {223, 26}}));
    }

    void reports_whether_rows_wrapped_data()
    {
        QTest::addColumn<QList<QSize>>("hints");
        QTest::addColumn<int>("line_spacing");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("one row") << EXACT << 6 << false;
        QTest::newRow("two rows") << OVER << 6 << true;
        QTest::newRow("nothing shown") << QList<QSize>{} << 6 << false;
        // Rows of no height and no gap leave the last row where the first one is.
        QTest::newRow("flat rows") << QList<QSize>{{200, 0}, {200, 0}} << 0 << false;
    }
    void reports_whether_rows_wrapped()
    {
        QFETCH(QList<QSize>, hints);
        QFETCH(int, line_spacing);
        QFETCH(bool, wrapped);
        Fixture f(hints, 8, line_spacing);
        f.flow->heightForWidth(100);
        // Measuring at 100 would wrap, yet a parent may measure at widths it never uses, so only a
        // placement reports.
        QVERIFY(f.reports.isEmpty());
        f.flow->setGeometry(QRect(0, 0, 300, 100));
        // The first placement reports even when nothing wrapped, so the listener learns the
        // starting state.
        QCOMPARE(f.reports, QList<bool>{wrapped});
    }

    void reports_only_changes()
    {
        Fixture f(EXACT);
        f.flow->setGeometry(QRect(0, 0, 300, 100));
        f.flow->setGeometry(QRect(0, 0, 300, 100));
        QCOMPARE(f.reports, QList<bool>{false});
        f.flow->heightForWidth(50);
        QCOMPARE(f.reports, QList<bool>{false});
        f.flow->setGeometry(QRect(0, 0, 299, 100));
        f.flow->setGeometry(QRect(0, 0, 250, 100));
        // 299 wraps and reports true; 250 wraps as well and so adds nothing.
        QCOMPARE(f.reports, (QList<bool>{false, true}));
        f.flow->setGeometry(QRect(0, 0, 300, 100));
        QCOMPARE(f.reports, (QList<bool>{false, true, false}));
    }

    void indexes_outside_the_items_give_nothing()
    {
        Fixture f(EXACT);
        QVERIFY(!f.flow->itemAt(-1));
        QVERIFY(!f.flow->itemAt(3));
        QVERIFY(!f.flow->takeAt(-1));
        QVERIFY(!f.flow->takeAt(3));
        QCOMPARE(f.flow->count(), 3);
        // takeAt hands the item to the caller. Deleting it leaves the block alone, as a
        // QWidgetItem does not own its widget.
        std::unique_ptr<QLayoutItem> taken(f.flow->takeAt(0));
        QCOMPARE(taken->widget(), f.blocks[0]);
        QCOMPARE(f.flow->count(), 2);
        QCOMPARE(f.flow->itemAt(0)->widget(), f.blocks[1]);
    }

    void items_die_with_the_layout()
    {
        // Both flags are declared before the layout and the taken item, so they are still there
        // when the destructors write to them.
        bool kept_deleted = false;
        bool taken_deleted = false;
        auto flow = std::make_unique<FlowLayout>();
        flow->addItem(new Tracked(&taken_deleted));
        flow->addItem(new Tracked(&kept_deleted));
        std::unique_ptr<QLayoutItem> taken(flow->takeAt(0));
        flow.reset();
        QVERIFY(kept_deleted);
        QVERIFY(!taken_deleted);
    }

    void parent_asks_height_for_width()
    {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        // Without margins the width asked of the host reaches the flow unchanged, which makes 301
        // and 300 the exact border between one row and two.
        column->setContentsMargins(0, 0, 0, 0);
        auto* flow = new FlowLayout(nullptr, 8, 6);
        column->addLayout(flow);
        for (const QSize& hint : OVER)
            flow->addWidget(new Block(hint));
        QVERIFY(host.hasHeightForWidth());
        QCOMPARE(host.heightForWidth(301), 30);
        QCOMPARE(host.heightForWidth(300), 61);
        QCOMPARE(flow->expandingDirections(), Qt::Orientations());
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flow_layout.moc"
