// Starting and stopping a listener: the commands each firmware and configuration gets, and how
// the runner ends the operations on each answer the board may give.
#include "ostravel/control/sink_ops.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"
#include "runner_bench.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

namespace {

// Marked as clear, yet the rows with a passphrase still expect it in the start: the given code
// decides that, not the broadcast's flag.
const Broadcast HALL_A("Hall A", "1A2B3C", false, QString("C0:11:22:33:44:55"), QString("1"), QString("0"));

// Absent for "-": the table's spelling of none.
std::optional<QString> given(const QString& text)
{
    return text == "-" ? std::nullopt : std::optional<QString>(text);
}

// Every step's command as the runner first builds it, from the start state.
QStringList commands_of(const Operation& op)
{
    // No answers are fed in between the steps, so this shows the planned sequence only. What the
    // runner does after a refusal is tested through the bench further down.
    OpState state = op.state;
    QStringList out;
    for (const Step& step : op.steps)
        out << step.command(state);
    return out;
}

}  // namespace

// The first slots look at the operation as built, the later ones run it. On the bench, start sends
// the first command, answer supplies the final line to the one in flight, and pass lets the runner
// act on it and send the next or end. Leaving out a pass would leave the runner on the old step.
class TestSinkOps : public QObject
{
    Q_OBJECT
private slots:
    // The marks "-", "?" and -1 stand for values that are absent, because an empty string and side
    // 0 are real inputs with rows of their own.
    void start_commands_data()
    {
        QTest::addColumn<QString>("firmware");  // "-" for none
        QTest::addColumn<QString>("typed");     // "-" when no name was typed
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("code");      // "-" for none
        QTest::addColumn<int>("side");          // -1 for none
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("held");      // the board's sink language: "-" no status, "?" unread
        QTest::addColumn<QStringList>("commands");
        const QString stop = "AT+PBSNKSTOP";
        const QString by_id = "AT+PBSNKSTART=1A2B3C";
        QTest::newRow("current firmware, picked, side and language")
            << "1.3.0" << "-" << false << "-" << 1 << "eng" << "-"
            << QStringList{stop, "AT+PBSNKCONF=\"LOC\",1", "AT+PBSNKCONF=\"LANG\",\"eng\"", by_id};
        // The passphrase follows the identifier as a second, quoted field; without one the start
        // ends at the identifier.
        QTest::newRow("with a passphrase")
            << "1.3.0" << "-" << false << "secret" << 1 << "eng" << "-"
            << QStringList{stop, "AT+PBSNKCONF=\"LOC\",1", "AT+PBSNKCONF=\"LANG\",\"eng\"", by_id + ",\"secret\""};
        // Side 1 and language eng are given but not sent on this firmware. The empty quotes hold
        // the passphrase's place, since the identifier has to stay the third field.
        QTest::newRow("1.2.1: delete, by scanned name, no settings")
            << "1.2.1" << "-" << false << "-" << 1 << "eng" << "eng"
            << QStringList{stop, "AT+PBSRCDEL=0", "AT+PBSNKSTART=\"Hall A\",\"\",1A2B3C"};
        QTest::newRow("1.2.1 with a passphrase")
            << "1.2.1" << "-" << false << "pw" << -1 << "" << "-"
            << QStringList{stop, "AT+PBSRCDEL=0", "AT+PBSNKSTART=\"Hall A\",\"pw\",1A2B3C"};
        // The boundary belongs to the newer behaviour: 1.2.2 itself gets no delete, sends its
        // settings and starts by identifier, where 1.2.1 differs in all three.
        QTest::newRow("1.2.2 is at every floor")
            << "1.2.2" << "-" << false << "-" << 2 << "" << "-" << QStringList{stop, "AT+PBSNKCONF=\"LOC\",2", by_id};
        // A missing or unreadable version is treated as current, so neither this row nor the next
        // gets the delete.
        QTest::newRow("no firmware: current sequence")
            << "-" << "-" << false << "-" << 1 << "" << "-" << QStringList{stop, "AT+PBSNKCONF=\"LOC\",1", by_id};
        QTest::newRow("unreadable firmware: current sequence")
            << "beta" << "-" << false << "-" << -1 << "" << "-" << QStringList{stop, by_id};
        // The 0 after the typed name asks for a prefix match and 1 for an exact one; a passphrase
        // comes after that flag.
        QTest::newRow("typed name, prefix")
            << "1.3.0" << "Hall" << false << "-" << -1 << "" << "?" << QStringList{stop, "AT+PBSNKSTART=\"Hall\",0"};
        QTest::newRow("typed name, exact, passphrase")
            << "1.3.0" << "Hall" << true << "pw" << -1 << "" << "-"
            << QStringList{stop, "AT+PBSNKSTART=\"Hall\",1,\"pw\""};
        // A typed name has the same start form on either firmware. Only the steps before it still
        // depend on the version, here the delete.
        QTest::newRow("typed name on 1.2.1 keeps its form")
            << "1.2.1" << "Hall" << false << "-" << -1 << "" << "-"
            << QStringList{stop, "AT+PBSRCDEL=0", "AT+PBSNKSTART=\"Hall\",0"};
        // What counts is whether a name was set, not whether it has text, so an empty one does not
        // fall back to the picked identifier.
        QTest::newRow("empty typed name counts as typed")
            << "1.3.0" << "" << false << "-" << -1 << "" << "-" << QStringList{stop, "AT+PBSNKSTART=\"\",0"};
        // An empty passphrase is the same as none in every form. By identifier and by typed name
        // the field is left off, while by scanned name it stays as empty quotes.
        QTest::newRow("empty passphrase by identifier") << "1.3.0" << "-" << false << "" << -1 << "" << "-"
                                                        << QStringList{stop, by_id};
        QTest::newRow("empty passphrase by typed name") << "1.3.0" << "Hall" << false << "" << -1 << "" << "-"
                                                        << QStringList{stop, "AT+PBSNKSTART=\"Hall\",0"};
        QTest::newRow("empty passphrase by scanned name")
            << "1.2.0" << "-" << false << "" << -1 << "" << "-"
            << QStringList{stop, "AT+PBSRCDEL=0", "AT+PBSNKSTART=\"Hall A\",\"\",1A2B3C"};
        // With no language chosen, an empty value is sent only when the board's own language was
        // read, so that an old choice does not stay in force.
        QTest::newRow("empty language clears a held one")
            << "1.3.0" << "-" << false << "-" << -1 << "" << "eng"
            << QStringList{stop, "AT+PBSNKCONF=\"LANG\",\"\"", by_id};
        // Having read the value is enough, even when it is already empty; the text held is not
        // compared.
        QTest::newRow("empty language clears a held empty one")
            << "1.3.0" << "-" << false << "-" << -1 << "" << ""
            << QStringList{stop, "AT+PBSNKCONF=\"LANG\",\"\"", by_id};
        // A status whose language was not read sends nothing, just like no status at all.
        QTest::newRow("empty language, unread: nothing sent")
            << "1.3.0" << "-" << false << "-" << -1 << "" << "?" << QStringList{stop, by_id};
        // 0 is a side in its own right, so it must be told apart from having none.
        QTest::newRow("side 0 is sent") << "1.3.0" << "-" << false << "-" << 0 << "" << "-"
                                        << QStringList{stop, "AT+PBSNKCONF=\"LOC\",0", by_id};
    }
    void start_commands()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, typed);
        QFETCH(bool, exact);
        QFETCH(QString, code);
        QFETCH(int, side);
        QFETCH(QString, language);
        QFETCH(QString, held);
        QFETCH(QStringList, commands);
        SinkConfig config(HALL_A);
        config.name = given(typed);
        config.exact = exact;
        config.code = given(code);
        // Turns the table's -1 into an absent side before start_sink sees it.
        config.location = side < 0 ? std::nullopt : std::optional<int>(side);
        config.language = language;
        BoardStatus status;
        // For "-" this stores the dash as a language, which does no harm because the status is
        // then not passed on below.
        status.sink_language_value = held == "?" ? std::nullopt : std::optional<QString>(held);
        const Operation op = start_sink(config, 0, held == "-" ? nullptr : &status, given(firmware));
        QCOMPARE(commands_of(op), commands);
        QCOMPARE(op.title, QString("Start the sink"));
        // The note speaks of a search that has started, since an accepted start does not yet mean
        // that the broadcast was found.
        QCOMPARE(op.done_note, QString(strings::SINK_SEARCH_STARTED));
        QCOMPARE(op.rereads, REREADS_CONFIGURATION);
        // A start changes the board's state but does not save it and expects no restart.
        QVERIFY(op.changes && !op.saves && !op.self_persists && !op.expects_restart);
    }

    void start_state_names_the_target()
    {
        SinkConfig config(HALL_A);
        config.name = "Hall";
        config.exact = true;
        config.code = "pw";
        // With a typed name the state holds no identifier, so no step can mix the typed name with
        // the picked broadcast's identifier. Instance 2 is used because 0 would not show whether
        // the number is passed through.
        const Operation typed = start_sink(config, 2, nullptr, QString("1.3.0"));
        QCOMPARE(typed.state, (OpState{{"instance", 2}, {"JOIN_NAME", QString("Hall")}, {"JOIN_CODE", QString("pw")},
                                       {"JOIN_ID", OpValue()}, {"JOIN_EXACT", true}}));
        // With the typed name removed, JOIN_NAME falls back to the scanned name and JOIN_ID is
        // filled in.
        config.name.reset();
        // The code is set but null, and the state must hold no passphrase for it, the same as when
        // none is given.
        config.code = QString();
        const Operation picked = start_sink(config, 2, nullptr, QString("1.2.0"));
        QCOMPARE(picked.state, (OpState{{"instance", 2}, {"JOIN_NAME", QString("Hall A")}, {"JOIN_CODE", OpValue()},
                                        {"JOIN_ID", QString("1A2B3C")}, {"JOIN_EXACT", true}}));
        // Step 0 is the stop, so step 1 is the delete, and it must name instance 2 like the state
        // does.
        QCOMPARE(commands_of(picked).at(1), QString("AT+PBSRCDEL=2"));
    }

    // The rows give the final line answering the start itself; the steps before it are answered in
    // the test body. The last column tells whether the runner then reports changes not yet saved.
    void start_answers_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left_behind");  // "-" for none
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("unsaved");
        const QString started = strings::SINK_SEARCH_STARTED;
        QTest::newRow("OK") << "1.3.0" << "OK" << true << started << "-" << false << true;
        // An error line that still counts as success: same message as OK, no retry, and unsaved
        // changes.
        QTest::newRow("searching (19) is a start")
            << "1.3.0" << "+CME ERROR: 19" << true << started << "-" << false << true;
        QTest::newRow("already listening (13)")
            << "1.3.0" << "+CME ERROR: 13" << false
            << "the board is already listening \u2014 stop it before changing this (EACCES 13)"
            << strings::LEFT_SINK_START << true << false;
        // 120 leaves a different note from the other refusals, because here the sink still has a
        // source and goes on with it.
        QTest::newRow("keeps its source (120)")
            << "1.3.0" << "+CME ERROR: 120" << false
            << "the sink already has a source and keeps it (EALREADY 120) \u2014 stop the sink and start it again"
            << strings::MET_SINK_START << true << false;
        // A code without a text of its own for the start gets the general wording for that error.
        QTest::newRow("rejected value (22)") << "1.3.0" << "+CME ERROR: 22" << false
                                             << "The board rejected that value. (EINVAL 22)" << strings::LEFT_SINK_START
                                             << true << false;
        // The older sequence has passed its delete by the time the start is refused, so the note
        // on what is left behind differs from the one for current firmware.
        QTest::newRow("refused on old firmware leaves no broadcast")
            << "1.2.1" << "ERROR" << false << "The board rejected the command." << strings::LEFT_SINK_OWN_GONE << true
            << false;
    }
    void start_answers()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, final);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, left_behind);
        QFETCH(bool, retry);
        QFETCH(bool, unsaved);
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(start_sink(SinkConfig(HALL_A), 0, nullptr, firmware))));
        // The pre-start stop goes on whatever the board says; the delete takes "nothing to delete".
        bench.channel->answer("+CME ERROR: 13");
        bench.pass();
        // The older sequence has one more step to answer before the start. The 22 taken here for
        // the delete is a failure when it answers the start.
        if (firmware == "1.2.1") {
            bench.channel->answer("+CME ERROR: 22");
            bench.pass();
        }
        // The runner must still be busy with the start as its latest command; otherwise the final
        // line from the table would go to some other step.
        QVERIFY(bench.runner.busy());
        QVERIFY(bench.channel->commands().back().startsWith("AT+PBSNKSTART="));
        // The start waits with a time-out of its own, not the one used for settings.
        QCOMPARE(bench.channel->sent().back().timeout, JOIN_TIMEOUT);
        bench.channel->answer(final);
        bench.pass();
        QVERIFY(!bench.runner.busy());
        const Outcome& outcome = *bench.runner.outcome();
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.left_behind.value_or("-"), left_behind);
        QCOMPARE(outcome.retry_offered, retry);
        // Only an accepted start leaves something to save. In the old firmware row the delete was
        // answered with 22, so nothing was removed there either.
        QCOMPARE(bench.runner.unsaved(), unsaved);
    }

    // Before a start the stop only clears the way, so no refusal may end the operation. The same
    // answers are judged more strictly when stopping is the operation itself, see stop_answers.
    void the_pre_start_stop_takes_any_answer_data()
    {
        QTest::addColumn<QString>("final");
        QTest::newRow("OK") << "OK";
        QTest::newRow("not listening") << "+CME ERROR: 120";
        QTest::newRow("refused") << "+CME ERROR: 13";
        QTest::newRow("bare error") << "ERROR";
        // A code that is not even a number must not hold up the start.
        QTest::newRow("anything else") << "+CME ERROR: x";
    }
    void the_pre_start_stop_takes_any_answer()
    {
        QFETCH(QString, final);
        RunnerBench bench;
        // No firmware, side or language is given, so the start follows the stop directly and a
        // single answer is enough to reach it.
        QVERIFY(bench.start(std::make_shared<const Operation>(start_sink(SinkConfig(HALL_A), 0, nullptr, {}))));
        QCOMPARE(bench.channel->sent().front().timeout, SINK_STOP_TIMEOUT);
        bench.channel->answer(final);
        bench.pass();
        QCOMPARE(bench.channel->commands(), (QStringList{"AT+PBSNKSTOP", "AT+PBSNKSTART=1A2B3C"}));
    }

    void an_unanswered_setting_names_it_data()
    {
        // The stop is step one. One answer therefore leaves the side waiting, and two answers
        // leave the language waiting.
        QTest::addColumn<int>("answered");  // steps answered OK before the time-out
        QTest::addColumn<QString>("left_behind");
        QTest::newRow("side") << 1 << "the side was sent but never answered, so what the sink is set to is unknown";
        QTest::newRow("language") << 2
                                  << "the language was sent but never answered, so what the sink is set to is unknown";
    }
    void an_unanswered_setting_names_it()
    {
        QFETCH(int, answered);
        QFETCH(QString, left_behind);
        SinkConfig config(HALL_A);
        config.location = 1;
        config.language = "eng";
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(start_sink(config, 0, nullptr, QString("1.3.0")))));
        for (int i = 0; i < answered; ++i)
            bench.ok_and_pass();
        // Makes sure that a setting is the command in flight before the time-out is raised.
        QCOMPARE(bench.channel->sent().back().timeout, COMMAND_TIMEOUT);
        // After a time-out nobody knows whether the board took the value, so the note says
        // unknown, unlike the one for a refused setting.
        bench.channel->time_out();
        bench.pass();
        QCOMPARE(bench.runner.outcome()->left_behind.value_or("-"), left_behind);
    }

    void a_setting_refused_while_listening()
    {
        SinkConfig config(HALL_A);
        config.location = 1;
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(start_sink(config, 0, nullptr, QString("1.3.0")))));
        bench.ok_and_pass();
        // The stop was accepted, so this 13 answers the side setting.
        bench.channel->answer("+CME ERROR: 13");
        bench.pass();
        const Outcome& outcome = *bench.runner.outcome();
        QCOMPARE(outcome.step, std::optional<QString>("Configure sink"));
        QCOMPARE(outcome.message,
                 QString("the board is already listening \u2014 stop it before changing this (EACCES 13)"));
        // A refusal is a clear answer, so the note speaks of a sink set in part and not of an
        // unknown state.
        QCOMPARE(outcome.left_behind, std::optional<QString>(strings::LEFT_SINK_PART_SET));
        // No retry here, although a start refused with the same code 13 and the same message does
        // offer one.
        QVERIFY(!outcome.retry_offered);
    }

    // 120 means that the board was not listening, which is what a stop is meant to bring about, so
    // it counts as done.
    void stop_answers_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("already stopped (120)") << "+CME ERROR: 120" << true;
        // Accepted as the answer to the stop before a start, but a failure here, where the stop is
        // the whole purpose.
        QTest::newRow("refused (13)") << "+CME ERROR: 13" << false;
        // 22 is accepted from the delete step only; the stop must not share that allowance.
        QTest::newRow("nothing to delete is no stop (22)") << "+CME ERROR: 22" << false;
    }
    void stop_answers()
    {
        QFETCH(QString, final);
        QFETCH(bool, ok);
        const Operation op = stop_sink();
        QCOMPARE(op.title, QString("Stop the sink"));
        // Unlike a start, a stop asks for nothing to be read again afterwards.
        QCOMPARE(op.rereads, REREADS_NOTHING);
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(op)));
        QCOMPARE(bench.channel->commands(), QStringList{"AT+PBSNKSTOP"});
        QCOMPARE(bench.channel->sent().front().timeout, SINK_STOP_TIMEOUT);
        bench.channel->answer(final);
        bench.pass();
        QCOMPARE(bench.runner.outcome()->ok, ok);
        // Only a failed stop leaves something to tell, so the expected note follows from the ok
        // column.
        const QString left_behind = ok ? QString("-") : QString(strings::LEFT_SINK_STOP);
        QCOMPARE(bench.runner.outcome()->left_behind.value_or("-"), left_behind);
    }

    void search_started_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("started");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("19") << "+CME ERROR: 19" << true;
        // Blanks around the code are ignored before it is compared.
        QTest::newRow("19 with blanks") << "+CME ERROR:  19 " << true;
        QTest::newRow("120") << "+CME ERROR: 120" << false;
        // The code is compared whole: 190 begins with 19 but is not a start.
        QTest::newRow("190") << "+CME ERROR: 190" << false;
        QTest::newRow("bare ERROR") << "ERROR" << false;
    }
    void search_started()
    {
        QFETCH(QString, final);
        QFETCH(bool, started);
        // The response has no information lines, so the final line alone decides.
        QCOMPARE(_search_started(at::Response{{}, final}), started);
    }

    // The passphrase sits second by identifier and by scanned name but third by typed name, and
    // the masking has to find it in each place.
    void the_passphrase_is_masked_in_every_start_form_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("typed");
        QTest::newRow("by identifier") << "1.3.0" << false;
        QTest::newRow("by scanned name") << "1.2.1" << false;
        QTest::newRow("by typed name") << "1.3.0" << true;
    }
    void the_passphrase_is_masked_in_every_start_form()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, typed);
        SinkConfig config(HALL_A);
        config.code = "secret12";
        if (typed)
            config.name = "Hall";
        const Operation op = start_sink(config, 0, nullptr, firmware);
        const QString start = commands_of(op).back();
        // The raw command must hold the passphrase, or the masking check after it would pass
        // without testing anything.
        QVERIFY(start.contains("secret12"));
        QVERIFY2(!redact(start).contains("secret12"), qPrintable(redact(start)));
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(op)));
        // Answers OK until the last step has been sent. By identifier that is one answer, for stop
        // and start; on 1.2.1 it is two, as the delete comes between. The cast is there because Qt
        // sizes are signed and the vector's size is not.
        while (size_t(bench.channel->commands().size()) < op.steps.size())
            bench.ok_and_pass();
        // The start is made to fail because a failure puts the command into the text shown to the
        // user.
        bench.channel->answer("+CME ERROR: 22");
        bench.pass();
        QVERIFY(!bench.runner.outcome()->ok);
        QVERIFY(!bench.shown().contains("secret12"));
        // The start must appear in the shown text; without this check, showing nothing at all
        // would pass as masked.
        QVERIFY(bench.shown().contains("AT+PBSNKSTART="));
    }

    // The value goes into the command untouched, quotes and comma included, so quoting is up to
    // the caller.
    void a_setting_step_sends_its_value_as_given()
    {
        const Step step = _sink_setting_step("VOL", "\"x\",3", "turning it up");
        QCOMPARE(step.command(OpState{}), QString("AT+PBSNKCONF=\"VOL\",\"x\",3"));
        QCOMPARE(step.doing, QString("turning it up"));
        // A setting without a word of its own is named by its key in lower case, here vol, where
        // LOC reads as the side and LANG as the language.
        QCOMPARE(step.unknown, QString("the vol was sent but never answered, so what the sink is set to is unknown"));
        // The step key does not depend on the setting, so a refused side and a refused language
        // are both reported as Configure sink.
        QCOMPARE(step.key, QString("Configure sink"));
    }
};

QTEST_GUILESS_MAIN(TestSinkOps)
#include "tst_sink_ops.moc"
