// After the wait for a late answer ran out, through a worker and a fake board on a
// pseudo-terminal: the next command takes an answer only once it is told apart from the late one
// (by a tag, or by another answer following it), else fails as unsure; a late answer that could
// be either of two commands' is credited to neither.

#include "ostravel/at/worker.h"
#include "support/board_rig.h"
#include "support/worker_probe.h"

#include <QtTest>

using namespace ostravel::at;
using namespace ostravel::test;

namespace {

using Kind = CommandError::Kind;

const QByteArray RENAME = "AT+BTDEVNAME=\"Desk\"";
const QByteArray QUERY = "AT+BTDEVNAME?";
const QByteArray SAVE = "AT+CONFSAVE";
const QByteArray SCAN = "AT+PBSNKSCAN=5";
const QByteArray EXPLORE = "AT+PBSNKEXPLORE=0C0C0C,\"C0:11:22:33:44:66\",1,0";
const QByteArray HALL_B = "+PBSNKSCAN: \"Hall B\",0B0B0B,0,C0:11:22:33:44:55,1,0";
const QByteArray HALL_C = "+PBSNKSCAN: \"Hall C\",0C0C0C,0,C0:11:22:33:44:66,1,0";
const QByteArray EXPLORED = "+PBSNKEXPLORE: 0,NAME,XSub";
const QString UNSURE = "The board's answer could not be told from a late answer to an earlier command.";

QString noted(const CommandFuture& f)
{
    return f.late_final().value_or("none");
}

}  // namespace

class TestWorkerDoubt : public QObject
{
    Q_OBJECT
private slots:
    // The first command gives up after 0.5 s and the next one waits 0.5 s more for its answer,
    // which comes only once the next one is on the wire (or never). The next one's own answer
    // comes well after the quiet time that follows a late answer. It takes that answer, or fails
    // as unsure when nothing tells its answer from the late one, and the query after it gets its
    // own answer: nothing runs one behind.
    void a_command_after_a_wait_that_ran_out_takes_no_late_answer_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<Reply>("late");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<Reply>("own");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("first_noted");  // the late final line the first is told
        QTest::addColumn<QStringList>("records");   // from the next command's on
        const QString scan = "tx " + QString::fromLatin1(SCAN);
        const QString hall_c = "rx " + QString::fromLatin1(HALL_C);
        const QString save = "tx " + QString::fromLatin1(SAVE);
        QTest::newRow("a late rename, then a scan")
            << RENAME << Reply::ok().after_received(SCAN, 1) << SCAN << Reply::ok({HALL_C}).late(600)
            << QString(HALL_C + " / OK") << "OK" << QStringList{scan, "drop OK\r\n", hall_c, "rx OK"};
        QTest::newRow("a late rename, then an explore")
            << RENAME << Reply::ok().after_received(EXPLORE, 1) << EXPLORE << Reply::ok({EXPLORED}).late(600)
            << QString(EXPLORED + " / OK") << "OK"
            << QStringList{"tx " + QString::fromLatin1(EXPLORE), "drop OK\r\n", "rx " + QString(EXPLORED), "rx OK"};
        QTest::newRow("a late rename, then a save")
            << RENAME << Reply::ok().after_received(SAVE, 1) << SAVE << Reply::ok().late(600) << "/ OK" << "OK"
            << QStringList{save, "drop OK\r\n", "rx OK"};
        // Its own tag tells nothing: the late answer carries it too.
        QTest::newRow("a late scan, then another scan")
            << SCAN << Reply::ok({HALL_B}).after_received(SCAN, 2) << SCAN << Reply::ok({HALL_C}).late(600)
            << QString(HALL_C + " / OK") << "OK"
            << QStringList{scan, "drop " + QString::fromLatin1(HALL_B) + "\r\nOK\r\n", hall_c, "rx OK"};
        QTest::newRow("a rename never answered, then a scan")
            << RENAME << Reply::silent() << SCAN << Reply::ok({HALL_C}) << QString(HALL_C + " / OK") << "none"
            << QStringList{scan, hall_c, "rx OK"};
        QTest::newRow("a rename never answered, then a save")
            << RENAME << Reply::silent() << SAVE << Reply::ok() << UNSURE << "none" << QStringList{save, "rx OK"};
        QTest::newRow("a late rename, then a save never answered")
            << RENAME << Reply::ok().after_received(SAVE, 1) << SAVE << Reply::silent() << UNSURE << "none"
            << QStringList{save, "rx OK"};
    }
    void a_command_after_a_wait_that_ran_out_takes_no_late_answer()
    {
        QFETCH(QByteArray, first);
        QFETCH(Reply, late);
        QFETCH(QByteArray, next);
        QFETCH(Reply, own);
        QFETCH(QString, answer);
        QFETCH(QString, first_noted);
        QFETCH(QStringList, records);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(first, late);
        board.once(next, own);
        board.once(QUERY, Reply::ok({"+BTDEVNAME: \"Desk\""}));
        auto worker = rig.connected(board);
        const CommandFuture gave_up = worker->submit(first, 0.5);
        const CommandFuture f = worker->submit(next, 3.0);
        QVERIFY(settles(f, 8000));
        QCOMPARE(error_kind(gave_up), int(Kind::CommandTimeout));
        QCOMPARE(response_text(f), answer);
        QCOMPARE(noted(gave_up), first_noted);
        QVERIFY(!f.late_final());
        const QStringList all = traffic(*worker);
        QCOMPARE(all.mid(all.lastIndexOf("tx " + next)), records);
        const CommandFuture after = worker->submit(QUERY, 2.0);
        QVERIFY(settles(after));
        QCOMPARE(response_text(after), QString("+BTDEVNAME: \"Desk\" / OK"));
    }

    // The first command is never answered; the second, sent once the wait for the first ran
    // out, gives up too and is answered only then, and the board goes away while the third
    // waits for those answers. The third is told of both commands, and neither is credited with
    // an answer that could be the other's; a tag that only one of them could carry tells.
    void a_late_answer_that_could_be_either_is_credited_to_neither_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<Reply>("answer");  // to the second, once it gave up
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("notes");  // what each of the two is told came late
        QTest::newRow("a restart never answered, then a reset answered late")
            << QByteArray("AT+REBOOT") << QByteArray("AT+CONFDEF") << Reply::ok()
            << QStringList{"AT+REBOOT / none", "AT+CONFDEF / none"} << QStringList{"none", "none"};
        QTest::newRow("a rename never answered, then a name query answered late")
            << RENAME << QUERY << Reply::ok({"+BTDEVNAME: \"Desk\""})
            << QStringList{QString(RENAME) + " / none", "AT+BTDEVNAME? / none"} << QStringList{"none", "none"};
        QTest::newRow("a save never answered, then a name query answered late")
            << SAVE << QUERY << Reply::ok({"+BTDEVNAME: \"Desk\""})
            << QStringList{"AT+CONFSAVE / none", "AT+BTDEVNAME? / OK"} << QStringList{"none", "OK"};
    }
    void a_late_answer_that_could_be_either_is_credited_to_neither()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(Reply, answer);
        QFETCH(QStringList, held);
        QFETCH(QStringList, notes);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(first, Reply::silent());
        // Waits as long as the program may take to read the answer before the line drops.
        board.once(second, answer.then_hang_up(3000).after_release("late"));
        auto worker = rig.connected(board);
        const CommandFuture one = worker->submit(first, 0.5);
        const CommandFuture two = worker->submit(second, 1.0);
        QVERIFY(settles(two));
        QCOMPARE(error_kind(one), int(Kind::CommandTimeout));
        QCOMPARE(error_kind(two), int(Kind::CommandTimeout));
        const CommandFuture cut = worker->submit("AT+USBID?", 2.0);
        board.release("late");
        QVERIFY(settles(cut, 8000));
        const CommandError error = cut.error().value_or(CommandError{});
        QCOMPARE(int(error.kind), int(Kind::BoardDisconnected));
        QVERIFY(!error.reached_wire);
        QStringList named;
        for (const OwedAnswer& owed : error.owed_before)
            named << owed.command + " / " + owed.final.value_or("none");
        QCOMPARE(named, held);
        QCOMPARE((QStringList{noted(one), noted(two)}), notes);
    }
};

QTEST_GUILESS_MAIN(TestWorkerDoubt)
#include "tst_worker_doubt.moc"
