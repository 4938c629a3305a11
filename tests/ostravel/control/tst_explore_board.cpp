// Explores run by the real runner through a board worker against a fake board: one that takes
// nine seconds to read the broadcast (the step waits long enough, and the answer is kept), and
// one run at once after an explore or a scan whose answer came after its deadline (it gets its
// own broadcast's structure, and the status query after it its own answer).
#include "ostravel/control/explore.h"
#include "ostravel/control/scan.h"
#include "sink_board_bench.h"
#include "support/waiting.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;
using namespace ostravel::testing;

namespace {

const Broadcast HALL_B("Hall B", "0B0B0B", false, QString("C0:11:22:33:44:55"), QString("1"), QString("0"));
const Broadcast HALL_X("Hall X", "0C0C0C", false, QString("C0:11:22:33:44:66"), QString("1"), QString("0"));

// A one-subgroup structure in the language and under the stream name given.
Reply structure(const QByteArray& language, const QByteArray& name)
{
    return Reply::ok({"+PBSNKEXPLORE: PD,40000", "+PBSNKEXPLORE: SUBGROUPS,1", "+PBSNKEXPLORE: 0,CODEC,06,0000,0000",
                      "+PBSNKEXPLORE: 0,STREAMS,2", "+PBSNKEXPLORE: 0,LANG," + language,
                      "+PBSNKEXPLORE: 0,NAME,\"" + name + '"', "+PBSNKEXPLORE: 0,0,LOC,1",
                      "+PBSNKEXPLORE: 0,1,LOC,2"});
}

}  // namespace

class TestExploreBoard : public QObject
{
    Q_OBJECT
private slots:
    void an_answer_after_nine_seconds_is_taken()
    {
        SinkBoardBench bench;
        QVERIFY2(bench.board.board().is_open(), qPrintable(bench.board.board().error()));
        QVERIFY(bench.rig.connect());
        const Broadcast hall("Hall", "1A2B3C", false, QString("C0:11:22:33:44:55"), QString("1"), QString("0"));
        bench.sink.on_explore("1A2B3C", Reply::ok({"+PBSNKEXPLORE: PD,40000", "+PBSNKEXPLORE: SUBGROUPS,1",
                                                   "+PBSNKEXPLORE: 0,CODEC,06,0000,0000", "+PBSNKEXPLORE: 0,STREAMS,2",
                                                   "+PBSNKEXPLORE: 0,0,LOC,1", "+PBSNKEXPLORE: 0,1,LOC,2"})
                                             .late(9000));
        QElapsedTimer took;
        took.start();
        QVERIFY(bench.run(explore_broadcast(hall), 15000));
        QVERIFY(took.elapsed() >= 9000);
        QCOMPARE(bench.commands(), QByteArrayList{"AT+PBSNKEXPLORE=1A2B3C,\"C0:11:22:33:44:55\",1,0"});
        QVERIFY2(bench.runner().outcome()->ok, qPrintable(bench.runner().outcome()->display()));
        const auto& explored = bench.runner().explored();
        QVERIFY(explored && explored->structure);
        QCOMPARE(explored->subject, hall);
        QCOMPARE(explored->structure->subgroups.at(0).locations, (std::vector<std::optional<qint64>>{1, 2}));
        QCOMPARE(explored->raw.size(), size_t(6));
    }

    // The operation before failed on its deadline and its answer comes later: 2.5 s after an
    // explore's 10 s, 0.5 s after a scan's 7 s. The explore started at once is answered a
    // second after that.
    void an_explore_after_a_late_answer_gets_its_own_data()
    {
        QTest::addColumn<bool>("after_a_scan");
        QTest::addColumn<int>("late_ms");
        QTest::addColumn<QString>("failure");
        QTest::newRow("after an explore answered late")
            << false << 12500 << "Explore a broadcast failed at Explore (AT+PBSNKEXPLORE=0B0B0B,";
        QTest::newRow("after a scan answered late") << true << 7500 << "Scan for broadcasts failed at Scan (AT+PBSNKSCAN=5)";
    }
    void an_explore_after_a_late_answer_gets_its_own()
    {
        QFETCH(bool, after_a_scan);
        QFETCH(int, late_ms);
        QFETCH(QString, failure);
        SinkBoardBench bench;
        QVERIFY(bench.rig.connect());
        if (after_a_scan)
            bench.sink.add_scan_window(Reply::ok({"+PBSNKSCAN: \"Hall B\",0B0B0B,0,C0:11:22:33:44:55,1,0"}).late(late_ms));
        else
            bench.sink.on_explore("0B0B0B", structure("deu", "BSub").late(late_ms));
        bench.sink.on_explore("0C0C0C", structure("fra", "XSub").late(1000));
        QVERIFY(bench.run(after_a_scan ? scan_for_broadcasts() : explore_broadcast(HALL_B), 15000));
        const Outcome first = *bench.runner().outcome();
        QVERIFY(!first.ok);
        QVERIFY2(first.display().contains(failure) && first.display().contains("the board did not answer"),
                 qPrintable(first.display()));

        QVERIFY(bench.run(explore_broadcast(HALL_X), 15000));
        const Outcome& explored_x = *bench.runner().outcome();
        QVERIFY2(explored_x.ok, qPrintable(explored_x.display()));
        const auto& explored = bench.runner().explored();
        QVERIFY(explored && explored->structure);
        QCOMPARE(explored->subject, HALL_X);
        QCOMPARE(explored->structure->subgroups.at(0).language, std::optional<QString>("fra"));
        QCOMPARE(explored->structure->subgroups.at(0).name, std::optional<QString>("XSub"));

        const at::CommandFuture state = bench.rig.link().channel->submit("AT+PBSNKSTATE", 2.0);
        QVERIFY(wait_until([&] { return state.done(); }, 5000));
        QVERIFY(state.value() && state.value()->ok());
        QCOMPARE(state.value()->lines.size(), 1);
        QVERIFY2(state.value()->lines.first().startsWith("+PBSNKSTATE: "), qPrintable(state.value()->lines.first()));
    }
};

QTEST_GUILESS_MAIN(TestExploreBoard)
#include "tst_explore_board.moc"
