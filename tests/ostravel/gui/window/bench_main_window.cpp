// GUI-thread time of the main window's tick (the supervisor's pass and the redraw) and of the
// redraw alone, with 16 fake boards connected and read. Goal: tick and redraw together under
// 2 ms in a release build. Prints figures; asserts only what was done, never a time.

#include "support/bench_report.h"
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
        const auto all_read = [&] { return rig.all_connected(); };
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
        ostravel::test::report_timings(QStringLiteral("tick (supervisor pass and redraw), %1 boards").arg(BOARDS), ticks);
        ostravel::test::report_timings(QStringLiteral("redraw alone, %1 boards").arg(BOARDS), redraws);
    }
};

QTEST_MAIN(BenchMainWindow)
#include "bench_main_window.moc"
