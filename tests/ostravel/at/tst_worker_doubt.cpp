// After a command the board never answered, or answered only after the wait for it ran out,
// through a worker and a fake board on a pseudo-terminal: the worker asks the board a question of
// its own first, so the next command takes the answer the board gives it, and no late answer is
// ever taken for another command's. Where that question goes unanswered too, an answer still
// counts only once it is told apart, a command fails as unsure at most once, and a late answer
// that could be either of two commands' is credited to neither.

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
const QByteArray RANGE = "AT+PBSRCSTATE=?";  // the question asked while a rename is owed
const QByteArray STATE = "AT+PBSRCSTATE=0";
const QByteArray SAVE = "AT+CONFSAVE";
const QByteArray SCAN = "AT+PBSNKSCAN=5";
const QByteArray EXPLORE = "AT+PBSNKEXPLORE=0C0C0C,\"C0:11:22:33:44:66\",1,0";
const QByteArray HALL_B = "+PBSNKSCAN: \"Hall B\",0B0B0B,0,C0:11:22:33:44:55,1,0";
const QByteArray HALL_C = "+PBSNKSCAN: \"Hall C\",0C0C0C,0,C0:11:22:33:44:66,1,0";
const QByteArray EXPLORED = "+PBSNKEXPLORE: 0,NAME,XSub";
const QString UNSURE = "The board answered, but its answer could not be told from a late answer to an earlier command.";
// What the fake board answers the two questions by itself.
const QStringList ASKED_NAME{"tx AT+BTDEVNAME?", "rx +BTDEVNAME: \"ZB310\"", "rx OK"};
const QStringList ASKED_RANGE{"tx AT+PBSRCSTATE=?", "rx +PBSRCSTATE: (0-0)", "rx OK"};

QString noted(const CommandFuture& f)
{
    return f.late_final().value_or("none");
}

// When the board's answer to the command submitted as `command` ended, on the worker's own
// clock: the first final line recorded for a command of the test's (the worker's own questions
// are recorded as polls) after `command` was first written.
double answered_at(const BoardWorker& worker, const QByteArray& command)
{
    bool sent = false;
    for (const TranscriptRecord& r : worker.transcript()) {
        if (r.direction == QLatin1String("tx") && r.text == QLatin1String(command))
            sent = true;
        else if (sent && r.direction == QLatin1String("rx") && !r.poll && is_final(r.text))
            return r.when;
    }
    return -1;
}

double sent_at(const BoardWorker& worker, const QByteArray& command)
{
    for (const TranscriptRecord& r : worker.transcript())
        if (r.direction == QLatin1String("tx") && r.text == QLatin1String(command))
            return r.when;
    return -1;
}

}  // namespace

class TestWorkerDoubt : public QObject
{
    Q_OBJECT
private slots:
    // The board never answers the first command (it gives up after 1 s) and answers the second
    // at once. The second gets its own answer as soon as the board gives it: one question and two
    // answers after the wait for the first ran out, well before its own 3 s would have run out.
    // The poll after it reads as usual.
    void a_command_after_an_answer_never_given_gets_its_own_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArrayList>("own");  // the second's answer lines before its OK
        const QByteArray state_line = "+PBSRCSTATE: 0,2,STREAMING";
        QTest::newRow("a state poll, then a save") << STATE << SAVE << QByteArrayList{};
        QTest::newRow("a state poll, then a start") << STATE << QByteArray("AT+PBSRCSTART=0") << QByteArrayList{};
        QTest::newRow("a state poll, then a stop") << STATE << QByteArray("AT+PBSRCSTOP=0") << QByteArrayList{};
        QTest::newRow("a state poll, then the same poll") << STATE << STATE << QByteArrayList{state_line};
        QTest::newRow("a sink state poll, then the same poll")
            << QByteArray("AT+PBSNKSTATE") << QByteArray("AT+PBSNKSTATE")
            << QByteArrayList{"+PBSNKSTATE: 0,2,STREAMING,0A0B0C"};
        QTest::newRow("a name read, then a preset read")
            << QByteArray("AT+PBSRCCONF=0,\"NAME\"") << QByteArray("AT+PBSRCCONF=0,\"PRESET\"")
            << QByteArrayList{"+PBSRCCONF: 0,\"PRESET\",2"};
        QTest::newRow("a rename, then the same rename (a retry)") << RENAME << RENAME << QByteArrayList{};
    }
    void a_command_after_an_answer_never_given_gets_its_own()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArrayList, own);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(first, Reply::silent());
        board.once(second, Reply::ok(own));
        board.once(STATE, Reply::ok({"+PBSRCSTATE: 0,3,STOPPED"}));
        auto worker = rig.connected(board);
        const CommandFuture gave_up = worker->submit(first, 1.0);
        const CommandFuture f = worker->submit(second, 3.0);
        QVERIFY(settles(f, 10000));
        QCOMPARE(error_kind(gave_up), int(Kind::CommandTimeout));
        QStringList lines;
        for (const QByteArray& line : own)
            lines << QString::fromLatin1(line);
        QCOMPARE(response_text(f), (lines.join(" | ") + " / OK").trimmed());
        QCOMPARE(noted(gave_up), QString("none"));
        const double took = answered_at(*worker, second) - sent_at(*worker, first);
        QVERIFY2(took > 0 && took < 2 * 1.0 + 1.5, qPrintable(QString::number(took)));
        const CommandFuture poll = worker->submit(STATE, 2.0);
        QVERIFY(settles(poll));
        QCOMPARE(response_text(poll), QString("+PBSRCSTATE: 0,3,STOPPED / OK"));
    }

    // The first command gives up after 0.5 s and is answered after the wait for it ran out too.
    // The next command takes only its own answer, and the first is told of its late OK; the query
    // after them gets its own answer: nothing runs one behind.
    void a_late_answer_is_never_taken_for_the_next_commands_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<Reply>("late");
        QTest::addColumn<QByteArray>("asked");  // the worker's own question, silent when it starts with '!'
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<Reply>("own");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("first_noted");  // the late final line the first is told
        QTest::addColumn<QStringList>("records");   // from the question on
        const QString scan = "tx " + QString::fromLatin1(SCAN);
        const QString hall_c = "rx " + QString::fromLatin1(HALL_C);
        const QString save = "tx " + QString::fromLatin1(SAVE);
        const QStringList range_after_ok = QStringList{ASKED_RANGE[0], "drop OK\r\n"} + ASKED_RANGE.mid(1);
        // The late answer comes as the question reaches the board, before its answer.
        QTest::newRow("a late rename, then a scan")
            << RENAME << Reply::ok().after_received(RANGE, 1) << RANGE << SCAN << Reply::ok({HALL_C})
            << QString(HALL_C + " / OK") << "OK" << range_after_ok + QStringList{scan, hall_c, "rx OK"};
        QTest::newRow("a late rename, then an explore")
            << RENAME << Reply::ok().after_received(RANGE, 1) << RANGE << EXPLORE << Reply::ok({EXPLORED})
            << QString(EXPLORED + " / OK") << "OK"
            << range_after_ok + QStringList{"tx " + QString::fromLatin1(EXPLORE), "rx " + QString(EXPLORED), "rx OK"};
        QTest::newRow("a late rename, then a save")
            << RENAME << Reply::ok().after_received(RANGE, 1) << RANGE << SAVE << Reply::ok() << "/ OK" << "OK"
            << range_after_ok + QStringList{save, "rx OK"};
        QTest::newRow("a late scan, then another scan")
            << SCAN << Reply::ok({HALL_B}).after_received(QUERY, 1) << QUERY << SCAN << Reply::ok({HALL_C})
            << QString(HALL_C + " / OK") << "OK"
            << QStringList{ASKED_NAME[0], "drop " + QString::fromLatin1(HALL_B) + "\r\nOK\r\n"} + ASKED_NAME.mid(1)
                   + QStringList{scan, hall_c, "rx OK"};
        QTest::newRow("a late rename, then a save never answered")
            << RENAME << Reply::ok().after_received(RANGE, 1) << RANGE << SAVE << Reply::silent()
            << "No response to AT+CONFSAVE in 3.0s." << "OK" << range_after_ok + QStringList{save};
        // The board answers the rename only once the scan is out, so the question waits behind it
        // and gives up; its answer, when it comes, still shows where the rename's ends.
        QTest::newRow("a late rename answered once the scan is out")
            << RENAME << Reply::ok().after_received(SCAN, 1) << RANGE << SCAN << Reply::ok({HALL_C})
            << QString(HALL_C + " / OK") << "OK"
            << QStringList{ASKED_RANGE[0], scan, "drop OK\r\n",
                           "drop +PBSRCSTATE: (0-0)\r\nOK\r\n", hall_c, "rx OK"};
        QTest::newRow("a restart never answered, then a save")
            << QByteArray("AT+REBOOT") << Reply::silent() << QUERY << SAVE << Reply::ok() << "/ OK" << "none"
            << ASKED_NAME + QStringList{save, "rx OK"};
        // Neither the rename nor the question is answered: a bare OK can still be the rename's.
        QTest::newRow("a rename never answered, nor the question, then a save")
            << RENAME << Reply::silent() << QByteArray("!" + RANGE) << SAVE << Reply::ok() << UNSURE << "none"
            << QStringList{ASKED_RANGE[0], save, "rx OK"};
        QTest::newRow("a rename never answered, nor the question, then a scan")
            << RENAME << Reply::silent() << QByteArray("!" + RANGE) << SCAN << Reply::ok({HALL_C})
            << QString(HALL_C + " / OK") << "none" << QStringList{ASKED_RANGE[0], scan, hall_c, "rx OK"};
    }
    void a_late_answer_is_never_taken_for_the_next_commands()
    {
        QFETCH(QByteArray, first);
        QFETCH(Reply, late);
        QFETCH(QByteArray, asked);
        QFETCH(QByteArray, next);
        QFETCH(Reply, own);
        QFETCH(QString, answer);
        QFETCH(QString, first_noted);
        QFETCH(QStringList, records);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(first, late);
        if (asked.startsWith('!'))
            board.once(asked.mid(1), Reply::silent());
        board.once(next, own);
        board.once("AT+USBID?", Reply::ok({"+USBID: 1915,530A"}));
        auto worker = rig.connected(board);
        const CommandFuture gave_up = worker->submit(first, 0.5);
        const CommandFuture f = worker->submit(next, 3.0);
        QVERIFY(settles(f, 10000));
        QCOMPARE(error_kind(gave_up), int(Kind::CommandTimeout));
        QCOMPARE(response_text(f), answer);
        QCOMPARE(noted(gave_up), first_noted);
        QVERIFY(!f.late_final());
        const QStringList all = traffic(*worker);
        const QByteArray question = asked.startsWith('!') ? asked.mid(1) : asked;
        QCOMPARE(all.mid(all.indexOf("tx " + question)), records);
        QCOMPARE(all.count("tx " + question), 1);
        const CommandFuture after = worker->submit("AT+USBID?", 2.0);
        QVERIFY(settles(after, 10000));
        QCOMPARE(response_text(after), QString("+USBID: 1915,530A / OK"));
    }

    // The first command is never answered; the second, sent once the wait for the first ran
    // out, gives up too and is answered only then, and the board goes away while the third
    // waits for those answers. The third is told of both commands. With the worker's question
    // answered, the first is known to have had no answer; with it unanswered too, neither is
    // credited with an answer that could be the other's, and only a tag tells.
    void a_late_answer_that_could_be_either_is_credited_to_neither_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<Reply>("answer");      // to the second, once it gave up
        QTest::addColumn<QByteArray>("silent");  // the worker's question, when it goes unanswered
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("notes");  // what each of the two is told came late
        const Reply name = Reply::ok({"+BTDEVNAME: \"Desk\""});
        QTest::newRow("a restart never answered, then a reset answered late")
            << QByteArray("AT+REBOOT") << QByteArray("AT+CONFDEF") << Reply::ok() << QUERY
            << QStringList{"AT+REBOOT / none", "AT+CONFDEF / none"} << QStringList{"none", "none"};
        QTest::newRow("the same, the question answered")
            << QByteArray("AT+REBOOT") << QByteArray("AT+CONFDEF") << Reply::ok() << QByteArray()
            << QStringList{"AT+REBOOT / none", "AT+CONFDEF / OK"} << QStringList{"none", "OK"};
        QTest::newRow("a rename never answered, then a name query answered late")
            << RENAME << QUERY << name << RANGE << QStringList{QString(RENAME) + " / none", "AT+BTDEVNAME? / none"}
            << QStringList{"none", "none"};
        QTest::newRow("the same, the question answered")
            << RENAME << QUERY << name << QByteArray()
            << QStringList{QString(RENAME) + " / none", "AT+BTDEVNAME? / OK"} << QStringList{"none", "OK"};
        QTest::newRow("a save never answered, then a name query answered late")
            << SAVE << QUERY << name << RANGE << QStringList{"AT+CONFSAVE / none", "AT+BTDEVNAME? / OK"}
            << QStringList{"none", "OK"};
    }
    void a_late_answer_that_could_be_either_is_credited_to_neither()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(Reply, answer);
        QFETCH(QByteArray, silent);
        QFETCH(QStringList, held);
        QFETCH(QStringList, notes);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(first, Reply::silent());
        if (!silent.isEmpty())
            board.once(silent, Reply::silent());
        // Waits as long as the program may take to read the answer before the line drops.
        board.once(second, answer.then_hang_up(3000).after_release("late"));
        auto worker = rig.connected(board);
        const CommandFuture one = worker->submit(first, 0.5);
        const CommandFuture two = worker->submit(second, 1.0);
        QVERIFY(settles(two, 10000));
        QCOMPARE(error_kind(one), int(Kind::CommandTimeout));
        QCOMPARE(error_kind(two), int(Kind::CommandTimeout));
        const CommandFuture cut = worker->submit("AT+USBID?", 2.0);
        board.release("late");
        QVERIFY(settles(cut, 10000));
        const CommandError error = cut.error().value_or(CommandError{});
        QCOMPARE(int(error.kind), int(Kind::BoardDisconnected));
        QVERIFY(!error.reached_wire);
        QStringList named;
        for (const OwedAnswer& owed : error.owed_before)
            named << owed.command + " / " + owed.final.value_or("none");
        QCOMPARE(named, held);
        QCOMPARE((QStringList{noted(one), noted(two)}), notes);
    }

    // The worker's question is one whose answer neither the command given up on nor the command
    // that waits can give; the command given up on is never answered, and the one after it takes
    // its own answer.
    void the_question_is_none_of_the_commands_own_data()
    {
        QTest::addColumn<QByteArray>("owed");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QByteArray>("asked");
        QTest::newRow("a save owed, a save next") << SAVE << SAVE << QUERY;
        QTest::newRow("a rename owed") << RENAME << SAVE << RANGE;
        QTest::newRow("a state read owed, a rename next") << STATE << RENAME << QByteArray("AT+AUDDEVSET?");
    }
    void the_question_is_none_of_the_commands_own()
    {
        QFETCH(QByteArray, owed);
        QFETCH(QByteArray, next);
        QFETCH(QByteArray, asked);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(owed, Reply::silent());
        board.once(next, Reply::ok());
        auto worker = rig.connected(board);
        worker->submit(owed, 0.3);
        const CommandFuture f = worker->submit(next, 2.0);
        QVERIFY(settles(f, 10000));
        QCOMPARE(response_text(f), QString("/ OK"));
        QCOMPARE(board.commands().mid(board.commands().indexOf(owed) + 1), (QByteArrayList{asked, next}));
    }

    // Two renames in a row go unanswered, then the board answers everything again at once: the
    // saves after them are done, and where the worker's question went unanswered too, at most
    // the first of them fails as unsure: one answer lost costs one failure, not one a command.
    void commands_never_answered_cost_one_doubt_at_most_data()
    {
        QTest::addColumn<bool>("asked");  // the worker's question is answered
        QTest::addColumn<int>("unsure");
        QTest::newRow("the question answered") << true << 0;
        QTest::newRow("the question unanswered") << false << 1;
    }
    void commands_never_answered_cost_one_doubt_at_most()
    {
        QFETCH(bool, asked);
        QFETCH(int, unsure);
        BoardRig rig;
        FakeBoard& board = rig.board();
        const QByteArray rename_a = "AT+BTDEVNAME=\"A\"";
        const QByteArray rename_b = "AT+BTDEVNAME=\"B\"";
        board.once(rename_a, Reply::silent());
        board.once(rename_b, Reply::silent());
        board.on(SAVE, Reply::ok());
        if (!asked)
            board.once(RANGE, Reply::silent());
        auto worker = rig.connected(board);
        worker->submit(rename_a, 0.3);
        worker->submit(rename_b, 0.3);
        std::vector<CommandFuture> saves;
        for (int i = 0; i < 3; ++i)
            saves.push_back(worker->submit(SAVE, 1.0));
        QVERIFY(settles(saves.back(), 10000));
        QStringList answers;
        for (const CommandFuture& save : saves)
            answers << response_text(save);
        QCOMPARE(answers.count(UNSURE), unsure);
        QCOMPARE(answers.count("/ OK"), 3 - unsure);
        QCOMPARE(answers.last(), QString("/ OK"));
        QCOMPARE(board.commands().count(RANGE), asked ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(TestWorkerDoubt)
#include "tst_worker_doubt.moc"
