// A worker's life against a fake board on a pseudo-terminal: connecting, closing in every
// situation, the port failing, and the rule that decides whether closing restores the echo.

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

std::shared_ptr<BoardWorker> open_hooked(BoardRig& rig, const FakeBoard& board,
                                         std::shared_ptr<HookedPort::Hooks> hooks)
{
    return rig.adopt(BoardWorker::start(
        [open = BoardWorker::port_opener(board.device()), hooks]() -> std::unique_ptr<SerialIo> {
            return std::make_unique<HookedPort>(open(), hooks);
        }));
}

}  // namespace

class TestWorkerLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void opening_a_missing_device_reports_the_system_words()
    {
        try {
            BoardWorker::open("/dev/ostravel-no-such-port");
            QFAIL("opened");
        } catch (const PortOpenError& e) {
            QVERIFY(!QString::fromLocal8Bit(e.what()).isEmpty());
            QVERIFY(!e.permission_denied());
        }
    }

    void any_final_line_to_ATE0_connects_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("OK") << QByteArray("OK");
        QTest::newRow("ERROR") << QByteArray("ERROR");
        QTest::newRow("CME") << QByteArray("+CME ERROR: 13");
    }
    void any_final_line_to_ATE0_connects()
    {
        QFETCH(QByteArray, answer);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("ATE0", Reply::lines({answer}));
        auto worker = rig.open(board);
        QVERIFY(settles(worker->ready()));
        QCOMPARE(worker->state(), WorkerState::Connected);
        QCOMPARE(worker->ready().value().value().final, QString::fromUtf8(answer));
        QVERIFY(worker->ready().value().value().lines.isEmpty());  // the echo is not an answer line
        QCOMPARE(traffic(*worker), (QStringList{"tx ATE0", "rx ATE0", "rx " + answer}));
        QVERIFY(!worker->death_reason());
        QVERIFY(worker->close());
    }

    // The slow part of this suite: the connect command's own 2 s time-out.
    void board_that_never_answers_ATE0_is_unresponsive_but_still_serves()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("ATE0", Reply::silent());
        // Answered well after the connect command has given up, so that the silence run can be
        // seen before this answer ends it.
        board.on("AT+CGMR", Reply::ok({"+CGMR: \"1.3.0\""}).late(500));
        auto worker = rig.open(board);
        const CommandFuture queued = worker->submit("AT+CGMR", 3.0);
        QCOMPARE(worker->state(), WorkerState::Connecting);
        QVERIFY(!worker->submit_if_idle("AT"));
        QVERIFY(settles(worker->ready(), 4000));
        QCOMPARE(worker->state(), WorkerState::Unresponsive);
        QCOMPARE(worker->ready().error().value().message, QString("No response to ATE0 in 2.0s."));
        QCOMPARE(worker->silence().value().unanswered, 1);
        QVERIFY(settles(queued));
        QVERIFY(!worker->silence());
        QCOMPARE(queued.value().value().lines, QStringList{"+CGMR: \"1.3.0\""});
        QVERIFY(!worker->submit_if_idle("AT"));
        QVERIFY(!worker->death_reason());
        QVERIFY(worker->close());
        QCOMPARE(*worker->death_reason(), DeathReason::Closed);
        QVERIFY(!board.commands().contains("ATE1"));
    }

    void close_before_the_connect_command_sends_nothing()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto hooks = std::make_shared<HookedPort::Hooks>();
        hooks->close_gate();
        auto worker = open_hooked(rig, board, hooks);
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
        board.on("AT+SLOW", Reply::silent());
        auto worker = rig.connected(board);
        const CommandFuture reading = worker->submit("AT+SLOW", 10.0);
        const CommandFuture queued[] = {worker->submit("AT+A"), worker->submit("AT+B"), worker->submit("AT+C")};
        QCOMPARE(worker->pending(), 4);
        QVERIFY(board.wait_for_command("AT+SLOW", 2000));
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

    void unplug_mid_read_fails_that_command_and_everything_queued()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("AT+GO", Reply::raw("+GO: 1\r\n+GO: pa").then_hang_up());
        auto worker = rig.connected(board);
        const CommandFuture reading = worker->submit("AT+GO", 5.0);
        const CommandFuture queued[] = {worker->submit("AT+A"), worker->submit("AT+B")};
        QVERIFY(settles(reading));
        const double seen = monotonic_seconds();
        QVERIFY(board.hung_up_at());
        QVERIFY2(seen - *board.hung_up_at() < 0.2, qPrintable(QString::number(seen - *board.hung_up_at())));
        QCOMPARE(error_kind(reading), int(Kind::BoardDisconnected));
        QVERIFY(reading.error().value().reached_wire);
        QVERIFY(!reading.error().value().message.isEmpty());
        for (const CommandFuture& f : queued) {
            QVERIFY(settles(f));
            QCOMPARE(error_kind(f), int(Kind::BoardDisconnected));
            QCOMPARE(f.error().value().message, QString("The board disconnected."));
            QVERIFY(!f.error().value().reached_wire);
        }
        QVERIFY(worker->close());
        QCOMPARE(*worker->death_reason(), DeathReason::Disconnected);
        QCOMPARE(worker->pending(), 0);
        const QStringList lines = traffic(*worker);
        QVERIFY(!lines.contains("tx ATE1"));
        // What came before the failure is kept as discarded input, not lost.
        QCOMPARE(lines.mid(lines.indexOf("tx AT+GO")), (QStringList{"tx AT+GO", "drop +GO: 1", "drop +GO: pa"}));
    }

    void write_failure_has_not_reached_the_wire()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto hooks = std::make_shared<HookedPort::Hooks>();
        auto worker = open_hooked(rig, board, hooks);
        QVERIFY(settles(worker->ready()));
        hooks->fail_writes = true;
        const CommandFuture f = worker->submit("AT+W");
        QVERIFY(settles(f));
        QCOMPARE(error_kind(f), int(Kind::BoardDisconnected));
        QVERIFY(!f.error().value().reached_wire);
        QCOMPARE(f.error().value().message, QString("Input/output error"));
        QCOMPARE(traffic(*worker).last(), QString("tx AT+W"));
        QVERIFY(worker->close());
        QCOMPARE(*worker->death_reason(), DeathReason::Disconnected);
    }

    void submit_to_a_finished_worker_fails_at_once_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("closed") << false << int(Kind::CommandCancelled) << "The connection was closed.";
        QTest::newRow("port failed") << true << int(Kind::BoardDisconnected) << "The board disconnected.";
    }
    void submit_to_a_finished_worker_fails_at_once()
    {
        QFETCH(bool, unplugged);
        QFETCH(int, kind);
        QFETCH(QString, message);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("AT+BYE", Reply::hang_up());
        auto worker = rig.connected(board);
        if (unplugged)
            QVERIFY(settles(worker->submit("AT+BYE")));
        QVERIFY(worker->close());
        const CommandFuture f = worker->submit("AT");
        QVERIFY(f.done());
        QCOMPARE(error_kind(f), kind);
        QCOMPARE(f.error().value().message, message);
        QVERIFY(!f.error().value().reached_wire);
        QCOMPARE(worker->pending(), 0);
        QVERIFY(!worker->submit_if_idle("AT"));
    }

    void submit_if_idle_only_when_connected_and_idle()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("AT+SLOW", Reply::ok().late(300));
        auto worker = rig.connected(board);
        QCOMPARE(worker->state(), WorkerState::Connected);
        std::optional<CommandFuture> poll = worker->submit_if_idle("AT+P");
        QVERIFY(poll);
        QVERIFY(!worker->submit_if_idle("AT+P"));  // the first poll is still pending
        QVERIFY(settles(*poll));
        QVERIFY(wait_until([&] { return worker->pending() == 0; }, 2000));
        const CommandFuture slow = worker->submit("AT+SLOW");
        QVERIFY(!worker->submit_if_idle("AT+P"));
        QVERIFY(settles(slow));
        QVERIFY(wait_until([&] { return worker->pending() == 0; }, 2000));
        QVERIFY(worker->submit_if_idle("AT+P"));
        QVERIFY(worker->close());
        const std::vector<TranscriptRecord> records = worker->transcript();
        for (const TranscriptRecord& r : records)
            QCOMPARE(r.poll, r.text.contains("AT+P") || (r.direction == "rx" && r.text == "ERROR"));
    }

    void close_with_zero_wait_returns_at_once_and_can_be_repeated()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("AT+SLOW", Reply::silent());
        auto worker = rig.connected(board);
        const CommandFuture f = worker->submit("AT+SLOW", 10.0);
        QVERIFY(board.wait_for_command("AT+SLOW", 2000));
        QVERIFY(!worker->close(0));
        QVERIFY(!worker->death_reason());  // closing, not dead yet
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
            QVERIFY(settles(worker->submit(command, 0.1)));
        }
        QVERIFY(worker->close());
        QCOMPARE(board.commands().contains("ATE1"), restored);
        QCOMPARE(traffic(*worker).contains("tx ATE1"), restored);
    }

    void closing_many_workers_settles_everything_within_the_shutdown_deadline()
    {
        BoardRig rig;
        FakeBoard& mute = rig.board();
        mute.set_mute(true);
        FakeBoard& busy = rig.board();
        busy.on("AT+LONG", Reply::silent());
        FakeBoard& idle1 = rig.board();
        FakeBoard& idle2 = rig.board();
        auto silent_worker = rig.open(mute);
        auto busy_worker = rig.connected(busy);
        auto idle_worker1 = rig.connected(idle1);
        auto idle_worker2 = rig.connected(idle2);
        const CommandFuture long_one = busy_worker->submit("AT+LONG", 10.0);
        const CommandFuture behind = busy_worker->submit("AT");
        const CommandFuture behind_silent = silent_worker->submit("AT");
        QVERIFY(busy.wait_for_command("AT+LONG", 2000));
        QVERIFY(mute.wait_for_command("ATE0", 2000));

        const std::shared_ptr<BoardWorker> all[] = {silent_worker, busy_worker, idle_worker1, idle_worker2};
        QElapsedTimer clock;
        clock.start();
        for (const auto& w : all)
            w->close(0);
        const QDeadlineTimer deadline(int(1000 * (2 * ECHO_RESTORE_TIMEOUT + 0.25)));
        for (const auto& w : all)
            QVERIFY(w->close(deadline.remainingTime() / 1000.0));
        QVERIFY2(clock.elapsed() <= 1250, qPrintable(QString::number(clock.elapsed())));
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
        board.on("AT+SLOW", Reply::silent());
        CommandFuture f;
        {
            auto worker = BoardWorker::open(board.device());
            QVERIFY(settles(worker->ready()));
            f = worker->submit("AT+SLOW", 10.0);
            QVERIFY(board.wait_for_command("AT+SLOW", 2000));
        }
        // The thread ends by itself; its future is settled all the same.
        QVERIFY(settles(f, 3000));
        QCOMPARE(error_kind(f), int(Kind::CommandCancelled));
        QVERIFY(board.wait_for_command("ATE1", 2000));
    }
};

QTEST_GUILESS_MAIN(TestWorkerLifecycle)
#include "tst_worker_lifecycle.moc"
