// How operations end: the unsaved mark, the success hook and its failures, the retry offer and
// its decline, and the outcomes recorded from outside.
#include "runner_bench.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

namespace {

// Brings operations to their various endings on a RunnerBench and checks what the runner keeps
// afterwards. A test starts an operation, lets the bench's channel answer, refuse or time out the
// command in flight, and passes the runner so that it judges the result and goes on. The unsaved
// mark, the shown outcome and the retry offer live in the runner and outlast the operation, so
// several tests first run one to set them and then act on them. The two helpers build operations
// whose flags decide these endings.
OperationPtr save_like(bool saves, bool changes, bool self_persists, bool skip_all = false)
{
    Step first = plain_step("first", "AT+FIRST");
    Step second = plain_step("second", "AT+SECOND");
    // With both steps skipped no command goes out, so there is nothing to answer. The "skipped"
    // row of unsaved_mark neither answers nor passes after the start and still expects a runner
    // that is not busy.
    if (skip_all) {
        first.skip = [](const OpState&) { return true; };
        second.skip = first.skip;
    }
    Operation op("Job", {first, second});
    op.saves = saves;
    op.changes = changes;
    op.self_persists = self_persists;
    return std::make_shared<const Operation>(op);
}

// The name is in the operation's state from the start. With gives_name set, a retry offer reports
// it through retry_name(), here "Hall A".
OperationPtr named_save()
{
    Step save = plain_step("save", "AT+SAVE");
    Operation op("Save", {save});
    op.state.set("NAME", "Hall A");
    op.gives_name = true;
    return std::make_shared<const Operation>(op);
}

}  // namespace

class TestRunnerEndings : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the operation's flags, its ending, and the mark before and after. The mark
    // goes up when the board may hold an unsaved change, so a step whose fate is unknown counts
    // like one answered OK. In these rows only a successful save takes it down.
    void unsaved_mark_data()
    {
        QTest::addColumn<bool>("saves");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("self_persists");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("success that landed") << false << true << false << "success" << false << true;
        QTest::newRow("success of a save") << true << true << false << "success" << true << false;
        QTest::newRow("success that persists itself") << false << true << true << "success" << false << false;
        // The mark is already set here: a success that is not a save must leave an older unsaved
        // change marked.
        QTest::newRow("success that changes nothing") << false << false << false << "success" << true << true;
        QTest::newRow("success with every step skipped") << false << true << false << "skipped" << false << false;
        // No answer came, so the board may have carried out AT+FIRST and the mark goes up. The
        // ERROR of the next row says it did not, and there the mark stays down.
        QTest::newRow("time-out before anything landed") << false << true << false << "time-out" << false << true;
        QTest::newRow("refusal before anything landed") << false << true << false << "refused first" << false << false;
        // AT+FIRST was answered OK before AT+SECOND was refused, so one change is on the board
        // although the operation failed.
        QTest::newRow("refusal after a step landed") << false << true << false << "refused second" << false << true;
        QTest::newRow("unreadable answer") << false << true << false << "unreadable" << false << true;
        // A save that timed out proves nothing either way, so the mark stays as it was: set here,
        // clear in the next row.
        QTest::newRow("failed save keeps the mark") << true << true << false << "time-out" << true << true;
        QTest::newRow("failed save never sets it") << true << true << false << "time-out" << false << false;
        QTest::newRow("failure that persists itself") << false << true << true << "time-out" << false << false;
    }
    void unsaved_mark()
    {
        QFETCH(bool, saves);
        QFETCH(bool, changes);
        QFETCH(bool, self_persists);
        QFETCH(QString, ending);
        QFETCH(bool, before);
        QFETCH(bool, after);
        RunnerBench b;
        if (before) {  // one landed change leaves the mark set
            b.start(save_like(false, true, false));
            b.ok_and_pass();
            b.ok_and_pass();
            QVERIFY(b.runner.unsaved());
        }
        OperationPtr op = save_like(saves, changes, self_persists, ending == "skipped");
        if (ending == "unreadable") {
            // The operation behind op is const, so the failing absorb goes into a copy that takes
            // its place before the start. A text returned by absorb is a problem and fails the
            // step, even after an OK.
            Operation copy = *op;
            copy.steps[0].absorb = [](const at::Response&, OpState&) { return std::optional<QString>("garbled"); };
            op = std::make_shared<const Operation>(copy);
        }
        b.start(op);
        if (ending == "success") {
            b.ok_and_pass();
            b.ok_and_pass();
        } else if (ending == "time-out") {
            b.channel->time_out();
            b.pass();
        } else if (ending == "refused first") {
            b.channel->answer("ERROR");
            b.pass();
        } else if (ending == "refused second") {
            b.ok_and_pass();
            b.channel->answer("ERROR");
            b.pass();
        } else if (ending == "unreadable") {
            b.ok_and_pass();
        }
        QVERIFY(!b.runner.busy());
        QCOMPARE(b.runner.unsaved(), after);
    }

    void a_failing_hook_leaves_a_success_with_a_warning_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::newRow("with a message") << "no room for the row" << "no room for the row";
        // An empty text would leave the brackets of the warning empty, so the type of the
        // exception stands in for it.
        QTest::newRow("without one the kind is named") << "" << "std::runtime_error";
    }
    void a_failing_hook_leaves_a_success_with_a_warning()
    {
        QFETCH(QString, message);
        QFETCH(QString, detail);
        RunnerBench b;
        const std::string text = message.toStdString();
        QVERIFY(b.start(operation_of("Save", {plain_step("save", "AT+SAVE")}),
                        [text] { throw std::runtime_error(text); }));
        b.ok_and_pass();
        QVERIFY(b.runner.outcome()->ok);
        // The board did carry the save out, so the outcome stays a success and the hook's failure
        // is only added to it as a warning.
        QCOMPARE(b.shown(), "Save: done. \u26a0 the board did this, but this application could not record it (" +
                                detail + ") \u2014 the page may not match the board");
        QCOMPARE(b.log, (QStringList{
                            "an operation's success hook failed \u2014 the operation itself succeeded and the "
                            "board carried it out; what is lost is the record it kept. Traceback follows:",
                            message.isEmpty() ? "  std::runtime_error" : "  std::runtime_error: " + message}));
    }

    // When the hook throws, the runner already belongs to the second operation. A warning added to
    // the outcome now would speak of the wrong operation, so the log alone tells of the failure.
    void a_hook_that_starts_another_operation_and_fails_is_only_logged()
    {
        RunnerBench b;
        QVERIFY(b.start(operation_of("First", {plain_step("first", "AT+FIRST")}), [&b] {
            b.runner.start(b.board(), three_steps("Second"));
            throw std::runtime_error("after starting");
        }));
        b.ok_and_pass();
        QVERIFY(b.runner.busy());
        QCOMPARE(*b.runner.progress(), QString("Second: doing one\u2026"));
        QCOMPARE(b.channel->commands(), (QStringList{"AT+FIRST", "AT+ONE"}));
        QVERIFY(!b.runner.outcome());
        QCOMPARE(b.log.size(), 2);
    }

    // The hook records an outcome of its own before it throws. That outcome has to stay as
    // recorded, without the warning about a lost record.
    void a_hook_that_records_an_outcome_and_fails_throws_nothing_out()
    {
        RunnerBench b;
        QVERIFY(b.start(operation_of("First", {plain_step("first", "AT+FIRST")}), [&b] {
            b.runner.refuse("Follow-up", "the board changed its mind");
            throw std::runtime_error("after refusing");
        }));
        b.channel->answer_ok();
        b.pass();  // would let the failure out into the event loop
        QCOMPARE(b.shown(), QString("\u26a0 Follow-up failed: the board changed its mind \u2014 nothing was sent."));
        QCOMPARE(b.log.size(), 2);
        QCOMPARE(b.log[1], QString("  std::runtime_error: after refusing"));
    }

    // The hook is given once, at the start. It must outlive the time-out without being called, and
    // then run a single time when the retry succeeds.
    void hooks_run_on_success_only()
    {
        RunnerBench b;
        int calls = 0;
        QVERIFY(b.start(operation_of("Save", {plain_step("save", "AT+SAVE")}), [&calls] { ++calls; }));
        b.channel->time_out();
        b.pass();
        QCOMPARE(calls, 0);
        QVERIFY(b.runner.retry(b.board()));  // the retry carries the same hook
        b.ok_and_pass();
        QCOMPARE(calls, 1);
        QVERIFY(!b.runner.retry_offered());
    }

    // A retry does not resume at the step that failed. The command list shows it: after AT+CONF=4
    // timed out, AT+CREATE goes out a second time.
    void retry_starts_afresh_from_the_first_step()
    {
        RunnerBench b;
        Step create = plain_step("create", "AT+CREATE");
        create.absorb = [](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("instance", 4);
            s.set("created", 4);
            return std::nullopt;
        };
        Step configure("configure", "c", "l", "u",
                       [](const OpState& s) { return "AT+CONF=" + QString::number(s.get<int>("instance")); });
        const auto op = operation_of("Make", {create, configure});
        QVERIFY(b.start(op));
        b.ok_and_pass();
        b.channel->time_out();
        b.pass();
        QVERIFY(!b.runner.retry(BoardLink{"SER1", "unresponsive", b.channel}));  // refused: offer stays
        QVERIFY(b.runner.retry_offered());
        QVERIFY(b.runner.retry(b.board()));
        QVERIFY(!b.runner.retry(b.board()));  // not while it runs
        // From the first step again; the created instance is the one the board reported.
        QCOMPARE(b.channel->commands(), (QStringList{"AT+CREATE", "AT+CONF=4", "AT+CREATE"}));
        // The second AT+CREATE is still unanswered, so this 4 is the one the first attempt
        // published.
        QCOMPARE(b.runner.instance(), 4);
    }

    // Declining rewrites the outcome but keeps the offer, so it can be declined again. The second
    // text must not be built on top of the first, or "nothing was sent this time" would pile up.
    void decline_retry_twice_reads_the_same()
    {
        RunnerBench b;
        QVERIFY(b.start(named_save()));
        b.channel->time_out();
        b.pass();
        QCOMPARE(*b.runner.retry_name(), QString("Hall A"));
        b.runner.decline_retry("another board holds that name");
        const QString declined =
            "\u26a0 Save failed at save (AT+SAVE): another board holds that name \u2014 nothing was sent this time "
            "\u2014 from the attempt that failed: unknown after save.";
        QCOMPARE(b.shown(), declined);
        QVERIFY(b.runner.outcome()->retry_offered);
        b.runner.decline_retry("another board holds that name");
        QCOMPARE(b.shown(), declined);
        QVERIFY(b.runner.retry_offered());
        QCOMPARE(*b.runner.retry_name(), QString("Hall A"));
        QVERIFY(b.channel->commands().size() == 1);
    }

    void decline_without_an_offer_changes_nothing()
    {
        RunnerBench b;
        QVERIFY(b.start(named_save()));
        b.channel->answer("ERROR");  // no retry offered by this step
        b.pass();
        const OutcomePtr shown = b.runner.outcome();
        b.runner.decline_retry("taken");
        // This compares pointers, so a rebuilt outcome with the same text would fail as well.
        QCOMPARE(b.runner.outcome(), shown);
        QVERIFY(!b.runner.retry_name());
    }

    void conclude_and_refuse_withdraw_the_offer_data()
    {
        QTest::addColumn<bool>("conclude");
        QTest::newRow("conclude") << true;
        QTest::newRow("refuse") << false;
    }
    void conclude_and_refuse_withdraw_the_offer()
    {
        QFETCH(bool, conclude);
        RunnerBench b;
        QVERIFY(b.start(named_save()));
        b.channel->time_out();
        b.pass();
        QVERIFY(b.runner.retry_offered());
        // Taken before the new outcome is recorded: what has to be read again comes from the
        // operation that failed, and neither conclude nor refuse may lose it.
        const Rereads words = *b.runner.rereads();
        if (conclude) {
            auto update = std::make_shared<Outcome>("Update the firmware", true);
            b.runner.conclude(update);
            QCOMPARE(b.runner.outcome(), update);
        } else {
            b.runner.refuse("Update the firmware", "the board is busy");
            QCOMPARE(b.shown(), QString("\u26a0 Update the firmware failed: the board is busy \u2014 nothing was sent."));
        }
        QVERIFY(!b.runner.retry_offered());
        QVERIFY(!b.runner.retry(b.board()));
        QCOMPARE(*b.runner.rereads(), words);
    }

    // A refusal recorded from outside does not end the running operation. Its three steps still
    // get their answers, and its own outcome replaces the refusal at the end.
    void an_outcome_concluded_while_running_leaves_the_operation()
    {
        RunnerBench b;
        QVERIFY(b.start(three_steps()));
        b.runner.refuse("Rename", "not now");
        QVERIFY(b.runner.busy());
        b.ok_and_pass();
        b.ok_and_pass();
        b.ok_and_pass();
        QCOMPARE(b.shown(), QString("Set up: done."));
    }

    // A restart that went unanswered may have happened, so what was read before no longer counts
    // and the words widen to "everything". The note is forgotten when such a restart, or an
    // operation that rereads "usb-id", goes unanswered; after an ERROR to the restart it stays.
    void an_unanswered_restart_rereads_everything_and_forgets_the_usb_note_data()
    {
        QTest::addColumn<bool>("expects_restart");
        QTest::addColumn<QString>("rereads");
        QTest::addColumn<bool>("unanswered");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("note_kept");
        QTest::newRow("restart unanswered") << true << "input" << true << "everything" << false;
        QTest::newRow("usb-id unanswered") << false << "usb-id" << true << "usb-id" << false;
        QTest::newRow("restart refused") << true << "input" << false << "input" << true;
        QTest::newRow("other unanswered") << false << "input" << true << "input" << true;
    }
    void an_unanswered_restart_rereads_everything_and_forgets_the_usb_note()
    {
        QFETCH(bool, expects_restart);
        QFETCH(QString, rereads);
        QFETCH(bool, unanswered);
        QFETCH(QString, words);
        QFETCH(bool, note_kept);
        RunnerBench b;
        b.pass();
        b.runner.note_usb_id_stored({0x1234, 0x5678}, UsbIds{0x1915, 0x530a});
        Operation op("Restart", {plain_step("restart", "AT+REBOOT")});
        op.expects_restart = expects_restart;
        op.rereads = {rereads};
        QVERIFY(b.start(std::make_shared<const Operation>(op)));
        if (unanswered)
            b.channel->time_out();
        else
            b.channel->answer("ERROR");
        b.pass();
        QCOMPARE(*b.runner.rereads(), Rereads{words});
        QCOMPARE(b.runner.usb_id_stored().has_value(), note_kept);
        QCOMPARE(b.runner.retry_offered(), unanswered);
    }
};

QTEST_GUILESS_MAIN(TestRunnerEndings)
#include "tst_runner_endings.moc"
