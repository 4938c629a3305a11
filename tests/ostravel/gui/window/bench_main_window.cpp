// GUI-thread time of the main window's tick (the supervisor's pass and the redraw) and of the
// redraw alone, with 16 fake boards connected and read. Goal: tick and redraw together under
// 2 ms in a release build. Prints figures; asserts only what was done, never a time.

#include "window_rig.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <numeric>

using namespace ostravel;
using namespace ostravel::test;

namespace {

constexpr int BOARDS = 16;
constexpr int RUNS = 100;

void report(const QString& what, std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const double mean = std::accumulate(ns.begin(), ns.end(), 0.0) / double(ns.size());
    qInfo().noquote() << QStringLiteral("%1: %2 runs; mean %3 us, median %4 us, 90th percentile %5 us, max %6 us")
                             .arg(what)
                             .arg(ns.size())
                             .arg(mean / 1000.0, 0, 'f', 1)
                             .arg(double(ns[ns.size() / 2]) / 1000.0, 0, 'f', 1)
                             .arg(double(ns[ns.size() * 9 / 10]) / 1000.0, 0, 'f', 1)
                             .arg(double(ns.back()) / 1000.0, 0, 'f', 1);
}

}  // namespace

class BenchMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    void tick_and_redraw_over_sixteen_boards()
    {
        WindowRig<> rig(BOARDS);
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        const auto all_read = [&] {
            for (int i = 0; i < BOARDS; ++i) {
                if (!rig.connected(i))
                    return false;
            }
            return true;
        };
        QVERIFY(rig.tick_until(all_read, 60000));
        QCOMPARE(rig.window->sidebar()->column().size(), BOARDS);

        std::vector<qint64> ticks;
        std::vector<qint64> redraws;
        QElapsedTimer timer;
        for (int i = 0; i < RUNS; ++i) {
            timer.start();
            rig.window->refresh();
            ticks.push_back(timer.nsecsElapsed());
            QTest::qWait(5);  // the workers answer meanwhile, as between real ticks
            timer.start();
            rig.window->_redraw();
            redraws.push_back(timer.nsecsElapsed());
            QTest::qWait(5);
        }
        QVERIFY(!rig.window->fault_line_shown());
        report(QStringLiteral("tick (supervisor pass and redraw), %1 boards").arg(BOARDS), ticks);
        report(QStringLiteral("redraw alone, %1 boards").arg(BOARDS), redraws);
    }
};

QTEST_MAIN(BenchMainWindow)
#include "bench_main_window.moc"
