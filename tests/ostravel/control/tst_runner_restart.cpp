// The wait for a board to restart, measured on a clock the test moves, and what a new
// connection of the board resets.
#include "runner_bench.h"

#include "ostravel/at/command.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

namespace {

// Checks how a runner waits for a board to drop away after it accepted a restart, and what a
// change of connection makes it forget. Time is the bench's now, which the tests move by hand, and
// a pass is what makes the runner look at the clock, the channel and late answers. An accepted
// restart opens a wait of 10 s that ends with a drop, a later success or the deadline. A restart
// that timed out is followed through the future of its command, whose late answer can still change
// the line shown.
OperationPtr restart_op()
{
    Operation op("Restart", {plain_step("restart", "AT+REBOOT")});
    op.expects_restart = true;
    op.done_note = "The board restarts.";
    op.rereads = REREADS_NAME;
    return std::make_shared<const Operation>(op);
}

// The line for the user, which replaces the operation's done note; the log gets a text of its own
// below.
const QString NOT_SEEN = "Restart: done. \u26a0 the board was not seen to restart \u2014 it did not drop out of this "
                         "list within 10 s; the page shows what was read from it after that";
const QString NOT_SEEN_LOG = "SER1 was not seen to restart within 10 s of accepting a command that restarts it: its "
                             "connection never changed. Polling resumes and the board is read again.";

// The restart command answered OK at the bench's current time.
void restarted(RunnerBench& b)
{
    QVERIFY(b.start(restart_op()));
    b.ok_and_pass();
    // The wait counts from the moment the OK is taken in, so whatever a caller then adds to now is
    // the time waited.
    QVERIFY(b.runner.awaiting_restart());
    QCOMPARE(*b.runner.rereads(), REREADS_NAME);
}

}  // namespace

class TestRunnerRestart : public QObject
{
    Q_OBJECT
private slots:
    void the_wait_runs_out_at_its_deadline_data()
    {
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("expired");
        QTest::newRow("just before") << 9.999 << false;
        // The deadline itself counts as expired: at 9.999 s the runner still waits, at 10.0 s it
        // does not.
        QTest::newRow("exactly at the deadline") << 10.0 << true;
        QTest::newRow("later") << 25.0 << true;
    }
    void the_wait_runs_out_at_its_deadline()
    {
        QFETCH(double, after);
        QFETCH(bool, expired);
        RunnerBench b;
        restarted(b);
        b.now += after;
        b.pass();
        // A second pass with the clock unmoved shows that the expiry is logged once and not again
        // on later passes.
        b.pass();
        QCOMPARE(b.runner.awaiting_restart(), !expired);
        QCOMPARE(b.log, expired ? QStringList{NOT_SEEN_LOG} : QStringList{});
        QCOMPARE(b.shown(), expired ? NOT_SEEN : QString("Restart: done. The board restarts."));
        // With no drop seen, rereading only what the operation named is not enough, so the expiry
        // widens it to everything.
        QCOMPARE(*b.runner.rereads(), expired ? REREADS_EVERYTHING : REREADS_NAME);
    }

    void the_wait_expires_only_while_idle()
    {
        RunnerBench b;
        restarted(b);
        // The wait outlives the start of another operation; only that operation's success would
        // end or renew it.
        QVERIFY(b.runner.start(b.board(), operation_of("Name", {plain_step("name", "AT+NAME")})));
        // Well past the 10 s deadline, but with AT+NAME still unanswered.
        b.now += 30;
        b.pass();
        QVERIFY(b.runner.awaiting_restart());  // an operation runs: the deadline waits
        b.channel->answer("ERROR");
        b.pass();  // the failure ends the operation on this pass; the wait is looked at on the next
        QVERIFY(b.runner.awaiting_restart());
        b.pass();
        QVERIFY(!b.runner.awaiting_restart());
        QCOMPARE(b.log, QStringList{NOT_SEEN_LOG});
        QCOMPARE(*b.runner.rereads(), REREADS_EVERYTHING);
        QVERIFY(!b.runner.outcome()->ok);  // the failure stays shown
    }

    // The restart gives up; what the board does after that decides the line kept for it: a late
    // OK is the restart taking effect, a late refusal is a refusal, the board going away without
    // an answer is told as that, and a board that stays silent with its port keeps the failure.
    void a_restart_that_gave_up_is_told_what_came_after_data()
    {
        QTest::addColumn<QString>("late");   // the late final line, or empty for none
        QTest::addColumn<bool>("gone");      // the board's connection goes on the same pass
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("awaiting");
        QTest::addColumn<bool>("retry");
        const QString failed = "\u26a0 Restart failed at restart (AT+REBOOT): the board did not answer \u2014 ";
        const QString done = "Restart: done. The board answered the AT+REBOOT with OK after its time-out, so it took "
                             "it. The board restarts.";
        // The port is still there, so the late OK opens the normal wait for the drop, and the
        // retry is withdrawn because the command did take effect.
        QTest::newRow("a late OK") << "OK" << false << done << true << false;
        // Answer and drop arrive on one pass: the drop is already the restart, so no wait is left
        // open.
        QTest::newRow("a late OK, then gone") << "OK" << true << done << false << false;
        QTest::newRow("a late refusal")
            << "ERROR" << false << "\u26a0 Restart failed at restart (AT+REBOOT): The board rejected the command "
                                   "\u2014 left by restart."
            << false << false;
        // Without an answer the drop proves nothing, so the failure stays, its text is extended,
        // and retry is still offered until the board returns.
        QTest::newRow("gone without an answer")
            << "" << true
            << failed + "then the connection to the board ended, as it does when the board restarts on the "
                        "AT+REBOOT; whether it did shows once the board is back."
            << false << true;
        QTest::newRow("silent, its port kept") << "" << false << failed + "unknown after restart." << false << true;
    }
    void a_restart_that_gave_up_is_told_what_came_after()
    {
        QFETCH(QString, late);
        QFETCH(bool, gone);
        QFETCH(QString, shown);
        QFETCH(bool, awaiting);
        QFETCH(bool, retry);
        RunnerBench b;
        QVERIFY(b.start(restart_op()));
        b.channel->time_out();
        b.pass();
        // Taken while the channel still exists: the late answer is given to this future, and the
        // rows where the board goes clear the channel.
        at::CommandFuture gave_up = b.channel->sent().back().future;
        QVERIFY(b.runner.retry_offered());
        // A pass on which nothing happens. The runner must go on watching the timed-out command
        // after it, not just on the pass that ended the operation.
        b.pass();
        if (!late.isEmpty())
            QVERIFY(gave_up.note_late_final(late));
        // Done before the next pass, so that a late answer and the loss of the connection are seen
        // together.
        if (gone) {
            b.channel = nullptr;
            b.state = "disconnected";
        }
        b.pass();
        QCOMPARE(b.shown(), shown);
        QCOMPARE(b.runner.awaiting_restart(), awaiting);
        QCOMPARE(b.runner.retry_offered(), retry);
        b.pass();
        QCOMPARE(b.shown(), shown);  // told once
        // The rest concerns the board's return, which only makes sense in the rows where it went
        // away.
        if (!gone)
            return;
        // Back again: a board that went away without an answer still offers nothing it cannot do.
        b.reconnect();
        b.pass();
        QVERIFY(!b.runner.retry_offered());
        QVERIFY(!b.runner.awaiting_restart());
    }

    // Once another line replaces the time-out's, or another operation runs, a late answer to
    // the restart that gave up changes nothing the runner says.
    void a_late_answer_after_another_line_changes_nothing_data()
    {
        QTest::addColumn<bool>("another_operation");
        QTest::newRow("a refused request") << false;
        QTest::newRow("an operation that ran") << true;
    }
    void a_late_answer_after_another_line_changes_nothing()
    {
        QFETCH(bool, another_operation);
        RunnerBench b;
        QVERIFY(b.start(restart_op()));
        b.channel->time_out();
        b.pass();
        at::CommandFuture gave_up = b.channel->sent().back().future;
        // Two ways to replace the time-out's line: an operation that completes, or a refusal that
        // never starts one.
        if (another_operation) {
            QVERIFY(b.start(operation_of("Name", {plain_step("name", "AT+NAME")})));
            b.ok_and_pass();
        } else {
            b.runner.refuse("Name", "the name is too long");
        }
        // The line to be preserved. Both later events, the late OK and the drop, would have
        // rewritten the time-out's own line, as the test above shows.
        const QString before = b.shown();
        QVERIFY(gave_up.note_late_final("OK"));
        b.pass();
        b.channel = nullptr;
        b.state = "disconnected";
        b.pass();
        QCOMPARE(b.shown(), before);
        QVERIFY(!b.runner.awaiting_restart());
    }

    // A factory reset gives up, and Restart is asked at once; the board answers the reset late,
    // or never, while Restart's command is held back or out, and goes or the connection closes.
    // Answered OK, Restart's line says the board is restarting on the reset, never that it is
    // unchanged or comes back with its saved settings; refused, the reset restarts nothing, and
    // the line never says the board took it.
    void an_operation_cut_off_by_a_restart_that_gave_up_says_so_data()
    {
        // The late answer belongs to the reset, not to Restart, whose own command gets no answer
        // in any row.
        QTest::addColumn<QString>("late");  // the reset's late final line; empty for none
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("shown");
        const QString restarting = "the board had taken the AT+CONFDEF sent before, which it answered with OK after "
                                   "its time-out, and is restarting on it \u2014 it drops out of this list and comes back "
                                   "with its factory settings.";
        const QString failed = "\u26a0 Restart failed at restart";
        const QString closed = failed + " (AT+REBOOT): the connection was closed \u2014 the connection closed before the "
                                        "board answered the AT+REBOOT, so whether it took it is unknown.";
        const QString held = failed + ": the board disconnected \u2014 left by restart.";
        const QString done = "Restart: done. The board restarts.";
        // Restart's command had not left, so the line must say that nothing was sent this time and
        // put the restart down to the reset.
        QTest::newRow("held back") << "OK" << "held"
                                   << failed + ": the board disconnected \u2014 nothing was sent this time: " + restarting;
        QTest::newRow("on the wire") << "OK" << "wire" << failed + " (AT+REBOOT): the board disconnected \u2014 " + restarting;
        QTest::newRow("closed") << "OK" << "closed" << failed + " (AT+REBOOT): the connection was closed \u2014 " + restarting;
        // With no late OK from the reset, a disconnect while AT+REBOOT is out is taken as that
        // command working, so Restart counts as done.
        QTest::newRow("on the wire, the reset never answered") << "" << "wire" << done;
        QTest::newRow("closed, the reset never answered") << "" << "closed" << closed;
        // Both forms of refusal must act alike. A refused reset gives the same lines as an
        // unanswered one on the wire and when closed, and held back it leaves only the plain
        // disconnect.
        for (const QString refusal : {"ERROR", "+CME ERROR: 13"}) {
            const QByteArray name = refusal.toLatin1();
            QTest::newRow(("held back, the reset refused " + name).constData()) << refusal << "held" << held;
            QTest::newRow(("on the wire, the reset refused " + name).constData()) << refusal << "wire" << done;
            QTest::newRow(("closed, the reset refused " + name).constData()) << refusal << "closed" << closed;
        }
    }
    void an_operation_cut_off_by_a_restart_that_gave_up_says_so()
    {
        QFETCH(QString, late);
        QFETCH(QString, ending);
        QFETCH(QString, shown);
        RunnerBench b;
        QVERIFY(b.start(operation_of("Reset", {plain_step("reset", "AT+CONFDEF")}, [](Operation& op) {
            // The reset restarts the board as well, which is why its late OK can explain a
            // connection lost under the next operation.
            op.expects_restart = true;
            op.done_note = "Reset.";
        })));
        b.channel->time_out();
        b.pass();
        // Fetched before Restart begins, while the last command sent is still the reset's.
        at::CommandFuture reset = b.channel->sent().back().future;
        QVERIFY(b.runner.start(b.board(), restart_op()));
        // No pass comes between this answer and the ending below, so the runner has to connect the
        // two on a single pass.
        if (!late.isEmpty())
            QVERIFY(reset.note_late_final(late));
        if (ending == "held")
            b.channel->disconnect_held({});
        else if (ending == "wire")
            b.channel->disconnect(true);
        else
            b.channel->cancel();
        b.pass();
        QCOMPARE(b.shown(), shown);
        // The bench's board and channel stay in place here, so a Restart that counts as done still
        // waits for the drop, and a failed one does not.
        QCOMPARE(b.runner.awaiting_restart(), b.runner.outcome()->ok);
        // Holds in each row: the line may claim that the board took the reset only if the reset
        // was answered OK.
        QVERIFY(!b.shown().contains("had taken") || late == "OK");
    }

    void a_drop_within_the_wait_is_silent()
    {
        RunnerBench b;
        restarted(b);
        // Inside the 10 s, so the drop is the restart that was expected.
        b.now += 4;
        b.state = "disconnected";
        b.channel = nullptr;
        b.pass();
        QVERIFY(!b.runner.awaiting_restart());
        // Far past the old deadline: had the drop not ended the wait, this pass would log that no
        // restart was seen.
        b.now += 60;
        b.pass();
        QVERIFY(b.log.isEmpty());
        QCOMPARE(b.shown(), QString("Restart: done. The board restarts."));
        b.reconnect();
        b.pass();
        QVERIFY(!b.runner.outcome());  // a success that dropped nothing is cleared
        // Contrast with the expiry, which widens this to everything; a restart that was seen keeps
        // the operation's own choice.
        QCOMPARE(*b.runner.rereads(), REREADS_NAME);
    }

    void a_later_success_ends_or_renews_the_wait_data()
    {
        QTest::addColumn<bool>("expects_restart");
        QTest::newRow("without a restart: ends it") << false;
        QTest::newRow("with a restart: a new deadline") << true;
    }
    void a_later_success_ends_or_renews_the_wait()
    {
        QFETCH(bool, expects_restart);
        RunnerBench b;
        restarted(b);
        // Next succeeds at 6 s, so if it restarts the board too, the new deadline lies at 16 s.
        b.now += 6;
        Operation next("Next", {plain_step("next", "AT+NEXT")});
        next.expects_restart = expects_restart;
        QVERIFY(b.runner.start(b.board(), std::make_shared<const Operation>(next)));
        b.ok_and_pass();
        QCOMPARE(b.runner.awaiting_restart(), expects_restart);
        // A success that restarts nothing ends the wait without a drop seen, and everything is to
        // be read again; one that restarts brings its own reread in place of the name.
        QCOMPARE(*b.runner.rereads(), expects_restart ? Rereads{"configuration"} : REREADS_EVERYTHING);
        // The clock now stands at 15.5 s, so a wait still tied to the 10 s deadline would expire
        // here and write to the log.
        b.now += 9.5;  // past the first deadline, not the second
        b.pass();
        QCOMPARE(b.runner.awaiting_restart(), expects_restart);
        QVERIFY(b.log.isEmpty());
    }

    void the_restart_warning_replaces_a_hook_warning()
    {
        RunnerBench b;
        // The hook throws once the command is answered. The operation still counts as done and
        // only gains a warning.
        QVERIFY(b.start(restart_op(), [] { throw std::runtime_error("lost"); }));
        b.ok_and_pass();
        QVERIFY(b.runner.outcome()->warning);
        b.now += 10;
        b.pass();
        // An exact comparison, so nothing of the hook's warning may remain beside the new one.
        QCOMPARE(b.shown(), NOT_SEEN);
    }

    void a_new_connection_during_an_operation()
    {
        RunnerBench b;
        Step scan = plain_step("scan", "AT+SCAN");
        scan.absorb = [](const at::Response&, OpState& s) -> std::optional<QString> {
            // A scan result is stored first so that there is something for the lost connection to
            // empty later.
            s.set("found", std::vector<Broadcast>{Broadcast("Hall A", "A2B")});
            return std::nullopt;
        };
        QVERIFY(b.start(operation_of("Scan", {scan})));
        b.ok_and_pass();
        QCOMPARE(b.runner.scans(), 1);
        QVERIFY(b.start(three_steps("Set up")));
        b.ok_and_pass();
        // The board is unplugged with the second command on the wire.
        b.channel->disconnect(true);
        b.state = "disconnected";
        b.channel = nullptr;
        b.pass();
        QCOMPARE(b.shown(), QString("\u26a0 Set up failed at two (AT+TWO): the board disconnected \u2014 unknown after two."));
        // While the board is away, the retry and the unsaved mark stay, but the scan result is
        // already gone.
        QVERIFY(b.runner.retry_offered());
        QVERIFY(b.runner.unsaved());
        QVERIFY(b.runner.found().empty());
        b.reconnect();
        b.pass();
        // The return rewrites the failure: the board may have restarted in between, so the old
        // text about the state after two no longer holds.
        QCOMPARE(b.shown(), "\u26a0 Set up failed at two (AT+TWO): the connection to the board dropped while this ran "
                            "and has since come back \u2014 an unplug, a restart, or a port this application closed and "
                            "reopened; which one is not known \u2014 this step and the ones after it may not have taken "
                            "effect \u2014 check what the page now shows before relying on them.");
        // The dropped flag goes with the rewriting, which is what keeps the next pass from doing
        // it again.
        QVERIFY(!b.runner.outcome()->retry_offered && !b.runner.outcome()->dropped);
        QVERIFY(!b.runner.retry_offered());
        QVERIFY(!b.runner.unsaved());
        QCOMPARE(b.runner.scans(), 1);  // never reset
        b.pass();
        QVERIFY(b.runner.outcome()->message.startsWith("the connection to the board dropped"));  // once only
    }

    void an_operation_runs_on_across_a_new_channel()
    {
        RunnerBench b;
        QVERIFY(b.start(three_steps()));
        // Kept here because reconnect gives the bench another channel, while the command is still
        // out on this one.
        const auto old_channel = b.channel;
        b.reconnect();  // the old channel has not failed its command yet
        b.pass();
        // The operation hangs on the command it sent, not on the board's current channel, so a new
        // channel alone does not end it.
        QVERIFY(b.runner.busy());
        old_channel->cancel();
        b.pass();
        QCOMPARE(b.shown(), QString("\u26a0 Set up failed at one (AT+ONE): the connection was closed \u2014 unknown after one."));
        QVERIFY(b.runner.outcome()->dropped);
    }

    void a_drop_before_the_first_command_left_is_forgotten()
    {
        RunnerBench b;
        QVERIFY(b.start(three_steps()));
        // False means that the command had not left. Nothing can have changed on the board, so the
        // failure is not marked as dropped and the return clears it instead of rewriting it.
        b.channel->disconnect(false);
        b.pass();
        QVERIFY(!b.runner.outcome()->dropped);
        b.reconnect();
        b.pass();
        QVERIFY(!b.runner.outcome());
    }

    void what_each_connection_change_resets_data()
    {
        QTest::addColumn<bool>("comes_back");
        QTest::newRow("board gone") << false;
        QTest::newRow("board back") << true;
    }
    void what_each_connection_change_resets()
    {
        QFETCH(bool, comes_back);
        RunnerBench b;
        b.pass();
        b.runner.set_firmware_instance(3);
        // The stored pair differs from the one presented, so a note exists for the reset to clear.
        b.runner.note_usb_id_stored({1, 2}, UsbIds{3, 4});
        Step create = plain_step("create", "AT+CREATE");
        create.absorb = [](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("created", 5);
            s.set("found", std::vector<Broadcast>{Broadcast("Hall A", "A2B")});
            return std::nullopt;
        };
        // The first step is answered, so its results are taken in; the second times out, which
        // leaves a retry offered and changes unsaved.
        Operation op("Make", {create, plain_step("start", "AT+START")});
        // This is where the intended name comes from.
        op.state.set("NAME", "Hall A");
        QVERIFY(b.start(std::make_shared<const Operation>(op)));
        b.ok_and_pass();
        b.channel->time_out();
        b.pass();
        // Makes sure these values are set beforehand; without it the checks after the change could
        // pass on a runner that never had them.
        QVERIFY(b.runner.retry_offered() && b.runner.unsaved() && b.runner.intended_name());
        if (comes_back)
            b.reconnect();
        else
            b.channel = nullptr;
        b.pass();
        // Going away is enough to forget what was known of the board itself: the created 5 and the
        // poller's 3 both give way to the default.
        QCOMPARE(b.runner.instance(), SOURCE_INSTANCE);
        QVERIFY(!b.runner.created_instance());
        QVERIFY(!b.runner.intended_name());
        QVERIFY(b.runner.found().empty() && !b.runner.scanned() && !b.runner.explored());
        // The count of scans survives both changes, although the results of the scan do not.
        QCOMPARE(b.runner.scans(), 1);
        // What the user was told stays until the board is back.
        QCOMPARE(b.runner.outcome() != nullptr, !comes_back);
        QCOMPARE(b.runner.retry_offered(), !comes_back);
        QCOMPARE(b.runner.unsaved(), !comes_back);
        QCOMPARE(b.runner.usb_id_stored().has_value(), !comes_back);
    }

    void nothing_is_reset_before_the_first_channel()
    {
        RunnerBench b;
        // Without a channel so far there is no connection to lose, so this pass leaves the 2
        // alone; the first channel then counts as a new connection and resets it.
        b.channel = nullptr;
        b.runner.set_firmware_instance(2);
        b.pass();
        QCOMPARE(b.runner.instance(), 2);
        b.reconnect();
        b.pass();
        QCOMPARE(b.runner.instance(), SOURCE_INSTANCE);
    }
};

QTEST_GUILESS_MAIN(TestRunnerRestart)
#include "tst_runner_restart.moc"
