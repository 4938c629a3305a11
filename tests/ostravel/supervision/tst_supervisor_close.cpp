/*
 * Shuts a supervisor down at different moments and checks what becomes of its workers. close()
 * lets go without waiting, which the fake workers record as a join time of 0, and wait_closed()
 * then collects the same workers against one shared deadline. The tests drive a SupervisorRig tick
 * by tick and judge by the log lines, the board records and the join times in close_calls. The two
 * calls belong in that order: wait_closed() leaves a worker alone that was not let go before.
 */
#include "support/metatypes.h"
#include "support/supervisor_rig.h"

#include <QtTest>

using namespace ostravel;
using ostravel::test::SupervisorRig;

namespace {

const QString A = QStringLiteral("/dev/ttyACM0");
const QString B = QStringLiteral("/dev/ttyACM1");

}  // namespace

class TestSupervisorClose : public QObject
{
    Q_OBJECT
private slots:
    void close_lets_go_of_everything()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S1")};
        // A is adopted before B is plugged in, so close() meets both kinds of live worker: a
        // connected board's and an open probe's.
        const auto board = rig.adopt(A);
        rig.ports.push_back(test::exact_port(B, "S2"));
        rig.tick();
        const auto probe = rig.workers.last(B);
        // Empties the log, so that the comparison below sees what close() writes and nothing from
        // the adoption or the start of the probe.
        rig.take_lines();
        rig.supervisor.close();
        QCOMPARE(rig.take_lines(), QStringList{"  abandon /dev/ttyACM1: the port vanished mid-probe"});
        // S2 was still being identified, so its record goes with the probe. S1 had been adopted
        // and stays, without port or worker.
        QCOMPARE(rig.keys(), QStringList{"S1"});
        const auto record = rig.board("S1");
        QCOMPARE(to_text(record->state), QString("disconnected"));
        QVERIFY(!record->port);
        QVERIFY(!record->worker);
        QCOMPARE(probe->close_calls, std::vector<double>{0.0});
        QCOMPARE(board->close_calls, std::vector<double>{0.0});

        // Again: nothing changes and nothing is written.
        rig.supervisor.close();
        QVERIFY(rig.take_lines().isEmpty());
        QCOMPARE(probe->close_calls.size(), size_t(1));

        // Both collected once, probe first.
        QVERIFY(rig.supervisor.wait_closed(1.25));
        // Nothing moves the wait clock here, so the second worker is still offered the full 1.25
        // s.
        QCOMPARE(probe->close_calls, std::vector<double>({0.0, 1.25}));
        QCOMPARE(board->close_calls, std::vector<double>({0.0, 1.25}));
    }

    void close_collects_updating_and_retiring_workers()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S1"), test::exact_port(B, "S2")};
        const auto workers = rig.adopt_listed();
        const auto& first = workers[0];
        const auto& second = workers[1];
        // Keeps the thread running after the worker is let go, so the worker must stay on the
        // retiring list until shut-down.
        first->thread_ends = false;
        rig.ports = {test::exact_port(B, "S2")};
        rig.tick();  // S1 retired, its worker still winding down
        QVERIFY(rig.supervisor.begin_update("S2"));
        rig.supervisor.close();
        QCOMPARE(to_text(rig.board("S2")->state), QString("disconnected"));
        // This worker uses up the whole time it is given. Asked first, it would leave 0 s for the
        // other; both seeing 0.5 proves that it is asked last.
        first->on_close = [&](double join) { rig.wait_now += join; };
        QVERIFY(!rig.supervisor.wait_closed(0.5));
        // The updating board's worker first, then the retiring one, whose thread outlived the wait.
        QCOMPARE(second->close_calls.back(), 0.5);
        QCOMPARE(first->close_calls.back(), 0.5);
    }

    void close_after_left_out_ticks_writes_the_note()
    {
        SupervisorRig rig;
        rig.tick();
        rig.tick();
        rig.tick();
        rig.take_lines();
        rig.supervisor.close();
        // The first of the three equal ticks is written and the other two are merely counted.
        // close() has to write that count, or it would be lost.
        QCOMPARE(rig.take_lines(), QStringList{"(+2 identical ticks not logged)"});
    }

    void wait_closed_data()
    {
        QTest::addColumn<double>("timeout");
        QTest::addColumn<bool>("first_ends");
        QTest::addColumn<double>("first_takes");  // seconds of the wait clock its close uses
        // Expected join times follow from what is left of the deadline: 1.25 - 1.25 leaves 0.0 for
        // the second worker, 1.25 - 0.25 leaves 1.0.
        QTest::addColumn<std::vector<double>>("joins");  // of the first worker, then the second
        QTest::addColumn<bool>("result");
        QTest::newRow("time-out 0 asks without waiting") << 0.0 << true << 0.0 << std::vector<double>{0.0, 0.0} << true;
        QTest::newRow("time-out 0, a thread still running") << 0.0 << false << 0.0 << std::vector<double>{0.0, 0.0}
                                                            << false;
        // The second worker is still asked once the deadline is used up, with a join time of 0.
        // The result is false because the first thread never ended.
        QTest::newRow("the first uses the whole deadline")
            << 1.25 << false << 1.25 << std::vector<double>{1.25, 0.0} << false;
        QTest::newRow("the first ends early") << 1.25 << true << 0.25 << std::vector<double>{1.25, 1.0} << true;
    }
    void wait_closed()
    {
        QFETCH(double, timeout);
        QFETCH(bool, first_ends);
        QFETCH(double, first_takes);
        QFETCH(std::vector<double>, joins);
        QFETCH(bool, result);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S1"), test::exact_port(B, "S2")};
        const auto workers = rig.adopt_listed();
        const auto& first = workers[0];
        const auto& second = workers[1];
        first->thread_ends = first_ends;
        first->on_close = [&](double join) {
            // A join time of 0 asks without waiting, so it must not use up any time on the wait
            // clock.
            if (join > 0)
                rig.wait_now += first_takes;
        };
        rig.supervisor.close();
        QCOMPARE(rig.supervisor.wait_closed(timeout), result);
        QCOMPARE(first->close_calls.back(), joins[0]);
        QCOMPARE(second->close_calls.back(), joins[1]);
    }

    void wait_closed_without_close()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S1")};
        const auto worker = rig.adopt(A);
        // No worker has been let go, so there is nothing to wait for: the result is true at once
        // and the connected board keeps its worker.
        QVERIFY(rig.supervisor.wait_closed(1.25));
        QVERIFY(worker->close_calls.empty());
    }
};

QTEST_GUILESS_MAIN(TestSupervisorClose)
#include "tst_supervisor_close.moc"
