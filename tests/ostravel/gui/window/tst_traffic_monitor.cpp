// The traffic monitor over boards whose transcripts the test writes (and one real worker on a
// fake board): what it collects and keeps, how boards are named and renamed, the filters, Clear,
// the reader's place across a rebuild, and a look at the widget in its strip.

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/gui/window/traffic_view.h"
#include "ostravel/supervision/supervisor.h"
#include "support/board_rig.h"
#include "support/worker_probe.h"
#include "traffic_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::gui;
using namespace ostravel::test;

namespace {

const QString TX = QString::fromUtf8("\u2192");
const QString RX = QString::fromUtf8("\u2190");
const QString DROP = QString::fromUtf8("\u2715");

QStringList lines(const TrafficMonitor& monitor)
{
    // Splitting an empty string would give a list with one empty string, so an empty view is
    // answered with an empty list to keep the counts right.
    const QString text = monitor.text();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The line texts only: what follows the mark of each full line.
QStringList texts(const TrafficMonitor& monitor)
{
    // Two blanks separate the columns: in "22:13:20.000  SN1  →  OK" the fields are stamp 0, board
    // 1, mark 2 and text from 3 on, so blanks within the text survive. A bare line has too few
    // fields and would come out empty; tests of the bare form use lines() instead.
    QStringList out;
    for (const QString& line : lines(monitor))
        out << line.section(QStringLiteral("  "), 3);
    return out;
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The status of a single board that has answered its name. Tests pass {} instead where no board
// has.
BoardStatuses statuses(const QString& key, const QString& name)
{
    BoardStatuses out;
    out.set(key, named(name));
    return out;
}

// The entries of the board filter that its text field would show cut.
QStringList cut_entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        // The option is filled by hand so that entries other than the current one can be measured
        // too. Frame and arrow are included because they take width away from the text field.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->itemText(i);
        option.frame = true;
        option.subControls = QStyle::SC_All;
        // Measured against the width the box has right now, so the result is only meaningful once
        // the layout has settled.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        if (field.width() < box->fontMetrics().horizontalAdvance(option.currentText))
            out << option.currentText;
    }
    return out;
}

// Scroll ranges, cursor positions and widths depend on a finished layout, so tests that look at
// them show the widget through here first.
void show(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

}  // namespace

// Most tests follow one path: a WrittenWorker is given records, refresh() takes them into the
// monitor's log, and the text of the view is compared. Tests call refresh() themselves in place of
// a timer, so they decide how many records arrive in one pass.
class TestTrafficMonitor : public QObject
{
    Q_OBJECT
private slots:
    void new_monitor_is_empty_and_shows_everything()
    {
        TrafficMonitor monitor;
        QCOMPARE(items(monitor.board_box()), QStringList{"All boards"});
        // The entry for all boards carries no data, while a board's entry carries its key; that is
        // how the two are told apart, even if a board were to have the same name.
        QVERIFY(!monitor.board_box()->currentData().isValid());
        QVERIFY(!monitor.hide_polls_box()->isChecked());
        // In a Qt label a doubled ampersand shows as one; a single one would mark a keyboard
        // shortcut.
        QCOMPARE(monitor.bare_box()->text(), QString("Hide timestamps && board"));
        QVERIFY(!monitor.bare_box()->isChecked());
        // The bare form can be chosen only while a single board is selected, and a new monitor
        // starts on all boards.
        QVERIFY(!monitor.bare_box()->isEnabled());
        QCOMPARE(monitor.clear_button()->toolTip(),
                 QString::fromUtf8("Empty the console \u2014 every board's lines. The session log keeps them."));
        QCOMPARE(monitor.text(), QString());
        QVERIFY(monitor.view()->isReadOnly());
        QCOMPARE(monitor.view()->maximumBlockCount(), 2000);
        // An empty text document still has one block, so line_count() cannot simply be the block
        // count.
        QCOMPARE(monitor.view()->line_count(), 0);
        QCOMPARE(monitor.view()->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }

    // A worker keeps 500 records, so the flood is taken over many refreshes, as on ticks.
    void polling_never_pushes_other_traffic_out()
    {
        TrafficMonitor monitor;
        auto worker = std::make_shared<WrittenWorker>();
        // The records share the worker, so what is added to it later is seen by the next refresh
        // without building them again.
        const WrittenRecords records{board("SN1", worker)};
        QStringList commands;
        for (int i = 0; i < 10; ++i) {
            commands << QStringLiteral("AT+OP%1").arg(i);
            worker->add("tx", commands.last());
        }
        // The first pass finds 10 commands and 250 polls, well under the 500 a worker keeps, and
        // each later one 250 new polls. So nothing is lost before the monitor has read it.
        for (int tick = 0; tick < 10; ++tick) {
            worker->polls(250);
            monitor.refresh(records, {});
        }
        // Polls and other traffic are kept in separate buffers, so a full poll buffer drops old
        // polls and not commands. The commands took numbers 0 to 9 and the 2500 polls 10 to 2509;
        // the newest 2000 of those start at 510.
        QCOMPARE(monitor.log().polls().size(), size_t(2000));
        QCOMPARE(monitor.log().rest().size(), size_t(10));
        QCOMPARE(monitor.log().polls().entries().front().text, QString("+POLL: 510"));
        QCOMPARE(monitor.log().polls().entries().back().text, QString("+POLL: 2509"));
        const QStringList shown = texts(monitor);
        QCOMPARE(shown.size(), 2000);
        QCOMPARE(shown.first(), QString("+POLL: 510"));
        QCOMPARE(shown.last(), QString("+POLL: 2509"));

        // The view's limit pushed the commands out; the buffer still has them.
        monitor.hide_polls_box()->setChecked(true);
        QCOMPARE(texts(monitor), commands);
        // Showing the polls again rebuilds from both buffers, 2010 entries in all, of which the
        // view keeps the last 2000.
        monitor.hide_polls_box()->setChecked(false);
        QCOMPARE(texts(monitor).size(), 2000);
    }

    // The oldest lines are cut before each append: whatever the batch sizes, the view ends with
    // exactly the newest lines, none twice and none lost in between.
    void appends_keep_the_newest_lines_data()
    {
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("one batch over the limit into an empty view") << QList<int>{3000};
        QTest::newRow("a few lines, then a batch over the limit") << QList<int>{5, 2600};
        QTest::newRow("a full view, then one line") << QList<int>{2000, 1};
        QTest::newRow("a full view, then exactly the limit") << QList<int>{2000, 2000};
        QTest::newRow("many batches around the limit") << QList<int>{1999, 2, 700, 1300, 1};
    }
    void appends_keep_the_newest_lines()
    {
        QFETCH(QList<int>, batches);
        // A transcript keeps 500 records: a big batch is spread over several boards.
        TrafficMonitor monitor;
        std::vector<std::shared_ptr<WrittenWorker>> workers;
        WrittenRecords records;
        // Eight workers are enough for the biggest batch: 3000 lines at 400 each reach index 2999
        // / 400 = 7.
        for (int b = 0; b < 8; ++b) {
            workers.push_back(std::make_shared<WrittenWorker>());
            records.push_back(board(QStringLiteral("SN%1").arg(b), workers.back()));
        }
        int total = 0;
        for (const int size : batches) {
            for (int i = 0; i < size; ++i) {
                // At most 400 lines of a batch go to one worker, which stays below its 500. The
                // numbering runs on across workers and batches, so a lost, doubled or misplaced
                // line would shift the first or last text.
                workers[std::size_t(i / 400)]->add("tx", QStringLiteral("AT+N%1").arg(total));
                ++total;
            }
            monitor.refresh(records, {});
        }
        const QStringList shown = texts(monitor);
        // For the batches 5 and 2600, total is 2605 and kept 2000, so the view must run from
        // AT+N605 to AT+N2604.
        const int kept = std::min(total, 2000);
        QCOMPARE(shown.size(), kept);
        // The view's own count must agree with its text after lines were cut from the top.
        QCOMPARE(monitor.view()->line_count(), kept);
        QCOMPARE(shown.first(), QStringLiteral("AT+N%1").arg(total - kept));
        QCOMPARE(shown.last(), QStringLiteral("AT+N%1").arg(total - 1));
    }

    void clear_never_brings_lines_back()
    {
        TrafficMonitor monitor;
        auto worker = std::make_shared<WrittenWorker>();
        const WrittenRecords records{board("SN1", worker)};
        worker->add("tx", "AT+A");
        worker->add("rx", "+POLL: 1", true);
        monitor.refresh(records, {});
        QCOMPARE(texts(monitor), (QStringList{"AT+A", "+POLL: 1"}));
        // A board and the poll filter are chosen before clearing, to show below that Clear empties
        // the lines but leaves both choices and the list of boards alone.
        monitor.board_box()->setCurrentIndex(1);
        monitor.hide_polls_box()->setChecked(true);

        monitor.clear_button()->click();
        QCOMPARE(monitor.text(), QString());
        // The buffers must be empty too, not just the view; otherwise the next filter change would
        // rebuild the old lines from them.
        QCOMPARE(monitor.log().polls().size(), size_t(0));
        QCOMPARE(monitor.log().rest().size(), size_t(0));
        QCOMPARE(items(monitor.board_box()), (QStringList{"All boards", "SN1"}));
        QCOMPARE(monitor.board_box()->currentIndex(), 1);
        QVERIFY(monitor.hide_polls_box()->isChecked());

        // The worker still holds both records. They stay away because the log remembers how far it
        // had read, and Clear does not reset that place.
        monitor.refresh(records, {});
        QCOMPARE(monitor.text(), QString());
        // Loosening both filters rebuilds the view, which is the other way old lines could return.
        monitor.hide_polls_box()->setChecked(false);
        monitor.board_box()->setCurrentIndex(0);
        QCOMPARE(monitor.text(), QString());

        worker->add("tx", "AT+B");
        monitor.refresh(records, {});
        QCOMPARE(texts(monitor), QStringList{"AT+B"});
        // The place is the number of the next record to read: 0 and 1 were taken before Clear and
        // 2 after it, which makes 3.
        QCOMPARE(monitor.log().place(worker), std::optional<qint64>(3));
    }

    // A board whose device name is answered: its filter entry and every line take the name, and
    // the reader stays where they were unless they were following the end.
    void renamed_board_rebuilds_the_view_in_place_data()
    {
        QTest::addColumn<bool>("at_end");
        QTest::newRow("scrolled up") << false;
        QTest::newRow("following the end") << true;
    }
    void renamed_board_rebuilds_the_view_in_place()
    {
        QFETCH(bool, at_end);
        TrafficMonitor monitor;
        show(monitor, {900, 240});
        auto worker = std::make_shared<WrittenWorker>();
        const WrittenRecords records{board("SN1", worker)};
        for (int i = 0; i < 300; ++i)
            worker->add("tx", QStringLiteral("AT+L%1").arg(i));
        monitor.refresh(records, {});
        QCOMPARE(items(monitor.board_box()), (QStringList{"All boards", "SN1"}));
        QScrollBar* bar = monitor.view()->verticalScrollBar();
        // Makes sure that the 40 set below is really scrolled up and not already the end.
        QVERIFY(bar->maximum() > 100);
        QCOMPARE(bar->value(), bar->maximum());
        if (!at_end)
            bar->setValue(40);

        // Nothing new to take: the rename alone rebuilds.
        monitor.refresh(records, statuses("SN1", "Desk"));
        QCOMPARE(items(monitor.board_box()), (QStringList{"All boards", "Desk (SN1)"}));
        const QStringList shown = lines(monitor);
        QCOMPARE(shown.size(), 300);
        // Lines taken before the name was known must carry it as well, which is why a rename
        // rebuilds the view instead of touching new lines only.
        for (const QString& line : shown)
            QVERIFY2(line.contains("  Desk (SN1)  " + TX + "  AT+L"), qPrintable(line));
        // The rebuild replaces the whole text, so the reader's place has to be put back. The
        // number of lines is unchanged, so the old value 40 still points at the same ones.
        QCOMPARE(bar->value(), at_end ? bar->maximum() : 40);

        // A later status that has not answered the name keeps it.
        worker->add("tx", "AT+NEXT");
        monitor.refresh(records, {});
        QVERIFY(lines(monitor).last().endsWith("  Desk (SN1)  " + TX + "  AT+NEXT"));
        QCOMPARE(items(monitor.board_box()), (QStringList{"All boards", "Desk (SN1)"}));
    }

    // A reader scrolled up while lines came, then the view emptied by Clear or rebuilt by the board
    // filter into fewer lines than fit: nothing is left above to read, and what comes next is
    // followed.
    void short_view_follows_what_comes_data()
    {
        QTest::addColumn<bool>("cleared");  // else filtered to the quiet board
        QTest::newRow("cleared") << true;
        QTest::newRow("filtered to one line") << false;
    }
    void short_view_follows_what_comes()
    {
        QFETCH(bool, cleared);
        TrafficMonitor monitor;
        show(monitor, {900, 240});
        auto busy = std::make_shared<WrittenWorker>();
        auto quiet = std::make_shared<WrittenWorker>();
        for (int i = 0; i < 300; ++i)
            busy->add("tx", QStringLiteral("AT+L%1").arg(i));
        quiet->add("tx", "AT");
        const WrittenRecords records{board("SN1", busy), board("SN2", quiet)};
        monitor.refresh(records, {});
        TrafficView* view = monitor.view();
        // Scrolling up stops the view from following. The line added next makes sure that this
        // state is in force before the view shrinks.
        view->verticalScrollBar()->setValue(40);
        busy->add("tx", "AT+MORE");
        monitor.refresh(records, {});

        // Both ways leave less than a screenful: Clear leaves no line, and the filter leaves the
        // single "AT" of the quiet board. With nothing to scroll, the view counts as being at its
        // end again.
        if (cleared)
            monitor.clear_button()->click();
        else
            monitor.board_box()->setCurrentIndex(monitor.board_box()->findData("SN2"));
        // A hundred lines overflow the view, so following and staying put give different scroll
        // values.
        for (int i = 0; i < 100; ++i)
            quiet->add("rx", QStringLiteral("+Q%1").arg(i));
        monitor.refresh(records, {});
        QCOMPARE(texts(monitor).last(), QString("+Q99"));
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        // A scroll bar at its maximum does not prove that the last line is in sight, so its lower
        // edge is checked against the viewport as well.
        QVERIFY(view->cursorRect(QTextCursor(view->document()->lastBlock())).bottom() < view->viewport()->height());
    }

    // The board keeps its key; the new worker is read from its first record, whether the old one
    // still exists or was freed and the new one made at the very same address.
    void replaced_worker_is_read_from_its_first_record_data()
    {
        QTest::addColumn<bool>("same_address");
        QTest::newRow("old worker still held") << false;
        QTest::newRow("new worker where the old one was") << true;
    }
    void replaced_worker_is_read_from_its_first_record()
    {
        QFETCH(bool, same_address);
        // Fixed storage makes the reuse of an address certain instead of leaving it to the
        // allocator. It is declared before the monitor and the pointers, so it outlives the
        // workers built in it.
        alignas(WrittenWorker) unsigned char slot[sizeof(WrittenWorker)];
        const auto make = [&] {
            if (!same_address)
                return std::make_shared<WrittenWorker>();
            // The deleter only runs the destructor: the memory belongs to the slot and must not be
            // freed.
            return std::shared_ptr<WrittenWorker>(new (slot) WrittenWorker, [](WrittenWorker* w) { w->~WrittenWorker(); });
        };
        TrafficMonitor monitor;
        auto old = make();
        for (const char* text : {"AT+OLD1", "AT+OLD2", "AT+OLD3"})
            old->add("tx", text);
        WrittenRecords records{board("SN1", old)};
        monitor.refresh(records, {});
        QCOMPARE(monitor.log().place(old), std::optional<qint64>(3));

        // The address is noted while the old worker still exists, for the comparison after the new
        // one is made.
        const void* old_address = old.get();
        // The records are emptied first so that they do not keep the old worker alive. In the
        // same-address case its destructor must have run before a new worker is built in the slot.
        records.clear();
        if (same_address)
            old.reset();
        auto replacement = make();
        // Checks the setup itself: the addresses must match in one row and differ in the other,
        // where the old worker is still held.
        QCOMPARE(replacement.get() == old_address, same_address);
        // The replacement has two records, fewer than the place 3 reached in the old worker. If
        // that place were carried over by board key or by address, both records would be skipped.
        replacement->add("tx", "AT+NEW1");
        replacement->add("rx", "OK");
        records = {board("SN1", replacement)};
        monitor.refresh(records, {});

        QCOMPARE(texts(monitor), (QStringList{"AT+OLD1", "AT+OLD2", "AT+OLD3", "AT+NEW1", "OK"}));
        QCOMPARE(monitor.log().place(replacement), std::optional<qint64>(2));
        // The old worker's place is dropped even while the test still holds that worker; only the
        // one in the current records counts.
        QCOMPARE(monitor.log().place_count(), size_t(1));
        QCOMPARE(items(monitor.board_box()), (QStringList{"All boards", "SN1"}));
    }

    void board_without_worker_gives_nothing_and_loses_its_place()
    {
        TrafficMonitor monitor;
        // A board without a worker has no transcript to read, and it does not enter the board
        // filter until it has given a line.
        monitor.refresh(WrittenRecords{board("SN1", nullptr)}, {});
        QCOMPARE(monitor.text(), QString());
        QCOMPARE(items(monitor.board_box()), QStringList{"All boards"});

        auto worker = std::make_shared<WrittenWorker>();
        worker->add("tx", "AT");
        monitor.refresh(WrittenRecords{board("SN2", worker)}, {});
        QCOMPARE(monitor.log().place_count(), size_t(1));
        // When the worker goes, its place goes with it, but the lines already taken and the
        // board's filter entry remain.
        monitor.refresh(WrittenRecords{board("SN2", nullptr)}, {});
        QCOMPARE(monitor.log().place_count(), size_t(0));
        QCOMPARE(texts(monitor), QStringList{"AT"});
        QCOMPARE(items(monitor.board_box()), (QStringList{"All boards", "SN2"}));
    }

    void filters_choose_boards_polls_and_bare_lines()
    {
        TrafficMonitor monitor;
        show(monitor, {900, 240});
        auto a = std::make_shared<WrittenWorker>();
        auto b = std::make_shared<WrittenWorker>();
        // The records are added to the two boards in turn, so the view of all boards must
        // interleave them while each filtered view keeps its own order.
        a->add("tx", "AT+A");
        b->add("tx", "AT+B");
        a->add("rx", "+POLL: A", true);
        b->add("rx", "+POLL: B", true);
        b->add("drop", "junk");
        for (int i = 0; i < 100; ++i)
            a->add("tx", QStringLiteral("AT+A%1").arg(i));
        const WrittenRecords records{board("SN1", a), board("SN2", b)};
        monitor.refresh(records, statuses("SN2", "Hall"));
        // A board without a known name is listed by its key alone; one with a name shows the key
        // in brackets after it.
        QCOMPARE(items(monitor.board_box()), (QStringList{"All boards", "SN1", "Hall (SN2)"}));
        QScrollBar* bar = monitor.view()->verticalScrollBar();
        bar->setValue(0);

        // Choosing one board makes the bare form available but does not switch it on.
        monitor.board_box()->setCurrentIndex(2);
        QVERIFY(monitor.bare_box()->isEnabled());
        QVERIFY(!monitor.bare_box()->isChecked());
        QCOMPARE(texts(monitor), (QStringList{"AT+B", "+POLL: B", "junk"}));
        QVERIFY(lines(monitor).first().contains("  Hall (SN2)  " + TX + "  AT+B"));

        // From here on lines() is compared instead of texts(), because a bare line has no columns
        // to skip. The discarded line still has its mark.
        monitor.bare_box()->setChecked(true);
        QCOMPARE(lines(monitor), (QStringList{"AT+B", "+POLL: B", DROP + "  junk"}));

        // Moving from one board to another keeps the bare form on.
        monitor.board_box()->setCurrentIndex(1);
        QVERIFY(monitor.bare_box()->isEnabled());
        QVERIFY(monitor.bare_box()->isChecked());
        QCOMPARE(lines(monitor).mid(0, 3), (QStringList{"AT+A", "+POLL: A", "AT+A0"}));
        QVERIFY(bar->maximum() > 0);
        // A new filter shows other lines, so an old scroll value would mean nothing; the view goes
        // to its end instead.
        QCOMPARE(bar->value(), bar->maximum());

        monitor.hide_polls_box()->setChecked(true);
        QCOMPARE(lines(monitor).mid(0, 2), (QStringList{"AT+A", "AT+A0"}));
        monitor.hide_polls_box()->setChecked(false);
        // Board SN1 has 102 lines: AT+A, one poll and the hundred numbered commands. With the
        // three of SN2 that makes the 105 expected below.
        QCOMPARE(lines(monitor).size(), 102);

        // Scrolled to the top first, so that ending up at the bottom after the filter change is
        // the monitor's doing.
        bar->setValue(0);
        monitor.board_box()->setCurrentIndex(0);
        // Going back to all boards both disables and unticks the bare form, since bare lines of
        // several boards could not be told apart.
        QVERIFY(!monitor.bare_box()->isEnabled());
        QVERIFY(!monitor.bare_box()->isChecked());
        QCOMPARE(texts(monitor).mid(0, 5), (QStringList{"AT+A", "AT+B", "+POLL: A", "+POLL: B", "junk"}));
        QCOMPARE(lines(monitor).size(), 105);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Boards show up after the monitor is shown, as in the window: the board filter widens so
    // that every board's name shows whole, with sixteen boards as with one.
    void board_filter_fits_its_longest_entry_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one board") << 1;
        QTest::newRow("sixteen boards") << 16;
    }
    void board_filter_fits_its_longest_entry()
    {
        QFETCH(int, count);
        TrafficMonitor monitor;
        show(monitor, {900, 240});
        std::vector<std::shared_ptr<WrittenWorker>> workers;
        WrittenRecords records;
        BoardStatuses names;
        for (int i = 0; i < count; ++i) {
            // Serials count from 0000 and names from 1, so with sixteen boards the last entry
            // reads "ZB310 SIM 16 (ZB310SIM0015)".
            const QString serial = QStringLiteral("ZB310SIM%1").arg(i, 4, 10, QLatin1Char('0'));
            workers.push_back(std::make_shared<WrittenWorker>());
            workers.back()->add("tx", "AT");
            records.push_back(board(serial, workers.back()));
            names.set(serial, named(QStringLiteral("ZB310 SIM %1").arg(i + 1)));
        }
        monitor.refresh(records, names);
        QComboBox* box = monitor.board_box();
        // One more than the boards, for the entry of all boards at index 0; the last board is
        // therefore at index count.
        QCOMPARE(box->count(), count + 1);
        QCOMPARE(box->itemText(count), QStringLiteral("ZB310 SIM %1 (ZB310SIM%2)").arg(count).arg(count - 1, 4, 10, QLatin1Char('0')));
        // The layout gives the box its new width when the event loop comes round.
        QTRY_COMPARE(cut_entries(box), QStringList());
        // Measured again with the last board chosen, since a change of the current entry must not
        // make the box narrower.
        box->setCurrentIndex(count);
        QTRY_COMPARE(cut_entries(box), QStringList());
        // The picture is written only when the variable names a directory; an ordinary run leaves
        // no files behind.
        const QString dir = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(monitor.grab().save(QDir(dir).filePath(QStringLiteral("traffic_board_filter_%1.png").arg(count))));
    }

    // Records of several workers taken in one pass read in one order: time, then the workers'
    // numbers, then the board key.
    void same_time_orders_by_number_then_board()
    {
        TrafficMonitor monitor;
        auto a = std::make_shared<WrittenWorker>();
        auto b = std::make_shared<WrittenWorker>();
        // One fixed time for all three records takes the clock out of the comparison, so only
        // number and key can decide.
        const double t = 1700000100.5;
        a->add("tx", "A0", false, t);
        a->add("tx", "A1", false, t);
        b->add("tx", "B0", false, t);
        // SN-B is passed first on purpose. A0 and B0 both have number 0, so the key puts SN-A
        // ahead; A1 has number 1 and comes last although its key is the smaller.
        monitor.refresh(WrittenRecords{board("SN-B", b), board("SN-A", a)}, {});
        QCOMPARE(texts(monitor), (QStringList{"A0", "B0", "A1"}));
    }

    // Through a real worker: the passphrase sent and the one answered show masked, and input
    // discarded before a command shows its line end as escapes.
    void real_worker_traffic_shows_masked_and_escaped()
    {
        BoardRig rig;
        FakeBoard& fake = rig.board();
        fake.on("AT+PBSRCCONF=0,CODE,\"hunter22\"", Reply::ok());
        // The late line follows the final OK in the same reply, so it belongs to no command and is
        // still waiting when the next one starts.
        fake.on("AT+PBSRCCONF?", Reply::raw("+PBSRCCONF: 0,CODE,\"hunter22\"\r\nOK\r\n+LATE: 1\r\n"));
        auto worker = rig.connected(fake);
        // Each command is waited for before the next is sent. The closing AT is there to make the
        // worker discard the late line and put it in the transcript.
        QVERIFY(settles(worker->submit("AT+PBSRCCONF=0,CODE,\"hunter22\"")));
        QVERIFY(settles(worker->submit("AT+PBSRCCONF?")));
        QVERIFY(settles(worker->submit("AT")));

        auto record = std::make_shared<BoardRecord>();
        record->key = "SN9";
        record->serial = "SN9";
        record->worker = worker;
        TrafficMonitor monitor;
        monitor.refresh(std::vector<std::shared_ptr<const BoardRecord>>{record}, {});

        const QString text = monitor.text();
        QVERIFY2(!text.contains("hunter22"), qPrintable(text));
        // Once for the command sent and once for the answer. Counting matters because the check
        // before it would also pass if either line were missing.
        QCOMPARE(text.count("<redacted:8>"), 2);
        const QStringList shown = texts(monitor);
        QVERIFY(shown.contains("AT+PBSRCCONF=0,CODE,\"<redacted:8>\""));
        QVERIFY(shown.contains("+LATE: 1\\x0d\\x0a"));
        // One line for each record in the transcript: escaping the line ends keeps a record from
        // being split into several.
        QCOMPARE(shown.size(), traffic(*worker).size());
    }

    // The monitor in the window's strip, as each custom theme paints it; a selection stands on
    // the accent colour.
    void looks_right_in_its_strip_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("shot_name");
        QTest::addColumn<QColor>("sidebar");
        QTest::newRow("dark") << "mqt" << "traffic_monitor.png" << QColor("#202020");
        QTest::newRow("light") << "mqt-light" << "traffic_monitor_light.png" << QColor("#e4e7eb");
    }
    void looks_right_in_its_strip()
    {
        QFETCH(QString, theme);
        QFETCH(QString, shot_name);
        QFETCH(QColor, sidebar);
        // The local variable theme does not hide the namespace, because a name before :: is looked
        // up among namespaces and types only. The theme is applied before the widgets are built,
        // so they start out with it.
        theme::apply(theme);
        QWidget strip;
        strip.setObjectName("trafficStrip");
        auto* layout = new QVBoxLayout(&strip);
        layout->setContentsMargins(8, 4, 8, 4);
        // Adding the monitor to the layout makes the strip its parent, so it is deleted together
        // with the strip.
        auto* monitor = new TrafficMonitor;
        layout->addWidget(monitor);

        auto a = std::make_shared<WrittenWorker>();
        auto b = std::make_shared<WrittenWorker>();
        a->add("drop", "*** Booting ***\r\n");
        a->add("tx", "ATE0");
        a->add("rx", "OK");
        b->add("tx", "AT+PBSRCCONF=0,CODE,\"hunter22\"");
        b->add("rx", "OK");
        a->add("tx", "AT+NAME?", true);
        a->add("rx", "+NAME: \"Desk\"", true);
        a->add("rx", "OK", true);
        // Only SN1 is given a name, so the picture shows both a named board and one listed by its
        // key.
        BoardStatuses named_a = statuses("SN1", "Desk");
        monitor->refresh(WrittenRecords{board("SN1", a), board("SN2", b)}, named_a);
        show(strip, {820, 220});
        // The two blanks after the stamp of the fourth line, selected: nothing but selection there.
        TrafficView* view = monitor->view();
        // Blocks count from 0, so 3 is the fourth line. A stamp such as 22:13:20.250 has 12
        // characters, which puts the cursor on the first of the two blanks after it; moving on by
        // 2 with the anchor kept selects just those.
        QTextCursor blanks(view->document()->findBlockByNumber(3));
        blanks.setPosition(blanks.position() + 12);
        blanks.setPosition(blanks.position() + 2, QTextCursor::KeepAnchor);
        view->setTextCursor(blanks);

        const QImage shot = strip.grab().toImage();
        const QString dir = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath(shot_name)));

        // The picture is in device pixels while widget positions are logical, which is why the
        // points taken from widgets are multiplied by the ratio before a pixel is read.
        QCOMPARE(shot.size(), strip.size() * shot.devicePixelRatio());
        QCOMPARE(lines(*monitor).size(), 8);
        QVERIFY(!monitor->text().contains("hunter22"));
        // The point lies inside the layout's margins of 8 and 4, where no child widget covers the
        // strip.
        QCOMPARE(shot.pixelColor(2, 2), sidebar);
        // The view is transparent on the strip: below its last line there is only strip.
        const QPoint low = monitor->view()->mapTo(&strip, QPoint(monitor->view()->width() / 2,
                                                                  monitor->view()->height() - 4));
        QCOMPARE(shot.pixelColor(low * shot.devicePixelRatio()), sidebar);
        // The selected blanks stand on the accent.
        QTextCursor middle = blanks;
        // A position between the two blanks has selected ground on both sides, so the pixel read
        // there is pure background without any part of a letter.
        middle.setPosition(blanks.selectionStart() + 1);
        // cursorRect() is relative to the viewport, not to the view with its frame, so the mapping
        // has to start from the viewport.
        const QPoint selected = view->viewport()->mapTo(&strip, view->cursorRect(middle).center());
        // Both themes use the same accent, so the colour is fixed here instead of being a column
        // of the data.
        QCOMPARE(shot.pixelColor(selected * shot.devicePixelRatio()), QColor("#2582fc"));
        QVERIFY(monitor->clear_button()->geometry().right() > monitor->width() - 20);
        // The theme applies to the whole application, so it is put back for whatever runs next.
        theme::apply("native");
    }
};

// These tests create widgets, so they need the full application object and a platform to show
// windows on.
QTEST_MAIN(TestTrafficMonitor)
#include "tst_traffic_monitor.moc"
