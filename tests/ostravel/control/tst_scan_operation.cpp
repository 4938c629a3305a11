// The scan operation as built: its two windows, their commands and time-outs, and what each
// window keeps of its answer.
#include "ostravel/control/scan.h"
#include "runner_bench.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

// Checks the scan operation as plain data first: its texts, commands and time-outs, and the
// functions that absorb an answer, which are called directly without a runner. One case then runs
// it on the bench up to a time-out. The two windows are linked by the "found" entry of the state:
// the first writes it only if it heard something, and the second is skipped once it exists.
class TestScanOperation : public QObject
{
    Q_OBJECT
private slots:
    void builds_two_windows_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<double>("timeout");
        QTest::newRow("default") << SCAN_SECONDS << 7.0;
        // The time-out is the listening time plus two seconds: 12 gives 14, 1 gives 3, and the
        // default of 5 gives 7.
        QTest::newRow("a longer scan waits longer") << 12 << 14.0;
        QTest::newRow("a short scan") << 1 << 3.0;
    }
    void builds_two_windows()
    {
        QFETCH(int, seconds);
        QFETCH(double, timeout);
        // The default row calls the function without an argument, so the default value itself is
        // tested too.
        const Operation op = seconds == SCAN_SECONDS ? scan_for_broadcasts() : scan_for_broadcasts(seconds);
        QCOMPARE(op.title, QString("Scan for broadcasts"));
        QVERIFY(!op.changes);
        QCOMPARE(op.rereads, REREADS_NOTHING);
        QCOMPARE(op.note, QString("This takes a few seconds while the board listens."));
        QCOMPARE(op.state, (OpState{{"seconds", seconds}}));
        QCOMPARE(op.steps.size(), size_t(2));
        const QString n = QString::number(seconds);
        QCOMPARE(op.steps[0].key, QString("Scan"));
        QCOMPARE(op.steps[0].doing, "listening for broadcasts for " + n + " seconds");
        QCOMPARE(op.steps[1].key, QString("Scan again"));
        QCOMPARE(op.steps[1].doing, "nothing heard yet, listening for " + n + " more seconds");
        for (const Step& step : op.steps) {
            QCOMPARE(step.command(op.state), "AT+PBSNKSCAN=" + n);
            QCOMPARE(step.timeout, timeout);
            QCOMPARE(step.left_behind, QString("nothing on the board was changed"));
            QCOMPARE(step.unknown, QString("the scan was sent but never answered; nothing on the board was changed"));
            QVERIFY(!step.retry_offered);
        }
        QVERIFY(!op.steps[0].skip);
        QVERIFY(!op.steps[1].skip(op.state));
        // Even an empty list skips the second window: the presence of the entry counts, not what
        // it holds.
        QVERIFY(op.steps[1].skip(OpState{{"found", std::vector<Broadcast>{}}}));
    }

    void the_default_window_times_out_at_the_named_constant()
    {
        QCOMPARE(scan_timeout(SCAN_SECONDS), SCAN_TIMEOUT);
    }

    void windows_keep_what_they_heard()
    {
        const at::Response silent{{"OK?"}, "OK"};
        const at::Response heard{{"+PBSNKSCAN: Hall,0A"}, "OK"};
        OpState first;
        QCOMPARE(_absorb_first_scan(silent, first), std::nullopt);
        QVERIFY(!first.contains("found"));  // so the second window runs
        QCOMPARE(_absorb_first_scan(heard, first), std::nullopt);
        QCOMPARE(first.get<std::vector<Broadcast>>("found"), std::vector<Broadcast>{Broadcast("Hall", "0A")});
        OpState second;
        QCOMPARE(_absorb_scan(silent, second), std::nullopt);
        // Unlike the first window, the last one stores an empty list when nothing was heard, so a
        // finished scan has a result to read.
        QCOMPARE(second.get<std::vector<Broadcast>>("found"), std::vector<Broadcast>{});
    }

    void a_time_out_names_the_scan()
    {
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(scan_for_broadcasts())));
        bench.channel->time_out();
        bench.pass();
        const Outcome& outcome = *bench.runner.outcome();
        QCOMPARE(outcome.step, std::optional<QString>("Scan"));
        // A time-out reports the step's text for an unknown result, not its left_behind text,
        // since the command did go out.
        QCOMPARE(outcome.left_behind,
                 std::optional<QString>("the scan was sent but never answered; nothing on the board was changed"));
        QVERIFY(!bench.runner.unsaved());
        // The time-out ends the operation: the second window is not sent, although nothing was
        // found.
        QCOMPARE(bench.channel->commands(), QStringList{"AT+PBSNKSCAN=5"});
    }
};

QTEST_GUILESS_MAIN(TestScanOperation)
#include "tst_scan_operation.moc"
