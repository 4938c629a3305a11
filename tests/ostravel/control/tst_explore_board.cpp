// An explore run by the real runner through a board worker against a fake board that takes
// nine seconds to read the broadcast: the step waits long enough, and the answer is kept.
#include "ostravel/control/explore.h"
#include "sink_board_bench.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;
using namespace ostravel::testing;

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
};

QTEST_GUILESS_MAIN(TestExploreBoard)
#include "tst_explore_board.moc"
