// The cost of one supervision tick with 16 adopted boards and 4 unknown ports (one of them being
// probed), on fake workers so that only the supervisor's own work is measured. Prints figures;
// asserts only that no tick waited on a worker.

#include "support/supervisor_rig.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>

using namespace ostravel;
using ostravel::test::SupervisorRig;

class BenchSupervisionTick : public QObject
{
    Q_OBJECT
private slots:
    void tick_with_sixteen_boards()
    {
        SupervisorRig rig;
        for (int i = 0; i < 16; ++i)
            rig.ports.push_back(test::exact_port(QString("/dev/ttyACM%1").arg(i), QString("SN%1").arg(i, 4, 10, QChar('0'))));
        for (int i = 0; i < 4; ++i)
            rig.ports.push_back(test::unknown_port(QString("/dev/ttyUSB%1").arg(i)));
        rig.tick();
        for (int i = 0; i < 16; ++i)
            rig.answer_probe(QString("/dev/ttyACM%1").arg(i));
        rig.tick();
        QCOMPARE(rig.supervisor.boards().size(), size_t(16));

        constexpr int ticks = 3000;
        QElapsedTimer clock;
        qint64 slowest = 0;
        clock.start();
        for (int i = 0; i < ticks; ++i) {
            const qint64 before = clock.nsecsElapsed();
            rig.now += 1.0;
            rig.tick();
            slowest = std::max(slowest, clock.nsecsElapsed() - before);
        }
        const double mean_us = clock.nsecsElapsed() / 1000.0 / ticks;
        qInfo("one tick, 16 boards and 4 unknown ports: %.1f us on average, %.1f us at most over %d ticks",
              mean_us, slowest / 1000.0, ticks);
        qInfo("log lines written: %lld (unchanged ticks are left out, one block a minute)",
              static_cast<long long>(rig.lines.size()));

        // Nothing was closed, so nothing could have been waited for.
        for (const auto& worker : rig.workers.opened)
            QVERIFY(worker->close_calls.empty());
        // The unknown port's probe is still open: a tick only looks at its future.
        QCOMPARE(rig.workers.opened.size(), size_t(17));
    }
};

QTEST_GUILESS_MAIN(BenchSupervisionTick)
#include "bench_supervision_tick.moc"
