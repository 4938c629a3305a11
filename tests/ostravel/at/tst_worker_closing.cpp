// Closing a worker against a fake board on a pseudo-terminal: in every situation, from any
// thread, many at once within the shut-down deadline, and the rule that decides whether closing
// restores the board's echo.

#include "ostravel/at/worker.h"
#include "support/board_rig.h"
#include "support/hooked_port.h"
#include "support/waiting.h"
#include "support/worker_probe.h"

#include <QtTest>

using namespace ostravel::at;
using namespace ostravel::test;

namespace {

using Kind = CommandError::Kind;

// Starts "AT+SLOW", which `board` never answers, with a 10 s time-out on `worker` and returns
// its future once the board has it: the worker is then in the middle of a read.
CommandFuture start_slow(FakeBoard& board, BoardWorker& worker)
{
    board.on("AT+SLOW", Reply::silent());
    const CommandFuture reading = worker.submit("AT+SLOW", 10.0);
    board.wait_for_command("AT+SLOW", 2000);
    return reading;
}

}  // namespace

class TestWorkerClosing : public QObject
{
    Q_OBJECT
private slots:
    void close_before_the_connect_command_sends_nothing()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto hooks = std::make_shared<HookedPort::Hooks>();
        hooks->close_gate();
        auto worker = rig.adopt(BoardWorker::start(hooked_opener(board.device(), hooks)));
        QVERIFY(hooks->wait_at_gate(2000));
        const CommandFuture queued = worker->submit("AT");
        QVERIFY(!worker->close(0));
        hooks->open_gate();
        QVERIFY(worker->close(2.0));
        QCOMPARE(error_kind(worker->ready()), int(Kind::CommandCancelled));
        QCOMPARE(worker->ready().error().value().message, QString("The connection was closed."));
        QCOMPARE(error_kind(queued), int(Kind::CommandCancelled));
        QCOMPARE(*worker->death_reason(), DeathReason::Closed);
        QCOMPARE(worker->state(), WorkerState::Dead);
        QCOMPARE(worker->pending(), 0);
        QVERIFY(traffic(*worker).isEmpty());
        QVERIFY(board.received_bytes().isEmpty());
    }

    void close_mid_read_cancels_everything_and_restores_the_echo()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto worker = rig.connected(board);
        const CommandFuture reading = start_slow(board, *worker);
        const CommandFuture queued[] = {worker->submit("AT+A"), worker->submit("AT+B"), worker->submit("AT+C")};
        QCOMPARE(worker->pending(), 4);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(worker->close(2.0));
        QVERIFY2(clock.elapsed() < 1250, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(error_kind(reading), int(Kind::CommandCancelled));
        for (const CommandFuture& f : queued) {
            QCOMPARE(error_kind(f), int(Kind::CommandCancelled));
            QCOMPARE(f.error().value().message, QString("The connection was closed."));
        }
        QCOMPARE(worker->pending(), 0);
        QVERIFY(!worker->silence());  // a cancelled read is not silence
        QCOMPARE(board.commands(), (QByteArrayList{"ATE0", "AT+SLOW", "ATE1"}));
        QCOMPARE(*worker->death_reason(), DeathReason::Closed);
    }

    void close_with_zero_wait_returns_at_once_and_can_be_repeated()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto hooks = std::make_shared<HookedPort::Hooks>();
        auto worker = rig.adopt(BoardWorker::start(hooked_opener(board.device(), hooks)));
        QVERIFY(settles(worker->ready()));
        const CommandFuture f = start_slow(board, *worker);
        // Closing writes "ATE1": held there, the worker cannot have ended yet however fast it is.
        hooks->hold_writes();
        QVERIFY(!worker->close(0));
        QVERIFY(!worker->death_reason());  // closing, not dead yet
        hooks->release_writes();
        QVERIFY(wait_until([&] { return worker->close(0); }, 2000));
        QVERIFY(worker->close(0));
        QVERIFY(f.done());
    }

    void close_from_the_worker_thread_does_not_wait_for_itself()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        std::shared_ptr<BoardWorker> worker;
        std::atomic<int> answer{-1};
        std::mutex guard;
        auto log = [&](const QString& direction, const QString& text) {
            if (direction == "tx" && text == "AT+END") {
                std::lock_guard lock(guard);
                answer = worker->close(5.0) ? 1 : 0;
            }
        };
        {
            std::lock_guard lock(guard);
            worker = rig.open(board, log);
        }
        const CommandFuture f = worker->submit("AT+END");
        QVERIFY(settles(f));
        QCOMPARE(answer.load(), 0);
        QCOMPARE(error_kind(f), int(Kind::CommandCancelled));  // closing abandons its read
        QVERIFY(worker->close());
    }

    // Closing turns the echo back on only after a clean "OK" to ATE0, with no echo-resetting
    // command since, and with fewer than two unanswered commands in a row.
    void echo_restore_rule_data()
    {
        QTest::addColumn<QByteArray>("ate0");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<bool>("restored");
        QTest::newRow("plain") << QByteArray("OK") << QByteArrayList{} << true;
        QTest::newRow("ATE0 refused") << QByteArray("ERROR") << QByteArrayList{} << false;
        QTest::newRow("one unanswered") << QByteArray("OK") << QByteArrayList{"AT+MUTE"} << true;
        QTest::newRow("two unanswered") << QByteArray("OK") << QByteArrayList{"AT+MUTE", "AT+MUTE"} << false;
        QTest::newRow("two unanswered then an answer")
            << QByteArray("OK") << QByteArrayList{"AT+MUTE", "AT+MUTE", "AT"} << true;
        QTest::newRow("restart accepted") << QByteArray("OK") << QByteArrayList{"AT+REBOOT"} << false;
        QTest::newRow("factory reset accepted") << QByteArray("OK") << QByteArrayList{"AT+CONFDEF"} << false;
        QTest::newRow("restart refused") << QByteArray("OK") << QByteArrayList{"AT+NOREBOOT"} << true;
        QTest::newRow("restart then an answered command")
            << QByteArray("OK") << QByteArrayList{"AT+REBOOT", "AT"} << true;
        QTest::newRow("restart unanswered keeps the reset")
            << QByteArray("OK") << QByteArrayList{"AT+REBOOT", "AT+MUTE"} << false;
    }
    void echo_restore_rule()
    {
        QFETCH(QByteArray, ate0);
        QFETCH(QByteArrayList, commands);
        QFETCH(bool, restored);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("ATE0", Reply::lines({ate0}));
        board.on("AT+MUTE", Reply::silent());
        board.on("AT+REBOOT", Reply::ok());
        board.on("AT+CONFDEF", Reply::ok());
        board.on("AT+NOREBOOT", Reply::error());
        auto worker = rig.connected(board);
        for (QByteArray command : commands) {
            // A refused restart: the same text the worker checks, answered ERROR.
            if (command == "AT+NOREBOOT") {
                board.once("AT+REBOOT", Reply::error());
                command = "AT+REBOOT";
            }
            // Only the silent command times out on purpose; a command the board answers gets
            // all the time a loaded machine may need, or it would count as unanswered too.
            const double timeout = command == "AT+MUTE" ? 0.1 : 5.0;
            // An answer after unanswered commands may be a late one: nothing tells "AT"'s own
            // "OK" apart before its time-out is up.
            QVERIFY(settles(worker->submit(command, timeout), 10000));
        }
        QVERIFY(worker->close());
        QCOMPARE(board.commands().contains("ATE1"), restored);
        QCOMPARE(traffic(*worker).contains("tx ATE1"), restored);
    }

    // The board goes away while answering "ATE1": closing ends quietly as closed, and what it
    // said before the failure stays in the traffic as discarded input.
    void port_failure_while_restoring_the_echo_keeps_what_came()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        // The board hangs up only once the worker has read what it said.
        board.on("ATE1", Reply::raw("+BYE: 1\r\n+BYE: pa").then_hang_up(2000));
        auto worker = rig.connected(board);
        QVERIFY(worker->close());
        QCOMPARE(*worker->death_reason(), DeathReason::Closed);
        const QStringList lines = traffic(*worker);
        QCOMPARE(lines.mid(lines.indexOf("tx ATE1")), (QStringList{"tx ATE1", "drop +BYE: 1", "drop +BYE: pa"}));
    }

    void closing_many_workers_settles_everything_within_the_shutdown_deadline()
    {
        BoardRig rig;
        FakeBoard& mute = rig.board();
        mute.set_mute(true);
        FakeBoard& busy = rig.board();
        FakeBoard& idle1 = rig.board();
        FakeBoard& idle2 = rig.board();
        auto busy_worker = rig.connected(busy);
        auto idle_worker1 = rig.connected(idle1);
        auto idle_worker2 = rig.connected(idle2);
        const CommandFuture long_one = start_slow(busy, *busy_worker);
        const CommandFuture behind = busy_worker->submit("AT");
        // The mute board's connect command times out on its own: it is started last, so that
        // none of the set-up above runs on its time.
        auto silent_worker = rig.open(mute);
        const CommandFuture behind_silent = silent_worker->submit("AT");
        QVERIFY(mute.wait_for_command("ATE0", 2000));

        // The deadline is the one shut-down gives every worker: each worker's own join says
        // whether its thread ended within it.
        const std::shared_ptr<BoardWorker> all[] = {silent_worker, busy_worker, idle_worker1, idle_worker2};
        for (const auto& w : all)
            w->close(0);
        const QDeadlineTimer deadline(int(1000 * (2 * ECHO_RESTORE_TIMEOUT + 0.25)));
        for (const auto& w : all)
            QVERIFY(w->close(deadline.remainingTime() / 1000.0));
        for (const CommandFuture& f : {long_one, behind, behind_silent, silent_worker->ready()})
            QCOMPARE(error_kind(f), int(Kind::CommandCancelled));
        QCOMPARE(silent_worker->state(), WorkerState::Dead);
        QVERIFY(!mute.commands().contains("ATE1"));
        QVERIFY(busy.commands().contains("ATE1"));
        QVERIFY(idle1.commands().contains("ATE1"));
    }

    void dropping_a_worker_that_is_still_ending_is_safe()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        CommandFuture f;
        {
            auto worker = BoardWorker::open(board.device());
            QVERIFY(settles(worker->ready()));
            f = start_slow(board, *worker);
        }
        // The thread ends by itself; its future is settled all the same.
        QVERIFY(settles(f, 3000));
        QCOMPARE(error_kind(f), int(Kind::CommandCancelled));
        QVERIFY(board.wait_for_command("ATE1", 2000));
    }
};

QTEST_GUILESS_MAIN(TestWorkerClosing)
#include "tst_worker_closing.moc"
