// Starting an operation: the refusals before anything is sent, the working state, and the
// pass-by-pass run of its steps.
#include "runner_bench.h"

#include "ostravel/strings.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

// Drives an operation runner through a bench with a fake channel and checks what starting an
// operation sends, refuses and reports. Tests start an operation, feed answers or time-outs to the
// channel, and let passes of the runner take them in. They then compare the commands on the
// channel with the text shown. A false return from start covers refusals as well as operations
// that end at once, so the shown text tells the two apart. The steps of one run share an OpState:
// absorb functions write to it, command functions read from it.
class TestRunnerStart : public QObject
{
    Q_OBJECT
private slots:
    void runs_one_command_per_pass()
    {
        RunnerBench b;
        QVERIFY(b.start(three_steps()));
        QCOMPARE(b.channel->commands(), QStringList{"AT+ONE"});
        QVERIFY(b.runner.busy());
        // Progress is an optional that holds a value only during a run, so it may be dereferenced
        // here but not after the last answer.
        QCOMPARE(*b.runner.progress(), QString("Set up: doing one\u2026"));
        b.pass();  // not answered yet: nothing more is sent
        QCOMPARE(b.channel->commands().size(), 1);
        b.ok_and_pass();
        QCOMPARE(b.channel->commands(), (QStringList{"AT+ONE", "AT+TWO"}));
        QCOMPARE(*b.runner.progress(), QString("Set up: doing two\u2026"));
        // The second answer lets AT+THREE go out. The third finds no step left and ends the run,
        // which is why two rounds add only one command.
        b.ok_and_pass();
        b.ok_and_pass();
        QCOMPARE(b.channel->commands(), (QStringList{"AT+ONE", "AT+TWO", "AT+THREE"}));
        QVERIFY(!b.runner.busy());
        QVERIFY(!b.runner.progress());
        QCOMPARE(b.shown(), QString("Set up: done."));
        QCOMPARE(b.channel->sent().front().timeout, COMMAND_TIMEOUT);
    }

    void refusals_send_nothing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("has_channel");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        const QString prefix = "\u26a0 Fix failed: ";
        // The state says "connected", yet the missing channel alone is enough to refuse. The
        // message still quotes the state, so it reads "the board is connected".
        QTest::newRow("no channel") << "connected" << false << "AT+X"
                                    << prefix + "the board is connected \u2014 nothing was sent.";
        QTest::newRow("unresponsive") << "unresponsive" << true << "AT+X"
                                      << prefix + "the board is unresponsive \u2014 nothing was sent.";
        QTest::newRow("in DFU mode") << "in DFU mode" << true << "AT+X"
                                     << prefix + "the board is in DFU mode \u2014 nothing was sent.";
        const QString not_ascii = prefix + "the fix step would send a character outside plain ASCII, which "
                                           "the board cannot take \u2014 nothing was sent.";
        const QString control = prefix + "the fix step would send a control character, which the board "
                                         "cannot take \u2014 nothing was sent.";
        QTest::newRow("accented letter") << "connected" << true << "AT+NAME=\"Caf\u00e9\"" << not_ascii;
        // U+0085 is a control character, but it lies above 0x7F, so it is reported as outside
        // ASCII and not as a control character.
        QTest::newRow("C1 control is outside ASCII") << "connected" << true << "AT+X=\u0085" << not_ascii;
        QTest::newRow("carriage return") << "connected" << true << "AT+NAME=\"a\"\rAT+REBOOT" << control;
        QTest::newRow("line feed") << "connected" << true << "AT+X\n" << control;
        QTest::newRow("tab") << "connected" << true << "AT+X=\t1" << control;
        // 0x7F is the last ASCII code and lies above the printable range, so a check for codes
        // below 0x20 alone would let it through.
        QTest::newRow("delete") << "connected" << true << "AT+X=\x7f" << control;
        // The accented letter stands before the tab, so the ASCII message is the one expected
        // although the command also holds a control character.
        QTest::newRow("the first such character decides")
            << "connected" << true << "AT+X=\u00e9\t" << not_ascii;
    }
    void refusals_send_nothing()
    {
        QFETCH(QString, state);
        QFETCH(bool, has_channel);
        QFETCH(QString, command);
        QFETCH(QString, expected);
        RunnerBench b;
        b.state = state;
        if (!has_channel)
            b.channel = nullptr;
        // The faultless "ok" step comes first on purpose. An empty command list then shows that
        // the steps are checked as a whole before the first one is sent, not one by one as they
        // fall due.
        const auto op = operation_of("Fix", {plain_step("ok", "AT+OK"), plain_step("fix", command)});
        QVERIFY(!b.start(op));
        // The row without a channel has no command list to look at; its refusal is proved by the
        // message alone.
        if (b.channel)
            QVERIFY(b.channel->commands().isEmpty());
        QVERIFY(!b.runner.busy());
        QCOMPARE(b.shown(), expected);
        QVERIFY(!b.runner.outcome()->retry_offered);
    }

    void busy_refusal_leaves_the_running_operation()
    {
        RunnerBench b;
        QVERIFY(b.start(three_steps("Set up")));
        // Goes to the runner directly with the bench's link, while the first operation still waits
        // for the answer to its first command.
        QVERIFY(!b.runner.start(b.board(), three_steps("Other")));
        // The refusal names both operations: the refused one in the headline, the running one as
        // the reason.
        QCOMPARE(b.shown(), QString("\u26a0 Other failed: Set up is already running on this board \u2014 "
                                    "nothing was sent."));
        // Still only the first command of "Set up". The three answers that follow must therefore
        // carry that operation to its normal end.
        QCOMPARE(b.channel->commands().size(), 1);
        b.ok_and_pass();
        b.ok_and_pass();
        b.ok_and_pass();
        QCOMPARE(b.shown(), QString("Set up: done."));  // its own outcome replaces the refusal
    }

    void a_skipped_step_is_checked_too()
    {
        RunnerBench b;
        Step never = plain_step("never", "AT+N=\u00e9");
        // This skip is true for every state, so the step could never be sent. Its command is still
        // built and checked at the start, and the accented letter in it refuses the operation.
        never.skip = [](const OpState&) { return true; };
        QVERIFY(!b.start(operation_of("Fix", {plain_step("ok", "AT+OK"), never})));
        QVERIFY(b.shown().contains("the never step would send"));
        QVERIFY(b.channel->commands().isEmpty());
    }

    void not_connected_refusal_keeps_a_retry_offer_and_the_ascii_one_drops_it()
    {
        RunnerBench b;
        QVERIFY(b.start(operation_of("Save", {plain_step("save", "AT+SAVE")})));
        // A time-out of this step leaves a retry offer on the runner, which the two refusals below
        // treat differently.
        b.channel->time_out();
        b.pass();
        QVERIFY(b.runner.retry_offered());
        b.state = "unresponsive";
        QVERIFY(!b.runner.start(b.board(), three_steps()));
        // A refusal because of the board's state leaves the earlier offer standing, so the user
        // can still take it up once the board is connected again.
        QVERIFY(b.runner.retry_offered());
        b.state = "connected";
        // The board is connected again, so this start gets as far as the character check. That
        // refusal clears the offer made for "Save".
        QVERIFY(!b.runner.start(b.board(), operation_of("Bad", {plain_step("bad", "AT+\u00e9")})));
        QVERIFY(!b.runner.retry_offered());
    }

    void no_step_left_succeeds_at_once()
    {
        RunnerBench b;
        Step skipped = plain_step("skipped", "AT+S");
        skipped.skip = [](const OpState&) { return true; };
        // False here does not mean refused: with no step to send, the operation has already
        // succeeded when start returns, and nothing is left running.
        QVERIFY(!b.start(operation_of("Nothing", {})));
        QCOMPARE(b.shown(), QString("Nothing: done."));
        QVERIFY(!b.start(operation_of("Skipped", {skipped, skipped})));
        QCOMPARE(b.shown(), QString("Skipped: done."));
        QVERIFY(b.channel->commands().isEmpty());
    }

    void working_state_gets_the_instance_and_the_start_state_stays()
    {
        RunnerBench b;
        b.pass();  // a new connection starts at the first instance; then the poller tells it 3
        b.runner.set_firmware_instance(3);
        // Both steps use this same builder, so a difference between their commands can only come
        // from the state it reads.
        const auto addressed = [](const OpState& s) { return "AT+I=" + QString::number(s.get<int>("instance")); };
        Step write("write", "w", "l", "u", addressed);
        // Returning nullopt accepts the answer. The 9 written here replaces the 3 that the runner
        // put in at the start, so the next step sends AT+I=9.
        write.absorb = [](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("instance", 9);
            return std::nullopt;
        };
        Step read("read", "r", "l", "u", addressed);
        const auto op = operation_of("Addr", {write, read});
        QVERIFY(b.start(op));
        b.ok_and_pass();
        b.ok_and_pass();
        QCOMPARE(b.channel->commands(), (QStringList{"AT+I=3", "AT+I=9"}));
        QVERIFY(!op->state.contains("instance"));  // the runner worked on a copy

        Operation named("Named", {read});
        // An instance already in the operation's start state wins over the runner's own: the
        // runner was told 3, yet the command carries 7.
        named.state.set("instance", 7);
        QVERIFY(b.start(std::make_shared<const Operation>(named)));
        QCOMPARE(b.channel->commands().back(), QString("AT+I=7"));
    }

    void a_command_built_late_is_passed_over_by_the_check_data()
    {
        QTest::addColumn<bool>("created");
        QTest::newRow("buildable once the create step answered") << true;
        QTest::newRow("still not buildable when due") << false;
    }
    void a_command_built_late_is_passed_over_by_the_check()
    {
        QFETCH(bool, created);
        RunnerBench b;
        Step create = plain_step("create", "AT+CREATE");
        create.absorb = [created](const at::Response&, OpState& s) -> std::optional<QString> {
            // Without this value, get<int>("made") in the next step throws. It is missing at the
            // start in both rows, so the check there has to tolerate a command it cannot build
            // yet.
            if (created)
                s.set("made", 4);
            return std::nullopt;
        };
        Step use("use", "using", "left by use", "unknown after use",
                 [](const OpState& s) { return "AT+USE=" + QString::number(s.get<int>("made")); });
        // Start succeeds in both rows; they part only when the answer to "create" has been
        // absorbed and "use" falls due.
        QVERIFY(b.start(operation_of("Make", {create, use})));
        b.ok_and_pass();
        if (created) {
            QCOMPARE(b.channel->commands().back(), QString("AT+USE=4"));
            return;
        }
        // AT+CREATE had gone out by then, so the message ends with what the "use" step leaves
        // behind instead of "nothing was sent".
        QCOMPARE(b.channel->commands().size(), 1);
        QCOMPARE(b.shown(), QString("\u26a0 Make failed at use: this application could not build the command "
                                    "(no \"made\" in the operation state) \u2014 left by use."));
        // The outcome carries no command, because the failing step never produced one.
        QVERIFY(!b.runner.outcome()->command);
    }

    void a_value_absorbed_midway_is_checked_before_it_is_sent_data()
    {
        QTest::addColumn<QString>("absorbed");
        QTest::addColumn<QString>("why");
        const QString control = "a control character";
        QTest::newRow("tab") << "Hall\tA" << control;
        // A carriage return ends an AT command line, so this value, sent unchecked, would put
        // AT+CONFDEF on a line of its own.
        QTest::newRow("carriage return") << "Hall\rAT+CONFDEF" << control;
        QTest::newRow("delete") << "Hall\x7f" << control;
        QTest::newRow("escape") << "\x1b[2JHall" << control;
        QTest::newRow("non-ASCII") << "Caf\u00e9" << "a character outside plain ASCII";
    }
    void a_value_absorbed_midway_is_checked_before_it_is_sent()
    {
        QFETCH(QString, absorbed);
        QFETCH(QString, why);
        RunnerBench b;
        Step read = plain_step("read", "AT+READ");
        read.absorb = [absorbed](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("name", absorbed);
            return std::nullopt;
        };
        // "name" is not in the state at the start, so the first check cannot judge this command.
        // The characters must be checked again when it is built from the absorbed value.
        Step write("write", "writing", "left by write", "unknown after write",
                   [](const OpState& s) { return "AT+NAME=\"" + s.get<QString>("name") + "\""; });
        QVERIFY(b.start(operation_of("Copy", {read, write})));
        b.ok_and_pass();
        QCOMPARE(b.channel->commands(), QStringList{"AT+READ"});
        // Same wording for the character as in a refusal at the start, but as a failure at a step,
        // since AT+READ was already sent.
        QCOMPARE(b.shown(), "\u26a0 Copy failed at write: the write step would send " + why
                                + ", which the board cannot take \u2014 left by write.");
    }

    void intended_name_follows_the_start_state()
    {
        RunnerBench b;
        Operation named("Name", {plain_step("name", "AT+NAME")});
        // The "NAME" entry of the start state is what the runner reports as the intended name,
        // from the moment the operation starts.
        named.state.set("NAME", "Hall A");
        QVERIFY(b.start(std::make_shared<const Operation>(named)));
        QCOMPARE(*b.runner.intended_name(), QString("Hall A"));
        b.ok_and_pass();
        QVERIFY(b.start(three_steps()));  // no "NAME": the name stays
        QCOMPARE(*b.runner.intended_name(), QString("Hall A"));
    }

    void a_throwing_command_at_start_is_reported_not_thrown()
    {
        RunnerBench b;
        bool first_call = true;
        // The flag is captured by reference so that it survives between calls: the first build
        // returns a good command and passes the check, the second throws.
        Step flaky("flaky", "d", "left by flaky", "u", [&first_call](const OpState&) -> QString {
            if (first_call) {  // the check builds it once, then the submission again
                first_call = false;
                return "AT+F";
            }
            throw std::runtime_error("out of range");
        });
        QVERIFY(!b.start(operation_of("Flaky", {flaky})));
        // The exception's text ends up in the brackets of the message. Start catches it and
        // returns false, with the operation already over and nothing sent.
        QCOMPARE(b.shown(), QString("\u26a0 Flaky failed at flaky: this application could not build the command "
                                    "(out of range) \u2014 left by flaky."));
        QVERIFY(b.channel->commands().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRunnerStart)
#include "tst_runner_start.moc"
