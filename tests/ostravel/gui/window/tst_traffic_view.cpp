// The traffic monitor's console view on its own: the line limit keeps the newest lines; a reader
// at the end follows it, a reader scrolled up keeps the first line on screen (or is taken to the
// top once that line is dropped); Ctrl+C copies the selected lines in view order; replace, clear
// and the text; and a long line is shown whole, scrolling sideways.

#include "ostravel/gui/window/traffic_line.h"
#include "ostravel/gui/window/traffic_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QtTest>

using namespace ostravel::gui;

namespace {

// Lines "L<from>" up to "L<to - 1>".
QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << QStringLiteral("L%1").arg(i);
    return out;
}

void show(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

// The text of the line at the top of the view, or "" when it shows none.
QString top_line(const TrafficView& view)
{
    return view.indexAt(QPoint(4, 2)).data().toString();
}

}  // namespace

class TestTrafficView : public QObject
{
    Q_OBJECT
private slots:
    void is_a_read_only_console()
    {
        TrafficView view;
        QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(view.selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(view.font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QVERIFY(view.uniformItemSizes());
        QCOMPARE(view.textElideMode(), Qt::ElideNone);
        QVERIFY(!view.wordWrap());
        QCOMPARE(view.line_count(), 0);
        QCOMPARE(view.text(), QString());
    }

    // Whatever the batch sizes, the view ends with exactly the newest lines, none twice and none
    // lost in between.
    void limit_keeps_the_newest_lines_data()
    {
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("below the limit") << QList<int>{3, 4};
        QTest::newRow("exactly the limit") << QList<int>{1500, 500};
        QTest::newRow("one batch over the limit into an empty view") << QList<int>{2600};
        QTest::newRow("a few lines, then a batch over the limit") << QList<int>{5, 2001};
        QTest::newRow("a full view, then one line") << QList<int>{2000, 1};
        QTest::newRow("a full view, then exactly the limit") << QList<int>{2000, 2000};
        QTest::newRow("many batches around the limit") << QList<int>{1999, 2, 700, 1300, 1};
    }
    void limit_keeps_the_newest_lines()
    {
        QFETCH(QList<int>, batches);
        TrafficView view;
        int total = 0;
        for (const int size : batches) {
            view.append(numbered(total, total + size));
            total += size;
        }
        const int kept = std::min(total, LINE_LIMIT);
        QCOMPARE(view.line_count(), kept);
        QCOMPARE(view.text(), numbered(total - kept, total).join('\n'));
    }

    // Lines already shown: `shown`; the reader at the end or with line `first` at the top; then
    // the appends, each of `added` lines; the line expected at the top afterwards, or "" for the
    // end.
    void reader_keeps_its_place_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("first");  // -1: at the end
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QString>("top");  // empty: the last line is on screen
        QTest::newRow("at the end, nothing dropped") << 300 << -1 << QList<int>{50} << QString();
        QTest::newRow("at the end of a full view") << 2000 << -1 << QList<int>{800} << QString();
        QTest::newRow("scrolled up, nothing dropped") << 300 << 40 << QList<int>{50} << "L40";
        QTest::newRow("scrolled up, lines dropped above") << 2000 << 500 << QList<int>{300} << "L500";
        QTest::newRow("scrolled up, two appends before a layout") << 2000 << 500 << QList<int>{100, 200} << "L500";
        QTest::newRow("at the top, its line dropped") << 2000 << 0 << QList<int>{1} << "L1";
        QTest::newRow("scrolled up, its line dropped") << 2000 << 100 << QList<int>{300} << "L300";
    }
    void reader_keeps_its_place()
    {
        QFETCH(int, shown);
        QFETCH(int, first);
        QFETCH(QList<int>, added);
        QFETCH(QString, top);
        TrafficView view;
        show(view, {500, 200});
        view.append(numbered(0, shown));
        QScrollBar* bar = view.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        if (first >= 0) {
            bar->setValue(first);
            QCOMPARE(top_line(view), QStringLiteral("L%1").arg(first));
        }

        int total = shown;
        for (const int size : added) {
            view.append(numbered(total, total + size));
            total += size;
        }
        // The event loop lays the rows out and puts the reader in place.
        if (top.isEmpty()) {
            QTRY_COMPARE(bar->value(), bar->maximum());
            QVERIFY(view.visualRect(view.model()->index(view.line_count() - 1, 0)).bottom() <= view.viewport()->height());
        } else {
            QTRY_COMPARE(top_line(view), top);
            QVERIFY(bar->value() < bar->maximum());
        }
        QCOMPARE(view.text().split('\n').last(), QStringLiteral("L%1").arg(total - 1));
    }

    // settle() brings the bar up to date at once, as the monitor's rebuild needs it.
    void settle_lays_out_at_once()
    {
        TrafficView view;
        show(view, {500, 200});
        view.append(numbered(0, 300));
        view.settle();
        QScrollBar* bar = view.verticalScrollBar();
        QVERIFY(bar->maximum() > 250);
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(10);
        view.append(numbered(300, 310));
        view.settle();
        QCOMPARE(bar->value(), 10);
        QVERIFY(bar->maximum() > 260);
    }

    void copy_takes_the_selected_lines_in_order_data()
    {
        QTest::addColumn<QList<int>>("rows");  // selected one by one, in this order
        QTest::addColumn<bool>("select_all");
        QTest::addColumn<QString>("copied");
        QTest::newRow("one line") << QList<int>{3} << false << "L3";
        QTest::newRow("scattered lines selected out of order") << QList<int>{7, 2, 5} << false << "L2\nL5\nL7";
        QTest::newRow("select all") << QList<int>{} << true << numbered(0, 10).join('\n');
        QTest::newRow("nothing selected leaves the clipboard") << QList<int>{} << false << "before";
    }
    void copy_takes_the_selected_lines_in_order()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, select_all);
        QFETCH(QString, copied);
        TrafficView view;
        show(view, {500, 200});
        view.append(numbered(0, 10));
        view.settle();
        QApplication::clipboard()->setText("before");
        for (const int row : rows)
            view.selectionModel()->select(view.model()->index(row, 0), QItemSelectionModel::Select);
        view.setFocus();
        if (select_all)
            QTest::keySequence(&view, QKeySequence::SelectAll);
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    void replace_clear_and_text_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("one line, no line break after it") << QStringList{"a"} << "a";
        QTest::newRow("an empty line between") << QStringList{"a", "", "b"} << "a\n\nb";
        QTest::newRow("an empty last line") << QStringList{"a", ""} << "a\n";
        QTest::newRow("over the limit: the newest") << numbered(0, 2300) << numbered(300, 2300).join('\n');
    }
    void replace_clear_and_text()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        TrafficView view;
        view.append(numbered(0, 5));
        view.replace(lines);
        QCOMPARE(view.text(), text);
        QCOMPARE(view.line_count(), std::min<int>(int(lines.size()), LINE_LIMIT));
        view.clear();
        QCOMPARE(view.text(), QString());
        QCOMPARE(view.line_count(), 0);
        view.append({"after"});
        QCOMPARE(view.text(), QString("after"));
    }

    // A line wider than the view is neither cut nor elided: its row is as wide as the line and
    // the view scrolls sideways to its end.
    void long_line_scrolls_sideways()
    {
        TrafficView view;
        show(view, {300, 150});
        const QString line = QStringLiteral("AT+LONG=") + QString(400, 'x') + QStringLiteral("END");
        view.append({"short", line});
        view.settle();
        const QFontMetrics metrics(view.font());
        const QRect row = view.visualRect(view.model()->index(1, 0));
        QVERIFY2(row.width() >= metrics.horizontalAdvance(line), qPrintable(QString::number(row.width())));
        QScrollBar* sideways = view.horizontalScrollBar();
        QVERIFY(sideways->maximum() >= metrics.horizontalAdvance(line) - view.viewport()->width());
        QCOMPARE(view.horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QCOMPARE(view.text(), "short\n" + line);
    }
};

QTEST_MAIN(TestTrafficView)
#include "tst_traffic_view.moc"
