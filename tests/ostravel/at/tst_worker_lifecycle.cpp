// A worker's life against a fake board on a pseudo-terminal: opening, connecting, serving, the
// port failing, and what a finished worker does with new commands.

#include "ostravel/at/worker.h"
#include "support/board_rig.h"
#include "support/hooked_port.h"
#include "support/pty.h"
#include "support/waiting.h"
#include "support/worker_probe.h"

#include <QtTest>

using namespace ostravel::at;
using namespace ostravel::test;

namespace {

using Kind = CommandError::Kind;

}  // namespace

// Every test but the first builds its own BoardRig, so no board, worker or transcript carries over
// to the next. A future's result is read only after settles() has seen it finish, except where a
// test demands that it be done at once.
class TestWorkerLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void opening_a_missing_device_reports_the_system_words()
    {
        // QFAIL records the failure and leaves the slot, so an open that wrongly succeeds cannot
        // pass by skipping the catch block.
        try {
            BoardWorker::open(missing_device());
            QFAIL("opened");
        } catch (const PortOpenError& e) {
            // The text is decoded from the local 8-bit encoding, and only checked for not being
            // empty, since the system's wording varies with platform and locale.
            QVERIFY(!QString::fromLocal8Bit(e.what()).isEmpty());
            QVERIFY(!e.permission_denied());
        }
    }

    void port_held_by_another_worker_is_told_apart()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        // The first worker must be connected and kept alive here, as it is its hold on the device
        // that the second open has to run into.
        auto first = rig.connected(board);
        QCOMPARE(first->state(), WorkerState::Connected);
        try {
            rig.adopt(BoardWorker::open(board.device()));
            QFAIL("opened twice");
        } catch (const PortOpenError& e) {
            // A missing device gives false here and a held one true, which is how a caller can
            // tell the two failures apart.
            QVERIFY(e.permission_denied());
            QVERIFY(!QString::fromLocal8Bit(e.what()).isEmpty());
        }
        // The refused second open must leave the first worker's port usable, so one more command
        // has to go through it.
        QVERIFY(settles(first->submit("AT")));
    }

    void answer_ending_in_a_lone_CR_completes_within_one_read_slice()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        // Both lines end in CR alone. The worker must split them into "+Q: 1" and the final "OK"
        // without needing an LF.
        board.on("AT+Q", Reply::raw("+Q: 1\rOK\r"));
        // The hooks are shared between the test and the port the opener makes, so the test can
        // look at the port's last read after the command is done.
        auto hooks = std::make_shared<HookedPort::Hooks>();
        auto worker = rig.adopt(BoardWorker::start(hooked_opener(board.device(), hooks)));
        QVERIFY(settles(worker->ready()));
        const CommandFuture f = worker->submit("AT+Q", 5.0);
        QVERIFY(settles(f));
        QCOMPARE(f.value().value(), (Response{{"+Q: 1"}, "OK"}));
        // Counted in the worker's own read slices, whatever the machine's speed: the read that
        // brought the final CR was the last, with no slice spent waiting for an LF after it.
        QVERIFY2(hooks->last_read().endsWith("OK\r"), qPrintable(QString::fromLatin1(hooks->last_read().toPercentEncoding())));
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
        // The scripted line is the whole answer to ATE0. Even an error as the final line counts as
        // a sign of life, so all three rows must reach Connected.
        board.on("ATE0", Reply::lines({answer}));
        auto worker = rig.open(board);
        QVERIFY(settles(worker->ready()));
        QCOMPARE(worker->state(), WorkerState::Connected);
        QCOMPARE(worker->ready().value().value().final, QString::fromUtf8(answer));
        QVERIFY(worker->ready().value().value().lines.isEmpty());  // the echo is not an answer line
        // The board still echoes while it receives ATE0, so the transcript shows the command
        // twice, as tx and as rx, before the answer.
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
        // Submitted while ATE0 is still unanswered, so it waits its turn and is served after the
        // connect command has timed out.
        const CommandFuture queued = worker->submit("AT+CGMR", 3.0);
        QCOMPARE(worker->state(), WorkerState::Connecting);
        QVERIFY(!worker->submit_if_idle("AT"));
        // The 4000 ms leave room for the connect command's 2 s to run out on a slow machine.
        QVERIFY(settles(worker->ready(), 4000));
        QCOMPARE(worker->state(), WorkerState::Unresponsive);
        QCOMPARE(worker->ready().error().value().message, QString("No response to ATE0 in 2.0s."));
        // The one unanswered command is ATE0 itself. The queued command's answer then ends the
        // run, so silence() is empty further down.
        QCOMPARE(worker->silence().value().unanswered, 1);
        QVERIFY(settles(queued));
        QVERIFY(!worker->silence());
        QCOMPARE(queued.value().value().lines, QStringList{"+CGMR: \"1.3.0\""});
        QVERIFY(!worker->submit_if_idle("AT"));
        QVERIFY(!worker->death_reason());
        QVERIFY(worker->close());
        QCOMPARE(*worker->death_reason(), DeathReason::Closed);
        // ATE0 was never answered, so closing must not send the ATE1 that would turn the echo back
        // on.
        QVERIFY(!board.commands().contains("ATE1"));
    }

    void unplug_mid_read_fails_that_command_and_everything_queued()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        // The board hangs up only once the worker has read what it said.
        board.on("AT+GO", Reply::raw("+GO: 1\r\n+GO: pa").then_hang_up(2000));
        auto worker = rig.connected(board);
        const CommandFuture reading = worker->submit("AT+GO", 5.0);
        const CommandFuture queued[] = {worker->submit("AT+A"), worker->submit("AT+B")};
        QVERIFY(settles(reading));
        // Taken before any other check, so that their time does not count. Settling within 0.2 s
        // of the hang-up shows that the failure came from the port and not from the command's own
        // 5 s time-out.
        const double seen = monotonic_seconds();
        QVERIFY(board.hung_up_at());
        QVERIFY2(seen - *board.hung_up_at() < 0.2, qPrintable(QString::number(seen - *board.hung_up_at())));
        QCOMPARE(error_kind(reading), int(Kind::BoardDisconnected));
        // This command had been sent when the port failed, so the board may have acted on it. The
        // two queued ones below were never written and must say so.
        QVERIFY(reading.error().value().reached_wire);
        QVERIFY(!reading.error().value().message.isEmpty());
        for (const CommandFuture& f : queued) {
            QVERIFY(settles(f));
            QCOMPARE(error_kind(f), int(Kind::BoardDisconnected));
            QCOMPARE(f.error().value().message, QString("The board disconnected."));
            QVERIFY(!f.error().value().reached_wire);
        }
        QVERIFY(worker->close());
        // Closing after the port has failed still succeeds, but it does not replace the first
        // reason with Closed.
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
        auto worker = rig.adopt(BoardWorker::start(hooked_opener(board.device(), hooks)));
        QVERIFY(settles(worker->ready()));
        // Set only after ready() has settled, because failing writes from the start would already
        // stop ATE0.
        hooks->fail_writes = true;
        const CommandFuture f = worker->submit("AT+W");
        QVERIFY(settles(f));
        QCOMPARE(error_kind(f), int(Kind::BoardDisconnected));
        QVERIFY(!f.error().value().reached_wire);
        QCOMPARE(f.error().value().message, QString("Input/output error"));
        // The transcript shows the command as tx even though its write failed, so reached_wire,
        // not a tx record, tells whether it went out.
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
        // The hang-up makes AT+BYE fail, and settles() accepts that, as it waits for an end and
        // not for success. The worker is then already finished when close() is called.
        if (unplugged)
            QVERIFY(settles(worker->submit("AT+BYE")));
        QVERIFY(worker->close());
        const CommandFuture f = worker->submit("AT");
        // There is no wait here on purpose: the future must be done when submit() returns, with
        // the kind and message that fit how the worker ended.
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
        // Both commands stay unanswered until the test has looked, however slowly it runs.
        board.once("AT+P", Reply::silent());
        board.on("AT+SLOW", Reply::silent());
        auto worker = rig.connected(board);
        QCOMPARE(worker->state(), WorkerState::Connected);
        std::optional<CommandFuture> poll = worker->submit_if_idle("AT+P");
        QVERIFY(poll);
        QVERIFY(!worker->submit_if_idle("AT+P"));  // the first poll is still pending
        QVERIFY(board.wait_for_command("AT+P", 2000));
        // Sent by hand, since the board was told to stay silent. An ERROR still completes the poll
        // and leaves the worker fit for further commands.
        board.send(Reply::error());
        QVERIFY(settles(*poll));
        // The future can be done slightly before the worker stops counting the command, so the
        // test waits for zero before it relies on the worker being idle.
        QVERIFY(wait_until([&] { return worker->pending() == 0; }, 2000));
        const CommandFuture slow = worker->submit("AT+SLOW");
        QVERIFY(!worker->submit_if_idle("AT+P"));
        QVERIFY(board.wait_for_command("AT+SLOW", 2000));
        board.send(Reply::ok());
        QVERIFY(settles(slow));
        QVERIFY(wait_until([&] { return worker->pending() == 0; }, 2000));
        const std::optional<CommandFuture> last = worker->submit_if_idle("AT+P");
        QVERIFY(last);
        // Answered before closing: a close mid-read would leave its ERROR to the echo restore.
        QVERIFY(settles(*last));
        QVERIFY(worker->close());
        const std::vector<TranscriptRecord> records = worker->transcript();
        // Records with AT+P in them, sent or echoed, must carry the poll mark, and so must the
        // ERROR that answers each poll. ATE0, AT+SLOW and their OK answers must not.
        for (const TranscriptRecord& r : records)
            QCOMPARE(r.poll, r.text.contains("AT+P") || (r.direction == "rx" && r.text == "ERROR"));
    }
};

QTEST_GUILESS_MAIN(TestWorkerLifecycle)
#include "tst_worker_lifecycle.moc"
