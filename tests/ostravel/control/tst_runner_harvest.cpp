// Judging a finished command: every way a step can fail, what the outcome then says and
// leaves behind, the refusal codes, what an attempt cut off before its first send says of an
// earlier send (and the operation after it no longer says), and what accepted answers leave in
// the runner.
#include "runner_bench.h"

#include <QtTest>

// Checks how the runner judges a finished command, by the text it then shows and by the retry
// offer, the unsaved mark and the values it keeps. Most tests are tables: a row names a fault or
// an answer and what is expected, and the body starts an operation on a RunnerBench, plays the row
// on its channel and passes the runner to harvest it. Several tables deal with a lost connection
// while earlier commands were still owed an answer, since those can change what the loss means or
// turn it into a success.
Q_DECLARE_METATYPE(std::vector<ostravel::at::OwedAnswer>)

using namespace ostravel;
using namespace ostravel::testing;

namespace {

// The step gets its own text for an answer that cannot be read, so a row can tell that case from
// the "left by" and "unknown after" texts. The key "one" makes the command AT+ONE.
Step step_named(const QString& key)
{
    Step step = plain_step(key, "AT+" + key.toUpper());
    step.unreadable = "unreadable by " + key;
    return step;
}

// Job: steps "one" and "two"; `fault` says how the failing one fails.
void fail_job(RunnerBench& b, const QString& fault, bool at_second, bool retry_step)
{
    Step one = step_named("one");
    Step two = step_named("two");
    Step& failing = at_second ? two : one;
    failing.retry_offered = retry_step;
    // The four faults tested here sit in the step and show only when an OK is judged. They have to
    // be set before operation_of takes the steps. Other names leave the step alone, and the
    // channel produces the fault further down.
    if (fault == "absorb problem")
        failing.absorb = [](const at::Response&, OpState&) { return std::optional<QString>("the answer named no number"); };
    if (fault == "absorb throws")
        failing.absorb = [](const at::Response&, OpState&) -> std::optional<QString> { throw std::invalid_argument("bad field"); };
    if (fault == "accepts throws")
        failing.accepts = [](const at::Response&) -> bool { throw std::length_error("too long"); };
    if (fault == "rejects OK")
        failing.accepts = [](const at::Response&) { return false; };
    QVERIFY(b.start(operation_of("Job", {one, two})));
    if (at_second)
        b.ok_and_pass();
    // A fault that is not the channel's ends in the last branch with a plain OK, because the step
    // itself then turns that answer into a failure. A misspelt name in a row would end there too.
    if (fault == "time-out")
        b.channel->time_out();
    else if (fault == "disconnect on the wire")
        b.channel->disconnect(true);
    else if (fault == "disconnect before the wire")
        b.channel->disconnect(false);
    else if (fault == "cancelled")
        b.channel->cancel();
    else if (fault == "unexpected")
        b.channel->fail_unexpectedly("The command could not be encoded.");
    else if (fault == "unsure")
        b.channel->answer_unsure();
    else if (fault == "ERROR")
        b.channel->answer("ERROR");
    else if (fault == "unreadable code")
        b.channel->answer("+CME ERROR: x\x1b");
    else
        b.channel->answer_ok();
    b.pass();
}

}  // namespace

class TestRunnerHarvest : public QObject
{
    Q_OBJECT
private slots:
    // A retry is offered when the fate of a sent command is unknown, or when a refused or unsent
    // step allows one itself. The unsaved mark goes up when this command or an earlier step may
    // have changed the board.
    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("at_second");
        QTest::addColumn<bool>("retry_step");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("unsaved");
        // The command in brackets appears only when it went out. The rows that fail before the
        // wire spell out their text without it.
        const QString one = "\u26a0 Job failed at one (AT+ONE): ";
        const QString two = "\u26a0 Job failed at two (AT+TWO): ";
        QTest::newRow("time-out") << "time-out" << false << false
                                  << one + "the board did not answer \u2014 unknown after one." << true << false << true;
        QTest::newRow("disconnect on the wire")
            << "disconnect on the wire" << false << false
            << one + "the board disconnected \u2014 unknown after one." << true << true << true;
        // The board received nothing from this operation, so there is no change to mark and no
        // doubt to report: the step's "left by" text is used, not "unknown after".
        QTest::newRow("disconnect before the wire, first step")
            << "disconnect before the wire" << false << false
            << "\u26a0 Job failed at one: the board disconnected \u2014 left by one." << false << false << false;
        // Step one had landed, so the operation was cut off midway and both dropped and unsaved
        // are set. The retry comes from the step's own retry_offered, which this row sets and the
        // one above does not.
        QTest::newRow("disconnect before the wire, later step")
            << "disconnect before the wire" << true << true
            << "\u26a0 Job failed at two: the board disconnected \u2014 left by two." << true << true << true;
        QTest::newRow("cancelled") << "cancelled" << false << false
                                   << one + "the connection was closed \u2014 unknown after one." << true << true << true;
        // The text of the failure ends in a full stop, which is taken off before the dash follows.
        QTest::newRow("unexpected failure of the future")
            << "unexpected" << false << false
            << one + "The command could not be encoded \u2014 unknown after one." << true << false << true;
        // Sent and answered, but the answer cannot be called its own: as unknown as a time-out,
        // and never said to be unanswered.
        QTest::newRow("an answer not told from a late one")
            << "unsure" << false << false
            << one + "the board answered, but its answer could not be told from a late answer to an earlier "
                     "command \u2014 whether the board took this command is unknown."
            << true << false << true;
        // A refusal is a known result: the step changed nothing, so the mark stays down, and no
        // retry is offered unless the step allows one, as in the next row.
        QTest::newRow("ERROR") << "ERROR" << false << false
                               << one + "The board rejected the command \u2014 left by one." << false << false << false;
        QTest::newRow("ERROR offering a retry") << "ERROR" << true << true
                                                << two + "The board rejected the command \u2014 left by two." << true
                                                << false << true;
        // The code is not a number, so no meaning can be looked up and the raw answer is shown.
        // Its escape character is written out as the four characters \x1b instead of being passed
        // on to the page.
        QTest::newRow("unreadable code shown escaped")
            << "unreadable code" << false << false
            << one + "the board answered +CME ERROR: x\\x1b \u2014 left by one." << false << false << false;
        QTest::newRow("accepts rejects OK") << "rejects OK" << false << false
                                            << one + "the board answered OK \u2014 left by one." << false << false << false;
        // The step allows a retry, yet none is offered: the board answered OK, so it took the
        // command, and only the reading failed. For the same reason the mark goes up.
        QTest::newRow("absorb problem")
            << "absorb problem" << false << true
            << one + "the answer named no number \u2014 unreadable by one." << false << false << true;
        QTest::newRow("absorb throws")
            << "absorb throws" << true << true
            << two + "this application could not read the board's answer (bad field) \u2014 unreadable by two."
            << false << false << true;
        // An accepts that throws makes the answer unreadable and sets the mark. One that returns
        // false, as in "accepts rejects OK", is a refusal and leaves the mark down.
        QTest::newRow("accepts throws")
            << "accepts throws" << false << false
            << one + "this application could not read the board's answer (too long) \u2014 unreadable by one."
            << false << false << true;
    }
    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, at_second);
        QFETCH(bool, retry_step);
        QFETCH(QString, shown);
        QFETCH(bool, retry);
        QFETCH(bool, dropped);
        QFETCH(bool, unsaved);
        RunnerBench b;
        fail_job(b, fault, at_second, retry_step);
        QCOMPARE(b.shown(), shown);
        QVERIFY(!b.runner.busy());
        QCOMPARE(b.runner.retry_offered(), retry);
        QCOMPARE(b.runner.outcome()->retry_offered, retry);
        QCOMPARE(b.runner.outcome()->dropped, dropped);
        QCOMPARE(b.runner.unsaved(), unsaved);
        QCOMPARE(b.channel->commands().size(), at_second ? 2 : 1);  // nothing after the failure
        QCOMPARE(*b.runner.rereads(), Rereads{"configuration"});
    }

    // Two texts are chosen separately for a code. The message comes from the step's refusals if
    // the code is listed there, otherwise from the general wording. What is left behind comes from
    // left_behind_for, with the step's own text as the fallback.
    void refusal_codes_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("refusal");  // for code 22; empty: none listed
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left");
        // {code} becomes the name and number in brackets, so 22 gives "(EINVAL 22)", and the text
        // left behind is the one listed for 22.
        QTest::newRow("named code") << "+CME ERROR: 22" << "the value was refused {code}"
                                    << "the value was refused (EINVAL 22)" << "left for 22";
        // This code has a meaning but no short name, so the word "error" stands in for it. Its
        // left_behind_for entry is empty, which counts as none.
        QTest::newRow("code without a name") << "+CME ERROR: 34" << "" << "A number in that command is too large. (error 34)"
                                             << "left by one";
        QTest::newRow("unlisted code") << "+CME ERROR: 99" << ""
                                       << "The board reported error 99, which the AT specification does not list."
                                       << "left by one";
        QTest::newRow("code not among the refusals")
            << "+CME ERROR: 13" << "the value was refused {code}"
            << "The board refused that in its current state. (EACCES 13)" << "left by one";
        // Only the exact marker {code} is replaced. Other braces are ordinary text and must come
        // through unchanged, here and in the next row.
        QTest::newRow("refusal without the marker") << "+CME ERROR: 22" << "the value {was} refused"
                                                    << "the value {was} refused" << "left for 22";
        QTest::newRow("marker twice, other braces stay")
            << "+CME ERROR: 22" << "{code} {name} {code}" << "(EINVAL 22) {name} (EINVAL 22)" << "left for 22";
        // left_behind_for has an entry for 120 as well, but already_met goes before it for this
        // code.
        QTest::newRow("already met") << "+CME ERROR: 120" << "" << "The board is already in that state. (EALREADY 120)"
                                     << "already so";
    }
    void refusal_codes()
    {
        QFETCH(QString, final);
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        QFETCH(QString, left);
        RunnerBench b;
        Step one = step_named("one");
        if (!refusal.isEmpty())
            one.refusals[22] = refusal;
        one.left_behind_for[22] = "left for 22";
        one.left_behind_for[120] = "never used for 120";
        one.left_behind_for[34] = "";  // empty: the step's own
        one.already_met = "already so";
        QVERIFY(b.start(operation_of("Job", {one})));
        b.channel->answer(final);
        b.pass();
        QCOMPARE(b.runner.outcome()->message, message);
        QCOMPARE(*b.runner.outcome()->left_behind, left);
    }

    // A step may write its own refusal for a code without a short name, or for one the table does
    // not hold. In both cases {code} falls back to the number, as in "(error 77)".
    void nameless_and_unlisted_codes_in_a_refusal_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("34 has an empty name") << 34 << "too big (error 34)";
        QTest::newRow("77 is not in the table") << 77 << "too big (error 77)";
    }
    void nameless_and_unlisted_codes_in_a_refusal()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        RunnerBench b;
        Step one = step_named("one");
        one.refusals[code] = "too big {code}";
        QVERIFY(b.start(operation_of("Job", {one})));
        b.channel->answer("+CME ERROR: " + QString::number(code));
        b.pass();
        QCOMPARE(b.runner.outcome()->message, message);
    }

    // An empty already_met must not leave the outcome without a word on the state of the board, so
    // the step's own "left by one" is used.
    void already_met_falls_back_when_empty()
    {
        RunnerBench b;
        Step one = step_named("one");
        one.already_met = "";
        QVERIFY(b.start(operation_of("Job", {one})));
        b.channel->answer("+CME ERROR: 120");
        b.pass();
        QCOMPARE(*b.runner.outcome()->left_behind, QString("left by one"));
    }

    // A lost connection is a success only when three things hold together: the operation expects a
    // restart, its last step is in flight, and that command reached the wire. Each of the other
    // rows takes one of them away.
    void an_expected_restart_counts_as_done_data()
    {
        QTest::addColumn<bool>("expects_restart");
        QTest::addColumn<bool>("reached_wire");
        QTest::addColumn<bool>("on_last_step");
        QTest::addColumn<bool>("ok");
        QTest::newRow("last step, on the wire") << true << true << true << true;
        QTest::newRow("before the wire") << true << false << true << false;
        QTest::newRow("earlier step") << true << true << false << false;
        QTest::newRow("no restart expected") << false << true << true << false;
    }
    void an_expected_restart_counts_as_done()
    {
        QFETCH(bool, expects_restart);
        QFETCH(bool, reached_wire);
        QFETCH(bool, on_last_step);
        QFETCH(bool, ok);
        RunnerBench b;
        Operation op("Restart", {plain_step("save", "AT+SAVE"), plain_step("restart", "AT+REBOOT")});
        op.expects_restart = expects_restart;
        op.done_note = "Restarted.";
        QVERIFY(b.start(std::make_shared<const Operation>(op)));
        // With AT+SAVE answered, the connection is lost at AT+REBOOT; without that, it is lost at
        // AT+SAVE, where no restart was due yet.
        if (on_last_step)
            b.ok_and_pass();
        b.channel->disconnect(reached_wire);
        b.pass();
        QCOMPARE(b.runner.outcome()->ok, ok);
        QCOMPARE(b.runner.awaiting_restart(), ok);
        if (ok)
            QCOMPARE(b.shown(), QString("Restart: done. Restarted."));
    }

    // The port fails before the first command of an attempt is written, and the worker names the
    // commands that gave up before it: a late answer to one of the operation's own commands, sent
    // by an earlier attempt, tells what the board is left in. A restart taken that way is the
    // restart the operation asked for. Commands that are none of the operation's (the status
    // poller's reads) tell nothing and hide nothing, nor does a later step whose command needs
    // what an earlier one has yet to read from the board.
    void an_attempt_cut_off_before_its_first_send_tells_what_the_earlier_send_did_data()
    {
        using Owed = std::vector<at::OwedAnswer>;
        QTest::addColumn<bool>("expects_restart");
        QTest::addColumn<QString>("first");  // the command of the first step; the last restarts
        QTest::addColumn<bool>("unbuilt");   // a step between them needs a value the first reads
        QTest::addColumn<bool>("first_answered");
        QTest::addColumn<Owed>("owed");
        QTest::addColumn<QString>("shown");
        const QString reboot = "AT+REBOOT";
        const QString save = "AT+SAVE";
        // No command stands in brackets after the step's name, since this attempt got none onto
        // the wire.
        const QString cut = "\u26a0 Job failed at save: the board disconnected \u2014 ";
        // This attempt sent nothing, but the restart it asked for has happened, so it counts as
        // done and the text says which earlier send did it.
        const QString done = "Job: done. Nothing was sent this time: the board had taken the AT+REBOOT sent before, "
                             "which it answered with OK after its time-out. Restarted.";
        QTest::newRow("the restart taken before")
            << true << save << false << false << Owed{{reboot, QString("OK")}} << done;
        // std::nullopt stands for a command that gave up without an answer. Whether the board
        // restarted is then open, so the attempt fails and says the board may have taken it.
        QTest::newRow("the restart never answered")
            << true << save << false << false << Owed{{reboot, std::nullopt}}
            << cut + "nothing was sent this time, and the AT+REBOOT sent before was never answered, so the board may "
                     "have taken it.";
        QTest::newRow("the restart refused before")
            << true << save << false << false << Owed{{reboot, QString("ERROR")}} << cut + "left by save.";
        QTest::newRow("only other commands owed")
            << true << save << false << false << Owed{{"AT+NAME?", QString("OK")}, {"AT+NAME=\"A\"", std::nullopt}}
            << cut + "left by save.";
        // The list runs from oldest to newest. AT+REBOOT is in it twice, first unanswered and then
        // with OK, and the later entry decides. The AT+NAME? between them is not the operation's
        // and is passed over.
        QTest::newRow("the newest earlier send tells")
            << true << save << false << false
            << Owed{{reboot, std::nullopt}, {"AT+NAME?", QString("OK")}, {reboot, QString("OK")}} << done;
        // AT+SAVE was taken but the restart was not, so this stays a failure that tells how far
        // the board had got.
        QTest::newRow("a step before the restart taken")
            << true << save << false << false << Owed{{save, QString("OK")}}
            << cut + "nothing was sent this time, but the board had taken the AT+SAVE sent before, which it answered "
                     "with OK after its time-out.";
        // AT+REBOOT and AT+CONFDEF restart the board whichever operation sent them.
        const QString factory = "it drops out of this list and comes back with its factory settings.";
        // The owed answer is the one from the first row, but this operation expects no restart.
        // The restart explains the lost connection and cannot count as success.
        QTest::newRow("taken, no restart expected")
            << false << save << false << false << Owed{{reboot, QString("OK")}}
            << cut + "nothing was sent this time: the board had taken the AT+REBOOT sent before, which it "
                     "answered with OK after its time-out, and is restarting on it \u2014 it drops out of this list "
                     "and comes back by itself, with its saved settings.";
        // A restart was expected, but AT+CONFDEF is not the one this operation asked for. Calling
        // it done would hide that the board comes back with factory settings.
        QTest::newRow("another operation's restart taken")
            << true << save << false << false << Owed{{"AT+CONFDEF", QString("OK")}}
            << cut + "nothing was sent this time: the board had taken the AT+CONFDEF sent before, which it "
                     "answered with OK after its time-out, and is restarting on it \u2014 " + factory;
        // The poll is newer than the restart and would hide it if only the newest entry were
        // looked at.
        QTest::newRow("another operation's restart, then a poll that gave up")
            << false << save << false << false << Owed{{"AT+CONFDEF", QString("OK")}, {"AT+NAME?", std::nullopt}}
            << cut + "nothing was sent this time: the board had taken the AT+CONFDEF sent before, which it "
                     "answered with OK after its time-out, and is restarting on it \u2014 " + factory;
        QTest::newRow("another operation's restart never answered")
            << false << save << false << false << Owed{{"AT+CONFDEF", std::nullopt}}
            << cut + "nothing was sent this time, and the AT+CONFDEF sent before was never answered, so the board "
                     "may have taken it.";
        // The newest AT+CONFDEF was refused and so restarted nothing. The search goes on to the
        // older one, which was taken.
        QTest::newRow("another operation's restart refused, an older one taken")
            << false << save << false << false << Owed{{"AT+CONFDEF", QString("OK")}, {"AT+CONFDEF", QString("ERROR")}}
            << cut + "nothing was sent this time: the board had taken the AT+CONFDEF sent before, which it "
                     "answered with OK after its time-out, and is restarting on it \u2014 " + factory;
        QTest::newRow("own restart newer than another's")
            << true << save << false << false << Owed{{"AT+CONFDEF", QString("OK")}, {reboot, QString("OK")}} << done;
        // The owed command holds the passphrase in full, like the step's own, yet only the masked
        // form may be shown. The 6 is the length of s3cret.
        QTest::newRow("a passphrase stays masked")
            << false << "AT+PBSRCCONF=0,\"CODE\",\"s3cret\"" << false << false
            << Owed{{"AT+PBSRCCONF=0,\"CODE\",\"s3cret\"", std::nullopt}}
            << cut + "nothing was sent this time, and the AT+PBSRCCONF=0,\"CODE\",\"<redacted:6>\" sent before "
                     "was never answered, so the board may have taken it.";
        // Something of this attempt went out: what the earlier one did is not all that is known.
        QTest::newRow("cut off after a first step of its own")
            << true << save << false << true << Owed{{reboot, QString("OK")}}
            << "\u26a0 Job failed at restart: the board disconnected \u2014 left by restart.";
        const QString poll = "AT+PBSRCSTATE?";
        // The poll is the newest entry but must not hide the AT+REBOOT before it, whether it timed
        // out, as here, or was refused, as in the next row.
        QTest::newRow("a poll timed out after the restart taken before")
            << true << save << false << false << Owed{{reboot, QString("OK")}, {poll, std::nullopt}} << done;
        QTest::newRow("a poll refused after the restart taken before")
            << true << save << false << false << Owed{{reboot, QString("OK")}, {poll, QString("+CME ERROR: 13")}}
            << done;
        QTest::newRow("a poll timed out after a step taken before")
            << false << save << false << false << Owed{{save, QString("OK")}, {poll, std::nullopt}}
            << cut + "nothing was sent this time, but the board had taken the AT+SAVE sent before, which it answered "
                     "with OK after its time-out.";
        // The step in the middle cannot be built until save is answered. It has to be passed over,
        // so that the AT+REBOOT after it is still recognised as the operation's own.
        QTest::newRow("a later step not buildable yet, the restart taken before")
            << true << save << true << false << Owed{{reboot, QString("OK")}} << done;
        QTest::newRow("a later step not buildable yet, only a poll owed")
            << true << save << true << false << Owed{{poll, std::nullopt}} << cut + "left by save.";
    }
    void an_attempt_cut_off_before_its_first_send_tells_what_the_earlier_send_did()
    {
        QFETCH(bool, expects_restart);
        QFETCH(QString, first);
        QFETCH(bool, unbuilt);
        QFETCH(bool, first_answered);
        QFETCH(std::vector<at::OwedAnswer>, owed);
        QFETCH(QString, shown);
        RunnerBench b;
        Steps steps{plain_step("save", first), plain_step("restart", "AT+REBOOT")};
        if (unbuilt) {
            // slot is stored only when save is answered, which does not happen in the rows that
            // use this. Building AT+USE while looking for earlier sends therefore meets a state
            // without it.
            steps[0].absorb = [](const at::Response&, OpState& state) -> std::optional<QString> {
                state.set("slot", 1);
                return std::nullopt;
            };
            steps.insert(steps.begin() + 1, Step("use", "doing use", "left by use", "unknown after use",
                                                 [](const OpState& state) {
                                                     return "AT+USE=" + QString::number(state.get<int>("slot"));
                                                 }));
        }
        Operation op("Job", steps);
        op.expects_restart = expects_restart;
        op.done_note = "Restarted.";
        QVERIFY(b.start(std::make_shared<const Operation>(op)));
        if (first_answered)
            b.ok_and_pass();
        // The connection is lost with the step's command held back from the wire, and owed lists
        // the commands before it, with their late answers if any came.
        b.channel->disconnect_held(owed);
        b.pass();
        QCOMPARE(b.shown(), shown);
        QCOMPARE(b.runner.outcome()->command, std::optional<QString>());  // nothing of it went out there
        // A restart taken from an earlier send has to be waited for like one just sent. A failure
        // must not set the runner waiting, even when it tells of another operation's restart.
        QCOMPARE(b.runner.awaiting_restart(), b.runner.outcome()->ok);
        QVERIFY(!b.runner.busy());
        QCOMPARE(b.channel->commands().size(), first_answered ? 2 : 1);
    }

    // The port fails while the attempt's own command is on the wire, after the worker heard an
    // earlier command that restarts the board answered OK: the board went because of that one.
    void a_command_on_the_wire_cut_off_by_an_earlier_restart_data()
    {
        using Owed = std::vector<at::OwedAnswer>;
        QTest::addColumn<bool>("expects_restart");
        QTest::addColumn<Owed>("owed");
        QTest::addColumn<QString>("shown");
        const QString cut = "\u26a0 Job failed at restart (AT+REBOOT): the board disconnected \u2014 ";
        QTest::newRow("the restart asked for, nothing owed") << true << Owed{} << "Job: done. Restarted.";
        QTest::newRow("the restart asked for, its own earlier send taken")
            << true << Owed{{"AT+REBOOT", QString("OK")}} << "Job: done. Restarted.";
        // The board was already restarting on AT+CONFDEF, so losing the connection does not show
        // that it took AT+REBOOT. The success this would otherwise be is withheld.
        QTest::newRow("another operation's restart taken")
            << true << Owed{{"AT+CONFDEF", QString("OK")}}
            << cut + "the board had taken the AT+CONFDEF sent before, which it answered with OK after its "
                     "time-out, and is restarting on it \u2014 it drops out of this list and comes back with its "
                     "factory settings.";
        // Without an OK nothing shows that the other restart happened, so the loss is taken for
        // the restart that was asked for.
        QTest::newRow("another operation's restart never answered")
            << true << Owed{{"AT+CONFDEF", std::nullopt}} << "Job: done. Restarted.";
        QTest::newRow("no restart expected, a restart taken")
            << false << Owed{{"AT+CONFDEF", QString("OK")}}
            << cut + "the board had taken the AT+CONFDEF sent before, which it answered with OK after its "
                     "time-out, and is restarting on it \u2014 it drops out of this list and comes back with its "
                     "factory settings.";
        // AT+SAVE does not restart the board and so does not explain the loss. The step's own
        // "unknown after" text is used.
        QTest::newRow("no restart expected, other commands taken")
            << false << Owed{{"AT+SAVE", QString("OK")}} << cut + "unknown after restart.";
    }
    void a_command_on_the_wire_cut_off_by_an_earlier_restart()
    {
        QFETCH(bool, expects_restart);
        QFETCH(std::vector<at::OwedAnswer>, owed);
        QFETCH(QString, shown);
        RunnerBench b;
        Operation op("Job", {plain_step("restart", "AT+REBOOT")});
        op.expects_restart = expects_restart;
        op.done_note = "Restarted.";
        QVERIFY(b.start(std::make_shared<const Operation>(op)));
        b.channel->disconnect(true, owed);
        b.pass();
        QCOMPARE(b.shown(), shown);
        QCOMPARE(b.runner.awaiting_restart(), b.runner.outcome()->ok);
    }

    // What an earlier send did belongs to the attempt that found it: the operation after that
    // restart sent its own commands, and its outcome says nothing of the earlier send, whether
    // the success hook starts it, it comes later on the same connection, or the board is back.
    void the_operation_after_a_restart_taken_before_tells_only_of_itself_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("restarts");  // the later operation restarts the board as well
        QTest::addColumn<QString>("shown");
        QTest::newRow("from the success hook") << "hook" << false << "Next: done. Next done.";
        QTest::newRow("from the success hook, restarting") << "hook" << true << "Next: done. Next done.";
        QTest::newRow("later") << "later" << false << "Next: done. Next done.";
        QTest::newRow("once the board is back, restarting") << "back" << true << "Next: done. Next done.";
    }
    void the_operation_after_a_restart_taken_before_tells_only_of_itself()
    {
        QFETCH(QString, when);
        QFETCH(bool, restarts);
        QFETCH(QString, shown);
        RunnerBench b;
        Operation restart("Job", {plain_step("save", "AT+SAVE"), plain_step("restart", "AT+REBOOT")});
        restart.expects_restart = true;
        restart.done_note = "Restarted.";
        Operation next("Next", {plain_step("next", restarts ? "AT+REBOOT" : "AT+NEXT")});
        next.expects_restart = restarts;
        next.done_note = "Next done.";
        const OperationPtr later = std::make_shared<const Operation>(next);
        OperationRunner::Hook then;
        if (when == "hook")
            then = [&b, later] { QVERIFY(b.runner.start(b.board(), later)); };
        QVERIFY(b.start(std::make_shared<const Operation>(restart), then));
        // AT+SAVE is held back, but an AT+REBOOT sent before was answered OK. The first operation
        // therefore ends as done, and its hook, if the row gave one, runs in the next pass.
        b.channel->disconnect_held({{"AT+REBOOT", QString("OK")}});
        b.pass();
        if (when != "hook") {
            QVERIFY(b.shown().contains("had taken the AT+REBOOT sent before"));
            if (when == "back")
                b.reconnect();
            QVERIFY(b.start(later));
        }
        QVERIFY(b.runner.busy());
        // No owed commands are passed here, so an earlier send named in the text could only be
        // left over from the first operation.
        if (restarts)
            b.channel->disconnect(true);
        else
            b.channel->answer_ok();
        b.pass();
        QCOMPARE(b.shown(), shown);
    }

    // After each accepted answer the runner publishes what the operation's state holds, not just
    // what that step added. So scans goes 0, 1, 2, 3 over the first four answers although only one
    // step scanned.
    void accepted_answers_publish_what_they_absorbed()
    {
        RunnerBench b;
        const Broadcast hall("Hall A", "A2B");
        Step create = plain_step("create", "AT+CREATE");
        create.absorb = [](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("instance", 2);
            s.set("created", 2);
            return std::nullopt;
        };
        Step scan = plain_step("scan", "AT+SCAN");
        scan.absorb = [hall](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("found", std::vector<Broadcast>{hall});
            return std::nullopt;
        };
        Step explore = plain_step("explore", "AT+EXPLORE");
        explore.absorb = [hall](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("explored", std::make_shared<const ExploreAnswer>(hall, std::nullopt, std::vector<QString>{"+PBSNKEXPLORE: ?"}));
            return std::nullopt;
        };
        QVERIFY(b.start(operation_of("All", {create, scan, plain_step("after", "AT+AFTER"), explore,
                                            plain_step("last", "AT+LAST")})));
        b.ok_and_pass();
        QCOMPARE(b.runner.created_instance(), std::optional<int>(2));
        QCOMPARE(b.runner.instance(), 2);
        QCOMPARE(b.runner.scans(), 0);
        b.ok_and_pass();
        QCOMPARE(b.runner.found(), std::vector<Broadcast>{hall});
        QVERIFY(b.runner.scanned());
        QCOMPARE(b.runner.scans(), 1);
        b.ok_and_pass();  // "found" is still in the state: counted again
        QCOMPARE(b.runner.scans(), 2);
        QVERIFY(!b.runner.explored());
        b.ok_and_pass();
        QCOMPARE(b.runner.scans(), 3);  // the "found" copy comes first, then "explored" wins
        QVERIFY(b.runner.explored());
        QCOMPARE(b.runner.explored()->raw, std::vector<QString>{"+PBSNKEXPLORE: ?"});
        const ExploreAnswerPtr answer = b.runner.explored();
        b.ok_and_pass();  // a later step republishes the very same answer, not a new one
        QCOMPARE(b.runner.explored(), answer);
    }

    // The number is the length of the hidden text: s3cret{x} has 9 characters, s3cret has 6. In
    // the second row an identifier stands where a plain number could, and the passphrase after it
    // must still be masked.
    void a_failed_passphrase_step_never_shows_the_passphrase_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown");
        QTest::newRow("source passphrase") << "AT+PBSRCCONF=0,\"CODE\",\"s3cret{x}\""
                                           << "AT+PBSRCCONF=0,\"CODE\",\"<redacted:9>\"";
        QTest::newRow("listener start by identifier") << "AT+PBSNKSTART=1A2B3C,\"s3cret\""
                                                      << "AT+PBSNKSTART=1A2B3C,\"<redacted:6>\"";
    }
    void a_failed_passphrase_step_never_shows_the_passphrase()
    {
        QFETCH(QString, command);
        QFETCH(QString, shown);
        RunnerBench b;
        QVERIFY(b.start(operation_of("Encrypt", {plain_step("code", command)})));
        QCOMPARE(b.channel->commands(), QStringList{command});  // the board gets it whole
        b.channel->time_out();
        b.pass();
        QCOMPARE(*b.runner.outcome()->command, shown);
        QVERIFY(b.shown().contains(shown));
        QVERIFY(!b.shown().contains("s3cret"));
        // Declining writes a new text about the failed command, so the mask is checked again
        // there.
        b.runner.decline_retry("not now");
        QVERIFY(!b.shown().contains("s3cret"));
    }

    // The step accepts code 22 as a good result, so both rows succeed. refusal_lands alone decides
    // whether such an answer counts as a change on the board and sets the unsaved mark.
    void a_refusal_that_lands_counts_as_a_change_data()
    {
        QTest::addColumn<bool>("refusal_lands");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("lands") << true << true;
        QTest::newRow("does not land") << false << false;
    }
    void a_refusal_that_lands_counts_as_a_change()
    {
        QFETCH(bool, refusal_lands);
        QFETCH(bool, unsaved);
        RunnerBench b;
        Step remove = plain_step("delete", "AT+DELETE");
        remove.accepts = [](const at::Response& r) { return r.ok() || at::error_code(r.final) == 22; };
        remove.refusal_lands = refusal_lands;
        QVERIFY(b.start(operation_of("Delete", {remove})));
        b.channel->answer("+CME ERROR: 22");
        b.pass();
        QVERIFY(b.runner.outcome()->ok);
        QCOMPARE(b.runner.unsaved(), unsaved);
    }
};

QTEST_GUILESS_MAIN(TestRunnerHarvest)
#include "tst_runner_harvest.moc"
