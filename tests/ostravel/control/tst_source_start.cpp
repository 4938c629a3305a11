/*
 * Checks the plan that start_source makes for putting a broadcast on the air: the commands, their
 * order and the texts that go with them. The main table fills a SourceConfig and a BoardStatus
 * from setup functions, asks for the operation and turns its steps into commands. Two routes come
 * out: changes made in place on the existing broadcast, or a delete and create followed by the
 * configuration. Further tests run a plan against a scripted channel until one command is refused,
 * and check the step builders and the name comparison by themselves.
 */
#include "ostravel/control/source_start.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

#include "runner_bench.h"
#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

#include <functional>

using namespace ostravel;
using namespace ostravel::test;
using ConfigSetup = std::function<void(SourceConfig&)>;

// Lets SourceSettings travel through addColumn and QFETCH, which pass values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ostravel::SourceSettings)

namespace {

const QString NAME_CMD = "AT+PBSRCCONF=0,\"NAME\",\"Hall A\"";
const QString START = "AT+PBSRCSTART=0";
// The common opening of a rebuild. The name comes after the create because deleting the old
// broadcast takes its settings with it.
const QStringList REBUILD{"AT+PBSRCDEL=0", "AT+PBSRCCREATE", NAME_CMD};

// The commands of every step, built against the operation's start state.
QStringList commands(const Operation& operation)
{
    QStringList out;
    // No answer is absorbed between the steps, so the commands after a create still carry the
    // instance number the operation began with, 0 in the table below.
    for (const Step& step : operation.steps)
        out << step.command(operation.state);
    return out;
}

QStringList doings(const Operation& operation)
{
    QStringList out;
    for (const Step& step : operation.steps)
        out << step.doing;
    return out;
}

// An idle stereo broadcast holding the language eng and the stream name Main on subgroup 0,
// encryption off.
void idle(BoardStatus& s)
{
    read_through(s);
}

// Sets the raw reading and the parsed number together, so the status doesn't contradict itself
// whichever of the two is looked at.
void with_state(BoardStatus& s, int number)
{
    read_through(s);
    s.broadcast = value(QString::number(number));
    s.broadcast_number = number;
}

// Both tags of subgroup 0 end as failed readings on top of an empty Reading, so the status holds
// no language and no stream name that a plan would need to keep or clear.
void idle_untagged(BoardStatus& s)
{
    read_through(s);
    s.streams[0].lang = failed(Reading(), "61");
    s.streams[0].name = failed(Reading(), "61");
}

// The sides are the reverse of the usual order: subgroup 0 carries the right channel and subgroup
// 1 the left. A plan that fell back to the default order would show up in the expected commands.
void streaming_split_swapped(BoardStatus& s)
{
    split_read_through(s);
    s.broadcast_number = STREAMING_NUMBER;
    s.streams[0].channel_value = AUD_SRC_RIGHT;
    s.streams[1].channel_value = AUD_SRC_LEFT;
}

// One stream at location 2, not the 1 that a first stream gets in the split and stereo layouts, so
// a lost location can be told from a carried one.
void streaming_mono(BoardStatus& s)
{
    read_through(s);
    s.broadcast_number = STREAMING_NUMBER;
    s.streams[0].stream_count_value = 1;
    s.streams[0].location_value = 2;
}

// Clears the subgroup count and the streams as well as the reading, since a number left from an
// earlier reading would still give a shape.
void shape_unknown(BoardStatus& s)
{
    idle_untagged(s);
    s.subgroups = unrecognised("??");
    s.subgroup_count.reset();
    s.streams.clear();
}

// Gives the languages and stream names of subgroups 0 and 1; those of subgroup 1 are empty unless
// given. The lambda captures by value because it runs long after the arguments of this call are
// gone.
ConfigSetup tagged(QString l0, QString n0, QString l1 = {}, QString n1 = {})
{
    return [=](SourceConfig& c) {
        c.languages = {l0, l1};
        c.names = {n0, n1};
    };
}

// Runs the two setups in order, so the second can overwrite what the first one set. The "split to
// one subgroup" row relies on this to turn the split choice of two around.
ConfigSetup also(ConfigSetup first, std::function<void(SourceConfig&)> then)
{
    return [=](SourceConfig& c) {
        first(c);
        then(c);
    };
}

}  // namespace

class TestSourceStart : public QObject
{
    Q_OBJECT
private slots:
    // A row gives the configuration, the status and the firmware, and expects the route and the
    // exact list of commands. The order in the list counts as much as its content.
    void steps_data()
    {
        QTest::addColumn<ConfigSetup>("config_setup");
        QTest::addColumn<StatusSetup>("status_setup");
        QTest::addColumn<versions::Firmware>("firmware");
        QTest::addColumn<bool>("in_place");
        QTest::addColumn<QStringList>("expected");
        const versions::Firmware recent("1.3.0");
        const ConfigSetup eng_main = tagged("eng", "Main");
        const QString lang0 = "AT+PBGRPCONF=0,0,\"LANG\",\"eng\"";
        const QString main0 = "AT+PBGRPCONF=0,0,\"NAME\",\"Main\"";
        const QString clear_name0 = "AT+PBGRPCONF=0,0,\"NAME\",\"\"";

        QTest::newRow("idle, languages kept: in place")
            << eng_main << StatusSetup(idle) << recent << true << QStringList{NAME_CMD, lang0, main0, START};
        // A language of blanks counts as none. The board still holds eng, and the plan drops it by
        // rebuilding rather than by sending an empty LANG; the stream name is then sent as usual.
        QTest::newRow("idle, held language left empty: rebuilt")
            << tagged(" \t", "Main") << StatusSetup(idle) << recent << false << REBUILD + QStringList{main0, START};
        // With nothing held and nothing given there is nothing to clear, so no tag command is sent
        // and the broadcast can stay.
        QTest::newRow("idle, no language held or given: in place")
            << tagged("", "") << StatusSetup(idle_untagged) << recent << true << QStringList{NAME_CMD, START};
        // Unlike a language, a held stream name can be cleared where it is: the two blanks are
        // trimmed and NAME goes out with an empty value.
        QTest::newRow("idle, held name cleared in place")
            << tagged("eng", "  ") << StatusSetup(idle) << versions::Firmware("1.2.2") << true
            << QStringList{NAME_CMD, lang0, clear_name0, START};
        // Three known states other than idle take the rebuild route although the configuration
        // matches what the board holds. The inner lambda copies state because it runs after the
        // loop has ended.
        for (const int state : {STARTING_NUMBER, STREAMING_NUMBER, STOPPED_NUMBER}) {
            QTest::addRow("state %d: rebuilt", state)
                << eng_main << StatusSetup([state](BoardStatus& s) { with_state(s, state); }) << recent << false
                << REBUILD + QStringList{lang0, main0, START};
        }
        // An unknown state is treated like a busy one: without a number saying that the broadcast
        // is idle, the plan doesn't try to change it in place.
        QTest::newRow("state unknown: rebuilt")
            << eng_main << StatusSetup([](BoardStatus& s) {
                   read_through(s);
                   s.broadcast = placeholder(NOT_CONFIGURED);
                   s.broadcast_number.reset();
               })
            << recent << false << REBUILD + QStringList{lang0, main0, START};

        // The firmware matrix: what each version withholds.
        const ConfigSetup everything = also(eng_main, [](SourceConfig& c) { c.identifier = "a1b2"; });
        // The identifier a1b2 is padded to six digits and put in upper case, and it goes out
        // without quotes.
        const QString id = "AT+PBSRCCONF=0,\"ID\",00A1B2";
        const QString code_off = "AT+PBSRCCONF=0,\"CODE\",\"\"";
        // A version that is absent, empty or unreadable withholds nothing. CODE is sent with an
        // empty value even though the status reports encryption off, which the rows from 1.2.0 on
        // leave out.
        QTest::newRow("firmware none") << everything << StatusSetup(idle) << versions::Firmware() << true
                                       << QStringList{NAME_CMD, code_off, id, lang0, main0, START};
        QTest::newRow("firmware empty") << everything << StatusSetup(idle) << versions::Firmware("") << true
                                        << QStringList{NAME_CMD, code_off, id, lang0, main0, START};
        QTest::newRow("firmware garbage") << everything << StatusSetup(idle) << versions::Firmware("garbage") << true
                                          << QStringList{NAME_CMD, code_off, id, lang0, main0, START};
        // This version gets no LANG command, so the held eng can't be replaced in place and the
        // plan rebuilds. The identifier and both tags are then left out, although the
        // configuration gives them.
        QTest::newRow("firmware 1.0.9: held language forces a rebuild")
            << everything << StatusSetup(idle) << versions::Firmware("1.0.9") << false
            << REBUILD + QStringList{code_off, START};
        // Same version, but with no language held there is nothing stale to remove, so the
        // broadcast stays in place.
        QTest::newRow("firmware 1.0.9, nothing held: in place")
            << everything << StatusSetup(idle_untagged) << versions::Firmware("1.0.9") << true
            << QStringList{NAME_CMD, code_off, START};
        // LANG is sent from here on, while the identifier and the stream name are still withheld.
        // The held name Main doesn't force a rebuild the way a held language does at 1.0.9.
        QTest::newRow("firmware 1.1.0") << everything << StatusSetup(idle) << versions::Firmware("1.1.0") << true
                                        << QStringList{NAME_CMD, code_off, lang0, START};
        // Without a report on encryption the empty CODE is left out, in contrast to the row above,
        // where the status reports it as off.
        QTest::newRow("firmware 1.1.0, encryption unreported")
            << everything << StatusSetup([](BoardStatus& s) {
                   read_through(s);
                   s.encrypted.reset();
               })
            << versions::Firmware("1.1.0") << true << QStringList{NAME_CMD, lang0, START};
        // The identifier appears at this version, and the empty CODE is no longer sent because the
        // status already reports encryption off.
        QTest::newRow("firmware 1.2.0") << everything << StatusSetup(idle) << versions::Firmware("1.2.0") << true
                                        << QStringList{NAME_CMD, id, lang0, START};
        QTest::newRow("firmware 1.2.1") << everything << StatusSetup(idle) << versions::Firmware("1.2.1") << true
                                        << QStringList{NAME_CMD, id, lang0, START};
        // Of the versions in these rows, 1.2.2 is the lowest that gets the stream name; 1.2.1
        // still leaves it out.
        QTest::newRow("firmware 1.2.2") << everything << StatusSetup(idle) << versions::Firmware("1.2.2") << true
                                        << QStringList{NAME_CMD, id, lang0, main0, START};

        // Settings.
        QTest::newRow("encryption turned off")
            << eng_main << StatusSetup([](BoardStatus& s) {
                   read_through(s);
                   s.encrypted = true;
                   s.code = value("0123456789abcdef");
               })
            << recent << true << QStringList{NAME_CMD, code_off, lang0, main0, START};
        // Blanks are part of a passphrase, so it is sent as typed, unlike names, languages and
        // identifiers, which are trimmed.
        QTest::newRow("encrypted, passphrase untrimmed")
            << also(eng_main, [](SourceConfig& c) {
                   c.encrypted = true;
                   c.code = " pass phrase ";
               })
            << StatusSetup(idle) << recent << true
            << QStringList{NAME_CMD, "AT+PBSRCCONF=0,\"CODE\",\" pass phrase \"", lang0, main0, START};
        // Formatting would turn a blank identifier into 000000, so the plan has to treat it as
        // absent before it is formatted.
        QTest::newRow("identifier of spaces: none")
            << also(eng_main, [](SourceConfig& c) { c.identifier = "   "; }) << StatusSetup(idle) << recent << true
            << QStringList{NAME_CMD, lang0, main0, START};
        // Broadcast settings go out as name, preset, passphrase and identifier, before the tags of
        // a stream. The start comes last, because a broadcast on the air takes no change.
        QTest::newRow("settings in order")
            << also(everything, [](SourceConfig& c) {
                   c.preset = 2;
                   c.encrypted = true;
                   c.code = "secretsecret";
               })
            << StatusSetup(idle) << recent << true
            << QStringList{NAME_CMD, "AT+PBSRCCONF=0,\"PRESET\",2", "AT+PBSRCCONF=0,\"CODE\",\"secretsecret\"", id,
                           lang0, main0, START};

        // Shapes.
        const ConfigSetup two = [](SourceConfig& c) {
            c.split = true;
            c.languages = {"eng", "deu"};
            c.names = {"Main", "Zweit"};
        };
        // The subgroup count comes first, since subgroup 1 has to exist before it is addressed.
        // Then a whole subgroup is set at a time: stream count, source, language, name and
        // location. Subgroup 0 gets source 1 and location 1, subgroup 1 gets 2 and 2.
        QTest::newRow("stereo to split")
            << two << StatusSetup(idle) << recent << true
            << QStringList{NAME_CMD,
                           "AT+PBSRCCONF=0,\"SUBGROUPS\",2",
                           "AT+PBGRPCONF=0,0,\"STREAMS\",1",
                           "AT+PBGRPCONF=0,0,\"AUD_SRC\",1",
                           lang0,
                           main0,
                           "AT+PBSTRMCONF=0,0,0,\"LOC\",1",
                           "AT+PBGRPCONF=0,1,\"STREAMS\",1",
                           "AT+PBGRPCONF=0,1,\"AUD_SRC\",2",
                           "AT+PBGRPCONF=0,1,\"LANG\",\"deu\"",
                           "AT+PBGRPCONF=0,1,\"NAME\",\"Zweit\"",
                           "AT+PBSTRMCONF=0,1,0,\"LOC\",2",
                           START};
        // Both locations belong to subgroup 0 here, and its tags follow the layout. The second
        // language and name, deu and Zweit, are still in the configuration but aren't sent, as
        // there is no subgroup 1 to take them.
        QTest::newRow("split to one subgroup")
            << also(two, [](SourceConfig& c) { c.split = false; }) << StatusSetup(split_read_through) << recent
            << true
            << QStringList{NAME_CMD,
                           "AT+PBSRCCONF=0,\"SUBGROUPS\",1",
                           "AT+PBGRPCONF=0,0,\"STREAMS\",2",
                           "AT+PBGRPCONF=0,0,\"AUD_SRC\",3",
                           "AT+PBSTRMCONF=0,0,0,\"LOC\",1",
                           "AT+PBSTRMCONF=0,0,1,\"LOC\",2",
                           lang0,
                           main0,
                           START};
        // With no split choice the held shape is kept. The rebuild discards the layout, so it is
        // sent again in full, with the sides as they were read: source and location 2 for subgroup
        // 0, and 1 for subgroup 1.
        QTest::newRow("streaming split kept: sides carried")
            << also(two, [](SourceConfig& c) { c.split.reset(); }) << StatusSetup(streaming_split_swapped) << recent
            << false
            << REBUILD
                   + QStringList{"AT+PBSRCCONF=0,\"SUBGROUPS\",2",
                                 "AT+PBGRPCONF=0,0,\"STREAMS\",1",
                                 "AT+PBGRPCONF=0,0,\"AUD_SRC\",2",
                                 lang0,
                                 main0,
                                 "AT+PBSTRMCONF=0,0,0,\"LOC\",2",
                                 "AT+PBGRPCONF=0,1,\"STREAMS\",1",
                                 "AT+PBGRPCONF=0,1,\"AUD_SRC\",1",
                                 "AT+PBGRPCONF=0,1,\"LANG\",\"deu\"",
                                 "AT+PBGRPCONF=0,1,\"NAME\",\"Zweit\"",
                                 "AT+PBSTRMCONF=0,1,0,\"LOC\",1",
                                 START};
        // Choosing one subgroup keeps a held mono. The new broadcast gets its stream count of 1
        // and the old location 2 back, with no subgroup count and no source command.
        QTest::newRow("streaming mono kept: location carried")
            << also(eng_main, [](SourceConfig& c) { c.split = false; }) << StatusSetup(streaming_mono) << recent
            << false
            << REBUILD + QStringList{"AT+PBGRPCONF=0,0,\"STREAMS\",1", lang0, main0, "AT+PBSTRMCONF=0,0,0,\"LOC\",2", START};
        // The second language, deu, isn't sent: an empty shape leads to subgroup 0 alone. No
        // layout command is made up either.
        QTest::newRow("shape unknown, in place: tags only")
            << also(eng_main, [](SourceConfig& c) { c.languages[1] = "deu"; }) << StatusSetup(shape_unknown)
            << recent << true << QStringList{NAME_CMD, lang0, main0, START};
        // The rebuild loses a layout that was never read, so there is nothing to restore and the
        // new broadcast keeps what it is created with.
        QTest::newRow("shape unknown, rebuilt: no layout")
            << eng_main << StatusSetup([](BoardStatus& s) {
                   shape_unknown(s);
                   s.broadcast_number = STOPPED_NUMBER;
               })
            << recent << false << REBUILD + QStringList{lang0, main0, START};
    }
    void steps()
    {
        QFETCH(ConfigSetup, config_setup);
        QFETCH(StatusSetup, status_setup);
        QFETCH(versions::Firmware, firmware);
        QFETCH(bool, in_place);
        QFETCH(QStringList, expected);
        SourceConfig config("Hall A");
        config_setup(config);
        BoardStatus status;
        status_setup(status);
        const OperationPtr operation = start_source(config, 0, status, firmware);
        QCOMPARE(commands(*operation), expected);
        // The note tells which route was planned, so the flag is checked apart from the commands.
        QCOMPARE(operation->note, QString::fromUtf8(in_place ? strings::START_IN_PLACE_NOTE : strings::START_REBUILD_NOTE));
        QCOMPARE(operation->title, QString::fromUtf8(strings::OP_START_BROADCAST));
        QVERIFY(operation->gives_name);
        QCOMPARE(operation->rereads, REREADS_CONFIGURATION);
    }

    // A broadcast on the air takes no change. A board that went on the air after it was read
    // (an earlier start answered too late lands so) refuses, in its current state, whichever
    // change of the plan comes first: the outcome says the broadcast may be on the air, never
    // that it is unchanged or stopped.
    void a_change_refused_on_the_air_leaves_the_broadcast_maybe_running_data()
    {
        QTest::addColumn<StatusSetup>("status_setup");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("step");
        // A stopped broadcast makes the plan rebuild, so in the last two rows the refusal comes
        // after the delete and the create have gone through.
        const StatusSetup stopped = [](BoardStatus& s) { with_state(s, STOPPED_NUMBER); };
        QTest::newRow("in place: the name") << StatusSetup(idle) << NAME_CMD << "Configure";
        QTest::newRow("in place: the identifier") << StatusSetup(idle) << "AT+PBSRCCONF=0,\"ID\",00ABCD" << "Configure";
        QTest::newRow("in place: a stream's language")
            << StatusSetup(idle) << "AT+PBGRPCONF=0,0,\"LANG\",\"deu\"" << "Configure streams";
        QTest::newRow("rebuilt: the name") << stopped << NAME_CMD << "Configure";
        QTest::newRow("rebuilt: a stream's name")
            << stopped << "AT+PBGRPCONF=0,0,\"NAME\",\"Haupt\"" << "Configure streams";
    }
    void a_change_refused_on_the_air_leaves_the_broadcast_maybe_running()
    {
        QFETCH(StatusSetup, status_setup);
        QFETCH(QString, refused);
        QFETCH(QString, step);
        SourceConfig config("Hall A");
        config.identifier = "abcd";
        config.languages[0] = "deu";
        config.names[0] = "Haupt";
        BoardStatus status;
        status_setup(status);
        testing::RunnerBench bench;
        QVERIFY(bench.start(start_source(config, 0, status, QString("1.3.0"))));
        // Accepts one command after another until the one to be refused has been sent. If the plan
        // ends without sending it, the check on busy fails with the list of commands instead of
        // looping forever.
        while (bench.channel->sent().back().command != refused) {
            QVERIFY2(bench.runner.busy(), qPrintable(bench.channel->commands().join(" | ")));
            // The create has to be answered with a number, or its step would count as failed. The
            // number 0 keeps the later commands equal to the expected texts, which address
            // instance 0.
            bench.ok_and_pass(bench.channel->sent().back().command == "AT+PBSRCCREATE" ? QStringList{"+PBSRCCREATE: 0"}
                                                                                       : QStringList{});
        }
        bench.channel->answer("+CME ERROR: 13");
        bench.pass();
        // The text names the step and the refused command, and then what the refusal means for the
        // broadcast. Its last part is the same on both routes, even where a rebuild has already
        // deleted and created.
        QCOMPARE(bench.shown(), "\u26a0 Start the broadcast failed at " + step + " (" + refused
                                    + "): The board refused that in its current state. (EACCES 13) \u2014 the broadcast "
                                      "may be on the air, and neither this setting nor the ones after it were applied.");
    }

    // The state starts with just the instance and the trimmed name, as the exact comparison shows;
    // the language isn't kept there. Trimming takes a no-break space as well as a plain one.
    void start_state_holds_the_instance_and_the_trimmed_name()
    {
        SourceConfig config("\u00a0Hall A ");
        config.languages[0] = "eng";
        BoardStatus status;
        read_through(status);
        const OperationPtr operation = start_source(config, 3, status, QString("1.3.0"));
        QCOMPARE(operation->state, (OpState{{"instance", 3}, {"NAME", QString("Hall A")}}));
        QCOMPARE(operation->steps.front().command(operation->state), QString("AT+PBSRCCONF=3,\"NAME\",\"Hall A\""));
    }

    void doing_texts_of_the_settings_data()
    {
        QTest::addColumn<SourceSettings>("settings");
        QTest::addColumn<QStringList>("doing");
        QTest::newRow("nothing") << SourceSettings{} << QStringList{};
        // The number 2 has a worded quality, while the 9 in the next row has none and is shown as
        // a number.
        QTest::newRow("known preset, passphrase, identifier")
            << SourceSettings{2, QString("secret"), QString("a1b2")}
            << QStringList{"setting the quality to 48 kHz, low latency", "applying the encryption passphrase",
                           "setting the broadcast identifier"};
        // An empty passphrase that is present asks for encryption to be turned off, while an unset
        // one, as in the first row, makes no step. The unset identifier is skipped in the same
        // way.
        QTest::newRow("unknown preset, encryption off")
            << SourceSettings{9, QString(), std::nullopt}
            << QStringList{"setting the quality to quality 9", "turning encryption off"};
    }
    void doing_texts_of_the_settings()
    {
        QFETCH(SourceSettings, settings);
        QFETCH(QStringList, doing);
        Operation operation("t", _settings_steps(settings));
        QCOMPARE(doings(operation), doing);
    }

    // Commands number the subgroups from 0, the texts for the user from 1. The unset first name
    // makes no step, but the empty second name does, since it clears what the board holds. The
    // first list says which subgroups to visit, here 0 and 1.
    void tag_steps_number_streams_from_one()
    {
        Operation operation("t", _tag_steps({0, 1}, {QString("eng"), QString("deu")}, {std::nullopt, QString()}));
        // The tag steps read the instance from the state when their commands are built, so it has
        // to be set before that.
        operation.state.set("instance", OpValue(0));
        QCOMPARE(commands(operation), (QStringList{"AT+PBGRPCONF=0,0,\"LANG\",\"eng\"", "AT+PBGRPCONF=0,1,\"LANG\",\"deu\"",
                                                   "AT+PBGRPCONF=0,1,\"NAME\",\"\""}));
        QCOMPARE(doings(operation), (QStringList{"setting the language of stream 1", "setting the language of stream 2",
                                                 "setting the name of stream 2"}));
    }

    void gives_name_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<StatusSetup>("status_setup");
        QTest::addColumn<bool>("gives");
        const StatusSetup holds_hall_a = [](BoardStatus& s) { s.name = value("Hall A"); };
        // The configured name is trimmed before it is compared, so " Hall A " matches the held
        // "Hall A" and nothing new is given.
        QTest::newRow("same name in blanks") << " Hall A " << holds_hall_a << false;
        QTest::newRow("case differs") << "Hall a" << holds_hall_a << true;
        QTest::newRow("name not read") << "Hall A" << StatusSetup([](BoardStatus&) {}) << true;
        // The text matches, but it is a placeholder and not a value read from the board, so the
        // name still counts as one to be given. The unrecognised row below works the same way.
        QTest::newRow("placeholder")
            << "Hall A" << StatusSetup([](BoardStatus& s) { s.name = placeholder("Hall A"); }) << true;
        QTest::newRow("unrecognised")
            << "Hall A" << StatusSetup([](BoardStatus& s) { s.name = unrecognised("Hall A"); }) << true;
    }
    void gives_name()
    {
        QFETCH(QString, configured);
        QFETCH(StatusSetup, status_setup);
        QFETCH(bool, gives);
        BoardStatus status;
        status_setup(status);
        QCOMPARE(ostravel::gives_name(SourceConfig(configured), &status), gives);
    }

    void gives_name_without_a_status() { QVERIFY(ostravel::gives_name(SourceConfig("Hall A"), nullptr)); }
};

QTEST_GUILESS_MAIN(TestSourceStart)
#include "tst_source_start.moc"
