// GUI-thread cost of the traffic monitor on a tick: one refresh over 16 boards that each
// recorded 50 lines since the last one (collection alone, collection with the view's append, and
// that with the paint of the view that the event loop would run next), appending one line to a
// view already at its line limit, and a full rebuild from both full buffers. Prints figures;
// asserts only what was done, never a time.

#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/gui/window/traffic_view.h"
#include "support/bench_report.h"
#include "traffic_rig.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <numeric>

using namespace ostravel;
using namespace ostravel::gui;
using namespace ostravel::test;

namespace {

constexpr int BOARDS = 16;
constexpr int PER_TICK = 50;
constexpr int TICKS = 200;

struct Boards
{
    std::vector<std::shared_ptr<WrittenWorker>> workers;
    WrittenRecords records;
    BoardStatuses statuses;

    Boards()
    {
        for (int i = 0; i < BOARDS; ++i) {
            workers.push_back(std::make_shared<WrittenWorker>());
            const QString serial = QStringLiteral("SER%1").arg(i);
            records.push_back(board(serial, workers.back()));
            statuses.set(serial, named(QStringLiteral("Board %1").arg(i)));
        }
    }
    // What each board's worker records between two ticks: mostly polls, some operation traffic.
    void tick()
    {
        for (const auto& worker : workers) {
            worker->polls(PER_TICK - 5);
            worker->add("tx", "AT+PBSRCCONF=0,CODE,\"hunter22\"");
            worker->add("rx", "OK");
            worker->add("tx", "AT+PBSRCSTART=0");
            worker->add("rx", "+PBSRCSTART: 0,\"streaming\"");
            worker->add("rx", "OK");
        }
    }
};

}  // namespace

class BenchTrafficMonitor : public QObject
{
    Q_OBJECT
private slots:
    void collection_over_sixteen_boards()
    {
        Boards boards;
        TrafficLog log;
        std::vector<qint64> ns;
        QElapsedTimer timer;
        size_t taken = 0;
        for (int i = 0; i < TICKS; ++i) {
            boards.tick();
            timer.start();
            taken += log.collect(boards.records, boards.statuses).size();
            ns.push_back(timer.nsecsElapsed());
        }
        QCOMPARE(taken, size_t(TICKS) * BOARDS * PER_TICK);
        ostravel::test::report_timings(QStringLiteral("collect, %1 boards x %2 records").arg(BOARDS).arg(PER_TICK), ns);
    }

    // The monitor shown, as the window's redraw refreshes it; after the first ticks every
    // refresh appends to a view at its line limit.
    void refresh_over_sixteen_boards()
    {
        Boards boards;
        TrafficMonitor monitor;
        monitor.resize(1000, 200);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        monitor.refresh(boards.records, boards.statuses);
        std::vector<qint64> ns;
        QElapsedTimer timer;
        for (int i = 0; i < TICKS; ++i) {
            boards.tick();
            timer.start();
            monitor.refresh(boards.records, boards.statuses);
            ns.push_back(timer.nsecsElapsed());
        }
        QCOMPARE(monitor.view()->line_count(), LINE_LIMIT);
        QCOMPARE(monitor.log().polls().size(), size_t(LINE_LIMIT));
        ostravel::test::report_timings(QStringLiteral("refresh, %1 boards x %2 records, shown view").arg(BOARDS).arg(PER_TICK), ns);

        // The same, with the paint (and so the layout of the lines on screen) that a refresh
        // leaves to the event loop.
        std::vector<qint64> painted;
        for (int i = 0; i < TICKS; ++i) {
            boards.tick();
            timer.start();
            monitor.refresh(boards.records, boards.statuses);
            monitor.view()->viewport()->repaint();
            painted.push_back(timer.nsecsElapsed());
        }
        QCOMPARE(monitor.view()->line_count(), LINE_LIMIT);
        ostravel::test::report_timings(
            QStringLiteral("refresh and paint, %1 boards x %2 records, shown view").arg(BOARDS).arg(PER_TICK), painted);

        // One board's single new line, appended to the full view.
        std::vector<qint64> one;
        for (int i = 0; i < TICKS; ++i) {
            boards.workers.front()->add("tx", "AT");
            timer.start();
            monitor.refresh(boards.records, boards.statuses);
            one.push_back(timer.nsecsElapsed());
        }
        QCOMPARE(monitor.view()->line_count(), LINE_LIMIT);
        ostravel::test::report_timings(QStringLiteral("refresh with one new line, full view"), one);

        // A filter change rebuilds from both full buffers.
        std::vector<qint64> rebuild;
        for (int i = 0; i < 20; ++i) {
            timer.start();
            monitor.hide_polls_box()->toggle();
            rebuild.push_back(timer.nsecsElapsed());
        }
        ostravel::test::report_timings(QStringLiteral("rebuild from %1 buffered entries").arg(2 * LINE_LIMIT), rebuild);
    }
};

QTEST_MAIN(BenchTrafficMonitor)
#include "bench_traffic_monitor.moc"
