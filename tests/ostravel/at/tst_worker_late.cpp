// Answers that come after their command gave up, or that a program before this one left owed,
// through a worker and a fake board on a pseudo-terminal: the next command is not written until
// the late answer is in, a wait that runs out still keeps the late answer from the next command,
// a new connection takes its own answer to "ATE0", a command the board's going keeps off the wire
// is told what came of the answers owed, and a passphrase in a late answer stays hidden.

#include "ostravel/at/worker.h"
#include "support/board_rig.h"
#include "support/hooked_port.h"
#include "support/waiting.h"
#include "support/worker_probe.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

using namespace ostravel::at;
using namespace ostravel::test;

namespace {

using Kind = CommandError::Kind;

const QByteArray EXPLORE_B = "AT+PBSNKEXPLORE=0B0B0B,\"C0:11:22:33:44:55\",1,0";
const QByteArray EXPLORE_X = "AT+PBSNKEXPLORE=0C0C0C,\"C0:11:22:33:44:66\",1,0";
const QByteArray SCAN = "AT+PBSNKSCAN=5";
// How long the board waits for the worker to read an answer before it hangs up.
constexpr int READ_MS = 2000;
// A time-out after which the worker holds the next command back as long again: the time the test
// has to let the held answer go once it sees the time-out.
constexpr double GIVE_UP = 1.5;
const QByteArray SCAN_LINE = "+PBSNKSCAN: \"Hall B\",0B0B0B,0,C0:11:22:33:44:55,1,0";

// When the worker wrote `command` last, on the clock its transcript is stamped with: how long the
// worker held a command back, whenever the board's thread got round to reading it.
double sent_at(const BoardWorker& worker, const QByteArray& command)
{
    double when = -1;
    for (const TranscriptRecord& r : worker.transcript())
        if (r.direction == QLatin1String("tx") && r.text == QLatin1String(command))
            when = r.when;
    return when;
}

// A late answer, then `count` more final lines `line`, 100 ms apart: a board that repeats itself.
Reply babbling(const QByteArray& line, int count)
{
    Reply reply = Reply::ok();
    for (int i = 0; i < count; ++i)
        reply = reply.then(Reply::raw(line + "\r\n").late(100));
    return reply;
}

// Answers "ATE0" with OK and nothing to the command after it, whose late answer then lands on
// the port unseen by any read until the worker asks what is waiting: as an answer does that comes
// just after the wait for it ran out and just before the next command goes out. Every later
// write is answered `answer`. What was written is kept for the test.
class LandsAtTheDrain : public SerialIo
{
public:
    struct Written
    {
        std::mutex guard;
        QByteArray bytes;
    };
    LandsAtTheDrain(QByteArray late, QByteArray answer, std::shared_ptr<Written> written)
        : _late(std::move(late)), _answer(std::move(answer)), _written(std::move(written))
    {
    }
    QByteArray read(qint64 max) override
    {
        if (_readable.isEmpty()) {
            // The port's read time-out, in short.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return {};
        }
        const QByteArray out = _readable.left(max);
        _readable.remove(0, out.size());
        return out;
    }
    void write(const QByteArray& bytes) override
    {
        {
            std::lock_guard lock(_written->guard);
            _written->bytes += bytes;
        }
        ++_writes;
        if (_writes == 1)
            _readable += "OK\r\n";
        else if (_writes > 2)
            _readable += _answer;
    }
    qint64 bytes_waiting() override
    {
        if (_writes == 2 && !_late.isEmpty())
            _readable += std::exchange(_late, QByteArray());
        return _readable.size();
    }
    void close() noexcept override {}

private:
    QByteArray _late;
    QByteArray _answer;
    std::shared_ptr<Written> _written;
    QByteArray _readable;
    int _writes = 0;
};

}  // namespace

class TestWorkerLate : public QObject
{
    Q_OBJECT
private slots:
    // A command times out and is answered late, while the next one, submitted at once, is held
    // back for that answer; the next one takes a while to answer. It is written only once the late
    // answer is in, and gets its own answer.
    void the_next_command_waits_for_the_late_answer_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<Reply>("late");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<Reply>("own");
        QTest::addColumn<QString>("answer");
        QTest::newRow("an explore, then another explore")
            << EXPLORE_B << Reply::ok({"+PBSNKEXPLORE: 0,NAME,BSub"}) << EXPLORE_X
            << Reply::ok({"+PBSNKEXPLORE: 0,NAME,XSub"}) << "+PBSNKEXPLORE: 0,NAME,XSub / OK";
        QTest::newRow("a scan, then an explore")
            << SCAN << Reply::ok({SCAN_LINE}) << EXPLORE_X << Reply::ok({"+PBSNKEXPLORE: 0,NAME,XSub"})
            << "+PBSNKEXPLORE: 0,NAME,XSub / OK";
        QTest::newRow("a rename, then a status query")
            << QByteArray("AT+BTDEVNAME=\"Third Name\"") << Reply::ok() << QByteArray("AT+BTDEVNAME?")
            << Reply::ok({"+BTDEVNAME: \"Third Name\""}) << "+BTDEVNAME: \"Third Name\" / OK";
    }
    void the_next_command_waits_for_the_late_answer()
    {
        QFETCH(QByteArray, first);
        QFETCH(Reply, late);
        QFETCH(QByteArray, next);
        QFETCH(Reply, own);
        QFETCH(QString, answer);
        BoardRig rig;
        FakeBoard& board = rig.board();
        // The late answer goes out as soon as the first command has given up, well within the
        // time the next one is held back for it, however slowly a loaded machine gets there.
        board.once(first, late.after_release("late"));
        // Longer than the quiet time after an answer: the two answers are far enough apart.
        board.once(next, own.late(400));
        auto worker = rig.connected(board);
        const CommandFuture gave_up = worker->submit(first, 0.5);
        QVERIFY(settles(gave_up));
        QCOMPARE(error_kind(gave_up), int(Kind::CommandTimeout));
        QVERIFY(!gave_up.late_final());
        const CommandFuture f = worker->submit(next, 2.0);
        board.release("late");
        QVERIFY(settles(f));
        QCOMPARE(response_text(f), answer);
        // The command that gave up is told what its late answer ended with; the next one is not.
        QCOMPARE(gave_up.late_final(), std::optional<QString>(QStringLiteral("OK")));
        QVERIFY(!f.late_final());
        // The late answer was read, and put aside, before the next command went out.
        const QStringList records = traffic(*worker);
        const qsizetype sent = records.indexOf("tx " + next);
        QVERIFY(sent > 0);
        QVERIFY2(records.at(sent - 1).startsWith("drop ") && records.at(sent - 1).endsWith("OK\r\n"),
                 qPrintable(records.join('\n')));
        QVERIFY(!worker->silence());
    }

    // The late answer comes after the next command stopped waiting for it (the first command's
    // time-out once more): that command is sent, and still does not take the late answer.
    void an_answer_later_than_the_wait_is_still_told_apart_data()
    {
        QTest::addColumn<Reply>("late");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<Reply>("own");
        QTest::addColumn<QString>("answer");
        QTest::newRow("tagged for another command, own answer a while later")
            << Reply::ok({SCAN_LINE}) << EXPLORE_X << Reply::ok({"+PBSNKEXPLORE: 0,NAME,XSub"}).late(400)
            << "+PBSNKEXPLORE: 0,NAME,XSub / OK";
        // The late OK is read alone, and the board's own answer goes out as soon as it has been:
        // it comes within the quiet time after the OK however slowly the board's thread runs.
        QTest::newRow("untagged, own answer right after")
            << Reply::pieces({"OK\r\n"}) << QByteArray("AT+BTDEVNAME?") << Reply::ok({"+BTDEVNAME: \"Desk\""})
            << "+BTDEVNAME: \"Desk\" / OK";
    }
    void an_answer_later_than_the_wait_is_still_told_apart()
    {
        QFETCH(Reply, late);
        QFETCH(QByteArray, next);
        QFETCH(Reply, own);
        QFETCH(QString, answer);
        BoardRig rig;
        FakeBoard& board = rig.board();
        // Sent at 0, timed out at 0.6, waited for until 1.2, answered once the next command is in:
        // the worker's question, asked once the wait ran out, waits behind it and gives up, and its
        // answer comes between the late one and the next command's own.
        board.once(SCAN, late.after_received(next, 1));
        board.once(next, own);
        auto worker = rig.connected(board);
        QVERIFY(settles(worker->submit(SCAN, 0.6)));
        const CommandFuture f = worker->submit(next, 2.0);
        QVERIFY(settles(f, 10000));
        QCOMPARE(response_text(f), answer);
        QVERIFY2(sent_at(*worker, next) - sent_at(*worker, SCAN) >= 1.15,
                 qPrintable(QString::number(sent_at(*worker, next) - sent_at(*worker, SCAN))));
        const QStringList records = traffic(*worker);
        const auto dropped_answer = [](const QString& r) { return r.startsWith("drop ") && r.endsWith("OK\r\n"); };
        QCOMPARE(std::count_if(records.begin(), records.end(), dropped_answer), 2);
    }

    // The owed answer comes a little after its command gave up (after 3 s), perhaps followed by
    // the same final line again and again. The next command goes out once the line has been
    // quiet a moment, or at most LATE_ANSWER_SETTLE_MAX after that answer while the board goes
    // on: well before the owed command's time-out would have run out once more, and long before
    // the board stops. What came after the owed answer changes nothing of what its command is told.
    void the_next_command_goes_out_soon_after_the_owed_answer_data()
    {
        QTest::addColumn<Reply>("late");
        QTest::newRow("the late OK") << Reply::ok();
        QTest::newRow("the late OK, then OK again and again") << babbling("OK", 80);
        QTest::newRow("the late OK, then ERROR again and again") << babbling("ERROR", 80);
    }
    void the_next_command_goes_out_soon_after_the_owed_answer()
    {
        QFETCH(Reply, late);
        const QByteArray save = "AT+CONFSAVE";
        const QByteArray next = "AT+USBID?";
        constexpr double timeout = 3.0;
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(save, late.after_release("late"));
        auto worker = rig.connected(board);
        const CommandFuture gave_up = worker->submit(save, timeout);
        worker->submit(next, 2.0);
        QVERIFY(settles(gave_up, 8000));
        board.release("late");
        QVERIFY(board.wait_for_command(next, 15000));
        // Measured on the worker's own transcript: sent before the owed command's time-out would
        // have run out once more (at twice `timeout`), with time to spare for a loaded machine
        // between the time-out and the release.
        const double held = sent_at(*worker, next) - sent_at(*worker, save);
        QVERIFY2(held > timeout && held < 2 * timeout - 0.5, qPrintable(QString::number(held)));
        QCOMPARE(gave_up.late_final(), std::optional<QString>(QStringLiteral("OK")));
        QVERIFY(!board.commands().contains("AT+BTDEVNAME?"));
    }

    // The owed answer lands just after the wait for it ran out, and is found only by the drain
    // before the next command: it counts as heard. Its command is told of it, and nothing else
    // goes out before the next command, which takes its own answer.
    void an_owed_answer_drained_before_the_next_command_counts_as_heard()
    {
        auto written = std::make_shared<LandsAtTheDrain::Written>();
        BoardRig rig;
        auto worker = rig.adopt(BoardWorker::start([&] {
            return std::make_unique<LandsAtTheDrain>("OK\r\n", "+USBID: 1915,530A\r\nOK\r\n", written);
        }));
        QVERIFY(settles(worker->ready()));
        const CommandFuture gave_up = worker->submit("AT+CONFSAVE", 0.1);
        const CommandFuture next = worker->submit("AT+USBID?", 2.0);
        QVERIFY(settles(next));
        QCOMPARE(response_text(next), QString("+USBID: 1915,530A / OK"));
        QCOMPARE(gave_up.late_final(), std::optional<QString>(QStringLiteral("OK")));
        std::lock_guard lock(written->guard);
        QCOMPARE(written->bytes, QByteArray("ATE0\rAT+CONFSAVE\rAT+USBID?\r"));
    }

    // Two commands in a row gave up before either answer came (the second had waited as long as
    // it may for the first): the third waits for both answers.
    void two_answers_owed_are_both_waited_for()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        const QByteArray rename = "AT+BTDEVNAME=\"Desk\"";
        // Asked at 0, given up at 0.5; the rename, sent once the wait for that answer ran out,
        // given up 3 s later. Both answers are held until the third command is with the worker,
        // however slowly a loaded machine gets there; the second comes longer after the first
        // than the quiet time, well within the rename's own time-out.
        board.once("AT+BTDEVNAME?", Reply::ok({"+BTDEVNAME: \"Old\""}).after_release("late"));
        board.once(rename, Reply::ok().late(400));
        board.once("AT+BTDEVNAME?", Reply::ok({"+BTDEVNAME: \"Desk\""}));
        auto worker = rig.connected(board);
        const CommandFuture first = worker->submit("AT+BTDEVNAME?", 0.5);
        const CommandFuture second = worker->submit(rename, 3.0);
        QVERIFY(settles(second, 10000));
        QCOMPARE(error_kind(first), int(Kind::CommandTimeout));
        QCOMPARE(error_kind(second), int(Kind::CommandTimeout));
        const CommandFuture third = worker->submit("AT+BTDEVNAME?", 2.0);
        board.release("late");
        QVERIFY(settles(third));
        QCOMPARE(response_text(third), QString("+BTDEVNAME: \"Desk\" / OK"));
    }

    // Nothing comes back at all: each command waits for the one before it, and still counts as
    // unanswered, so a silent board's run grows as before.
    void a_held_command_that_gets_nothing_still_counts_as_unanswered()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        std::atomic<double> now{100.0};
        auto worker = rig.connected(board, {}, [&] { return now.load(); });
        board.set_mute(true);
        QVERIFY(settles(worker->submit("AT+A?", 0.5)));
        now = 101.0;
        const CommandFuture held = worker->submit("AT+B?", 0.5);
        QVERIFY(settles(held));
        QCOMPARE(held.error().value().message, QString("No response to AT+B? in 0.5s."));
        QCOMPARE(worker->silence().value(), (Silence{100.0, 2, 101.0}));
        // Its own time-out and the wait for the first one's answer.
        QVERIFY2(sent_at(*worker, "AT+B?") - sent_at(*worker, "AT+A?") >= 0.95,
                 qPrintable(QString::number(sent_at(*worker, "AT+B?") - sent_at(*worker, "AT+A?"))));
    }

    // The board goes away while a command waits for the answers earlier ones still owe: its
    // failure says it was never written and names each of those commands, oldest first, with
    // the final line its answer had before the port failed, if any; so does the failure of a
    // command queued behind it, and of one submitted once the worker is dead.
    void a_command_cut_off_while_held_back_names_the_owed_answers_data()
    {
        QTest::addColumn<QByteArray>("first");  // gives up after GIVE_UP
        QTest::addColumn<Reply>("first_reply");
        QTest::addColumn<QByteArray>("second");  // when set, sent next and gives up after GIVE_UP
        QTest::addColumn<Reply>("second_reply");
        QTest::addColumn<QStringList>("held");
        const QByteArray reset = "AT+CONFDEF";
        // The first reply is held until the command cut off waits for it; a hang-up after an
        // answer waits until the worker has read it.
        QTest::newRow("the late OK, then a hang-up")
            << reset << Reply::ok().then_hang_up(READ_MS) << QByteArray() << Reply()
            << QStringList{"AT+CONFDEF / OK"};
        QTest::newRow("a hang-up before the late answer")
            << reset << Reply::hang_up() << QByteArray() << Reply() << QStringList{"AT+CONFDEF / none"};
        // A final line after the one owed is nobody's answer and changes nothing.
        QTest::newRow("the late OK and a line more, then a hang-up")
            << reset << Reply::ok().then(Reply::error()).then_hang_up(READ_MS) << QByteArray() << Reply()
            << QStringList{"AT+CONFDEF / OK"};
        QTest::newRow("a late refusal, then a hang-up")
            << reset << Reply::cme("13").then_hang_up(READ_MS) << QByteArray() << Reply()
            << QStringList{"AT+CONFDEF / +CME ERROR: 13"};
        // The query's answer comes while the third command waits, after the second gave up too;
        // the board goes before it answers the second.
        QTest::newRow("two owed, the second cut off")
            << QByteArray("AT+BTDEVNAME?") << Reply::ok({"+BTDEVNAME: \"Desk\""}).then_hang_up(READ_MS) << reset
            << Reply::silent() << QStringList{"AT+BTDEVNAME? / OK", "AT+CONFDEF / none"};
    }
    void a_command_cut_off_while_held_back_names_the_owed_answers()
    {
        QFETCH(QByteArray, first);
        QFETCH(Reply, first_reply);
        QFETCH(QByteArray, second);
        QFETCH(Reply, second_reply);
        QFETCH(QStringList, held);
        const QByteArray reset = "AT+CONFDEF";  // the command cut off
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once(first, first_reply.after_release("late"));
        if (!second.isEmpty())
            board.once(second, second_reply);
        auto hooks = std::make_shared<HookedPort::Hooks>();
        auto worker = rig.adopt(BoardWorker::start(hooked_opener(board.device(), hooks)));
        QVERIFY(settles(worker->ready()));
        const CommandFuture gave_up = worker->submit(first, GIVE_UP);
        const CommandFuture also = second.isEmpty() ? gave_up : worker->submit(second, GIVE_UP);
        QVERIFY(settles(also, 20000));
        QCOMPARE(error_kind(gave_up), int(Kind::CommandTimeout));
        QCOMPARE(error_kind(also), int(Kind::CommandTimeout));
        // The board goes while the command cut off is held back: its write waits until then,
        // however long after the late answer a loaded machine lets the board hang up.
        hooks->hold_writes();
        const CommandFuture cut = worker->submit(reset, 2.0);
        const CommandFuture queued = worker->submit("AT+BTDEVNAME?", 2.0);
        board.release("late");
        QVERIFY(wait_until([&] { return board.hung_up(); }, 2 * READ_MS));
        hooks->release_writes();
        QVERIFY(settles(cut));
        QVERIFY(settles(queued));
        QCOMPARE(worker->state(), WorkerState::Dead);
        for (const CommandFuture& f : {cut, queued, worker->submit("AT+CGMR")}) {
            const CommandError error = f.error().value_or(CommandError{});
            QCOMPARE(int(error.kind), int(Kind::BoardDisconnected));
            QVERIFY(!error.reached_wire);
            QStringList named;
            for (const OwedAnswer& owed : error.owed_before)
                named << owed.command + " / " + owed.final.value_or("none");
            QCOMPARE(named, held);
        }
        // The first command is told what its answer ended with, if anything came of it.
        QCOMPARE(gave_up.late_final().value_or("none"), held.first().section(" / ", 1));
        QCOMPARE(board.commands().count(reset), 1);  // the held one never went out
    }

    // Once a command is answered in its own right, what came late before it, or was still owed
    // then, is no longer told: a command cut off later is told only of the restart owed after it.
    void an_answer_of_its_own_ends_what_is_told_data()
    {
        QTest::addColumn<Reply>("late");  // to a save that gives up after 0.5 s
        QTest::newRow("the save's late answer came") << Reply::ok().late(750);
        QTest::newRow("the save still owed") << Reply::silent();
    }
    void an_answer_of_its_own_ends_what_is_told()
    {
        QFETCH(Reply, late);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once("AT+CONFSAVE", late);
        board.once("AT+BTDEVNAME?", Reply::ok({"+BTDEVNAME: \"Desk\""}));
        board.once("AT+REBOOT", Reply::hang_up().late(800));
        auto worker = rig.connected(board);
        QVERIFY(settles(worker->submit("AT+CONFSAVE", 0.5)));
        const CommandFuture own = worker->submit("AT+BTDEVNAME?", 2.0);
        QVERIFY(settles(own));
        QCOMPARE(response_text(own), QString("+BTDEVNAME: \"Desk\" / OK"));
        QVERIFY(settles(worker->submit("AT+REBOOT", 0.5)));
        const CommandFuture cut = worker->submit("AT+BTDEVNAME?", 2.0);
        QVERIFY(settles(cut));
        const CommandError error = cut.error().value_or(CommandError{});
        QCOMPARE(int(error.kind), int(Kind::BoardDisconnected));
        QCOMPARE(error.owed_before.size(), size_t(1));
        QCOMPARE(error.owed_before[0].command, QString("AT+REBOOT"));
        QCOMPARE(error.owed_before[0].final, std::optional<QString>());
    }

    // A close while the next command waits for a late answer ends the wait at once; the command
    // is not sent to the busy board.
    void a_close_ends_the_wait_at_once()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.once("AT+SLOW", Reply::silent());
        auto worker = rig.connected(board);
        const CommandFuture slow = worker->submit("AT+SLOW", 2.0);
        // Queued behind it, so that its wait begins the moment the first command gives up.
        const CommandFuture held = worker->submit("AT+NEXT");
        QVERIFY(settles(slow, 4000));
        QElapsedTimer took;
        took.start();
        QVERIFY(worker->close(2.0));
        QVERIFY2(took.elapsed() < 1500, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(error_kind(held), int(Kind::CommandCancelled));
        QVERIFY(!board.commands().contains("AT+NEXT"));
    }

    // A new connection to a board that an ended program left busy: the board answers that
    // program's command first and "ATE0" `gap_ms` later. "ATE0" takes its own answer, and the
    // firmware query after it gets its own.
    void a_new_connection_takes_its_own_answer_data()
    {
        QTest::addColumn<Reply>("before");  // what comes before the answer to "ATE0"
        QTest::addColumn<int>("gap_ms");
        QTest::addColumn<Reply>("after");   // what follows it
        QTest::addColumn<QStringList>("records");
        const QString scan_line = QString::fromLatin1(SCAN_LINE);
        QTest::newRow("a rename's OK, 2 ms apart")
            << Reply::ok() << 2 << Reply() << QStringList{"drop OK\r\n", "rx OK"};
        QTest::newRow("a status answer, 10 ms apart")
            << Reply::ok({"+BTDEVNAME: \"Third Name\""}) << 10 << Reply()
            << QStringList{"drop +BTDEVNAME: \"Third Name\"\r\nOK\r\n", "rx OK"};
        QTest::newRow("a scan's answer, 5 ms apart")
            << Reply::ok({SCAN_LINE}) << 5 << Reply() << QStringList{"drop " + scan_line + "\r\nOK\r\n", "rx OK"};
        QTest::newRow("a scan's answer, then the closing program's ATE1, then the echo")
            << Reply::ok({SCAN_LINE}).then(Reply::ok().late(3)).then(Reply::raw("ATE0\r\n").late(3)) << 3 << Reply()
            << QStringList{"drop " + scan_line + "\r\nOK\r\n", "drop OK\r\n", "rx ATE0", "rx OK"};
        QTest::newRow("a rename's OK, back to back") << Reply::ok() << 0 << Reply()
                                                     << QStringList{"drop OK\r\n", "rx OK"};
        QTest::newRow("nothing before, a line that ends no answer after")
            << Reply() << 0 << Reply::raw("+BOOT: ready\r\n").late(5)
            << QStringList{"rx OK", "drop +BOOT: ready\r\n"};
    }
    void a_new_connection_takes_its_own_answer()
    {
        QFETCH(Reply, before);
        QFETCH(int, gap_ms);
        QFETCH(Reply, after);
        QFETCH(QStringList, records);
        BoardRig rig;
        FakeBoard& board = rig.board();
        // The program before turned the echo off.
        board.set_echo(false);
        board.once("ATE0", before.then(Reply::ok().late(gap_ms)).then(after));
        auto worker = rig.open(board);
        const CommandFuture version = worker->submit("AT+CGMR", 3.0);
        QVERIFY(settles(version));
        QCOMPARE(worker->state(), WorkerState::Connected);
        QCOMPARE(response_text(worker->ready()), QString("/ OK"));
        QCOMPARE(response_text(version), QString("+CGMR: \"1.3.0\" / OK"));
        const QStringList expected =
            QStringList{"tx ATE0"} + records + QStringList{"tx AT+CGMR", "rx +CGMR: \"1.3.0\"", "rx OK"};
        QCOMPARE(traffic(*worker), expected);
    }

    // An owed scan answer and the answer to the command now waiting come in one read: from a
    // program that ended during the scan, or after this program gave the scan up, in the answer
    // to the question the worker asks before the next command once the wait for the scan ran
    // out. The scan's answer is set aside, the answer that followed it in that read is taken,
    // and the explore after the question gets its own answer.
    void an_owed_answer_and_the_own_one_in_one_read_data()
    {
        QTest::addColumn<QByteArray>("command");  // the one the reply answers after the scan
        QTest::addColumn<Reply>("reply");         // to `command`, the scan's answer first
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("records");  // from the command on
        const QByteArray scan = SCAN_LINE + "\r\nOK\r\n";
        const QString dropped = "drop " + QString::fromLatin1(scan);
        const QByteArray asked = "AT+BTDEVNAME?";
        const QByteArray named = "+BTDEVNAME: \"Desk\"";
        const QStringList asked_records{"tx " + asked, dropped, "rx " + named, "rx OK", "tx " + EXPLORE_X,
                                        "rx +PBSNKEXPLORE: 0,NAME,XSub", "rx OK"};
        QTest::newRow("the question's answer in the same write")
            << asked << Reply::raw(scan + named + "\r\nOK\r\n") << QString("+PBSNKEXPLORE: 0,NAME,XSub / OK")
            << asked_records;
        QTest::newRow("the question's answer begun in the same write, ended later")
            << asked << Reply::raw(scan + "+BTDEVNAME: \"De").then(Reply::raw("sk\"\r\nOK\r\n").late(50))
            << QString("+PBSNKEXPLORE: 0,NAME,XSub / OK") << asked_records;
        QTest::newRow("a new connection's OK in the same write")
            << QByteArray("ATE0") << Reply::raw(scan + "OK\r\n") << QString("/ OK")
            << QStringList{"tx ATE0", dropped, "rx OK"};
    }
    void an_owed_answer_and_the_own_one_in_one_read()
    {
        QFETCH(QByteArray, command);
        QFETCH(Reply, reply);
        QFETCH(QString, answer);
        QFETCH(QStringList, records);
        BoardRig rig;
        FakeBoard& board = rig.board();
        // Off since this or an earlier program's "ATE0".
        board.set_echo(false);
        board.once(command, reply);
        std::shared_ptr<BoardWorker> worker;
        CommandFuture f;
        if (command == "ATE0") {
            worker = rig.open(board);
            f = worker->ready();
        } else {
            // Its answer is in the reply to the question after it.
            board.once(SCAN, Reply::silent());
            board.once(EXPLORE_X, Reply::ok({"+PBSNKEXPLORE: 0,NAME,XSub"}));
            worker = rig.connected(board);
            QVERIFY(settles(worker->submit(SCAN, 0.3)));
            f = worker->submit(EXPLORE_X, 2.0);
        }
        QVERIFY(settles(f));
        QCOMPARE(response_text(f), answer);
        const QStringList all = traffic(*worker);
        QCOMPARE(all.mid(all.indexOf("tx " + command)), records);
    }

    // The rest of a passphrase answer that came too late is dropped hidden, like the rest of
    // any cut passphrase answer.
    void a_late_passphrase_answer_is_dropped_hidden()
    {
        std::mutex guard;
        QStringList logged;
        BoardRig rig;
        FakeBoard& board = rig.board();
        const QByteArray query = "AT+PBSRCCONF=0,\"CODE\"";
        board.once(query,
                   Reply::raw("+PBSRCCONF: 0,\"CODE\",\"river").then(Reply::raw("stone42\"\r\nOK\r\n").late(600)));
        auto worker = rig.connected(board, [&](const QString& direction, const QString& text) {
            std::lock_guard lock(guard);
            logged << direction + " " + text;
        });
        QVERIFY(settles(worker->submit(query, 0.3)));
        const CommandFuture next = worker->submit("AT+BTDEVNAME?");
        QVERIFY(settles(next));
        QCOMPARE(response_text(next), QString("+BTDEVNAME: \"ZB310\" / OK"));
        QVERIFY(worker->close());
        const QStringList records = traffic(*worker);
        QVERIFY2(records.filter("stone").isEmpty(), qPrintable(records.join('\n')));
        QCOMPARE(records.filter(QRegularExpression("^drop ")).size(), 1);
        std::lock_guard lock(guard);
        QCOMPARE(logged, records);
    }
};

QTEST_GUILESS_MAIN(TestWorkerLate)
#include "tst_worker_late.moc"
