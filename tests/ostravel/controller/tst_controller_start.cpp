// Starting and stopping a board's role through the controller: the Source and listener
// branches with their checks, the join recorded on success, name conflicts and scan entries.
#include "support/controller_table.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Board "b", connected, read to hold the broadcast name `held`.
void holder(BoardListRig& rig, const QString& held)
{
    // The name is assigned after read_through, so `held` is the value the conflict check meets,
    // whatever read_through left in the status.
    rig.add("b");
    read_through(rig.status("b"));
    rig.status("b").name_last_read = held;
}

// Starts, and leaves running, an operation on `key` that gives the broadcast the name `name`.
void setting_name(BoardListRig& rig, const QString& key, const QString& name)
{
    // No reply to this step is supplied here, so the runner stays busy and the operation counts as
    // one in progress. What a conflict check can find in it is `gives_name` together with the NAME
    // value; the command text plays no part.
    Step go("go", "going", "left", "unknown", [](const OpState&) { return QStringLiteral("AT+GO"); });
    Operation op(QString::fromUtf8(strings::OP_START_BROADCAST), {go});
    op.gives_name = true;
    op.state.set("NAME", name);
    rig.update();
    // `op` is moved into the shared pointer, so anything the operation needs must be set on it
    // before this line.
    rig.runner(key)->start(record_link(*rig.record(key)), std::make_shared<const Operation>(std::move(op)));
}

// Board "a" as a listener whose sink settings are read, joined to "Old", and whose last scan
// heard "Hall A" (1A2B3C) and "Hall B" (4D5E6F, encrypted).
void listener(BoardListRig& rig)
{
    // An empty language is still a value that was read, which is different from a field never
    // filled in.
    BoardStatus& s = rig.status("a");
    s.sink_location = value("0");
    s.sink_location_value = 0;
    s.sink_language = value("");
    s.sink_state = value("IDLE");
    s.sink_state_number = 0;
    // Recording a join also makes the board a listener, so no set_role call is needed. The name
    // "Old" is in neither scan line, which lets a row tell a join that was kept from a new one.
    rig.devices.roles().record_join("a", "Old");
    rig.update();
    // The scan has to be answered and then processed by update() before its entries can be found.
    // The two checks at the end stop a half-finished scan from passing as a ready listener, since
    // a runner that is still busy would refuse the start under test.
    rig.controller.scan("a");
    rig.worker("a")->answer({"+PBSNKSCAN: \"Hall A\",1A2B3C,0,C0:11:22:33:44:55,1,0",
                             "+PBSNKSCAN: \"Hall B\",4D5E6F,1,C0:11:22:33:44:66,1,1"});
    rig.update();
    QVERIFY(!rig.runner("a")->busy());
    QCOMPARE(rig.runner("a")->found().size(), size_t(2));
}

// Settings as they come from a selection in the list. Rows pass a name that differs from the
// scan's to show that only the identifier ties the selection to an entry. Without `code` the
// passphrase is absent, not empty.
SinkConfig picked(const QString& name, const QString& id, std::optional<QString> code = std::nullopt)
{
    SinkConfig config(Broadcast(name, id));
    config.code = std::move(code);
    return config;
}

// Settings as they come from a typed name, with no selected broadcast. With `exact` true the text
// is the whole name, with false it is only the start of it.
SinkConfig typed(const QString& name, bool exact, std::optional<QString> code = std::nullopt)
{
    SinkConfig config(std::nullopt);
    config.name = name;
    config.exact = exact;
    config.code = std::move(code);
    return config;
}

// The key and the settings are captured by copy because the step runs later, in checks(), when the
// locals of checks_data() are gone. Source and sink settings both fit the parameter, so a row can
// deliberately send a board the settings of the other role.
RigStep start(const QString& key, const StartSettings& settings)
{
    return [key, settings](BoardListRig& rig) { rig.controller.start(key, settings); };
}

}  // namespace

// Each slot with a `_data` partner runs once per row of that table. The `checks` rows go through
// the shared table driver, while the other tests build their own BoardListRig and so must add
// their boards themselves.
class TestControllerStart : public QObject
{
    Q_OBJECT
private slots:
    // A row holds the setup, the action, the board's key, the user's answer to a question and the
    // expected result. In the result the first number is 1 just in the rows where the join
    // question is asked, the fourth value lists the commands sent, joined by " | ", and the last
    // one, where given, is the board's remembered role and join.
    void checks_data()
    {
        controller_columns();
        const QString nothing = expected(0, "", 0, "", "-");
        const RigStep source = [](BoardListRig& rig) { read_through(rig.status("a")); };
        // Runs the plain Source setup first and the extra step after it, so the extra step can
        // rely on "a" having been read. Both steps are captured by value, as the row outlives this
        // function.
        const auto with = [source](const std::function<void(BoardListRig&)>& more) {
            return RigStep([source, more](BoardListRig& rig) {
                source(rig);
                more(rig);
            });
        };
        // The board holds a language the settings clear, so the broadcast is rebuilt.
        const QString started = expected(0, "Start the broadcast" + LOG_A, 1, "AT+PBSRCDEL=0", "-");
        // The refusal names the other board, and the empty command text shows that nothing was
        // sent to "a".
        const QString taken = expected(0, "", 1, "",
                                      refused("Start the broadcast", "b is already broadcasting that name — give one "
                                                                     "of them another"));

        QTest::newRow("source: starts") << source << start("a", SourceConfig("Hall B")) << "a" << true << started;
        // "Hi" breaks two rules at once: it has 2 characters where 4 are required, and "b" already
        // holds it. Getting the length message proves that the validator runs before the search
        // for a conflict.
        QTest::newRow("source: the validator first")
            << with([](BoardListRig& rig) { holder(rig, "Hi"); }) << start("a", SourceConfig("Hi")) << "a" << true
            << expected(0, "", 1, "", refused("Start the broadcast", "the name must be at least 4 characters"));
        QTest::newRow("source: the name is read on another board")
            << with([](BoardListRig& rig) { holder(rig, "Hall B"); }) << start("a", SourceConfig("Hall B")) << "a"
            << true << taken;
        // "  Hall B " becomes "Hall B" before the comparison. The trimming belongs to the start
        // path, because name_conflict() itself compares the text as given, as its own table shows
        // with " Hall B".
        QTest::newRow("source: compared once trimmed")
            << with([](BoardListRig& rig) { holder(rig, "Hall B"); }) << start("a", SourceConfig("  Hall B ")) << "a"
            << true << taken;
        // The name read on "b" is "Other", so the refusal can come only from the operation still
        // running there, which is about to give it "Hall B".
        QTest::newRow("source: another board is setting the name") << with([](BoardListRig& rig) {
            holder(rig, "Other");
            setting_name(rig, "b", "Hall B");
        }) << start("a", SourceConfig("Hall B"))
                                                                   << "a" << true << taken;
        // "b" holds the very name asked for and the start still goes through, so a name the board
        // already broadcasts is not held against it. "Hall" also has exactly the 4 characters the
        // validator demands.
        QTest::newRow("source: the name it already broadcasts")
            << with([](BoardListRig& rig) { holder(rig, "Hall"); }) << start("a", SourceConfig("Hall")) << "a"
            << true << started;
        // Names are compared with letter case, so "hall b" on one board leaves "Hall B" free for
        // another.
        QTest::newRow("source: letter case differs") << with([](BoardListRig& rig) { holder(rig, "hall b"); })
                                                     << start("a", SourceConfig("Hall B")) << "a" << true << started;
        // The name stays in the status of "b" after the state changes, so it is the connection
        // state that takes the board out of the comparison.
        QTest::newRow("source: the other board is disconnected") << with([](BoardListRig& rig) {
            holder(rig, "Hall B");
            rig.record("b")->state = BoardState::Disconnected;
        }) << start("a", SourceConfig("Hall B"))
                                                                 << "a" << true << started;
        // Here "b" is added but its status is never touched. Even a running operation that gives
        // the same name does not count for a board without a status.
        QTest::newRow("source: the other board has no status") << with([](BoardListRig& rig) {
            rig.add("b");
            setting_name(rig, "b", "Hall B");
        }) << start("a", SourceConfig("Hall B"))
                                                               << "a" << true << started;
        // No board "z" is ever added, so the call must leave no trace: no question, no command and
        // no message.
        QTest::newRow("source: no row") << source << start("z", SourceConfig("Hall B")) << "z" << true << nothing;
        // The role changed while the form was open: the settings are for the other role.
        const QString role_changed =
            "the board's role changed while the settings were open; check them and start again";
        // The refusal is titled after the settings, not after the board's present role: sink
        // settings sent to a Source give "Start the sink". The matching row further down gives
        // "Start the broadcast" for a listener.
        QTest::newRow("source: listener settings are refused")
            << source << start("a", typed("Hall A", true)) << "a" << true
            << expected(0, "", 1, "", refused("Start the sink", role_changed));

        // `old` is expected wherever the start ends before the user has agreed. `gone` is expected
        // once the user has agreed, because the previous join is dropped at that point and the new
        // one is recorded only when the operation succeeds.
        const QString old = QStringLiteral("listener* join=\"Old\"");
        const QString gone = QStringLiteral("listener* join=-");
        // The listener setup has already sent this command, so it comes first in the commands of
        // each row built on that setup.
        const QString scan = QStringLiteral("AT+PBSNKSCAN=5");
        // The selection 999999 is not in the scan and would be refused by itself, as the next row
        // shows. The start goes ahead, so the selection was not looked at once a name had been
        // typed.
        QTest::newRow("sink: a typed name wins over the selection")
            << RigStep(listener) << start("a", [] {
                   SinkConfig both = typed("Hall", false);
                   both.broadcast = Broadcast("Gone", "999999");
                   return both;
               }()) << "a" << true
            << expected(1, "Start the sink" + LOG_A, 1, scan + " | AT+PBSNKSTOP", "-", gone);
        // The name "Hall A" was heard, but under 1A2B3C. A matching name does not rescue an
        // unknown identifier, and the refusal comes before the question, so the join to "Old"
        // survives.
        QTest::newRow("sink: a selection the last scan lacks")
            << RigStep(listener) << start("a", picked("Hall A", "999999")) << "a" << true
            << expected(0, "", 1, scan,
                       refused("Start the sink", "that broadcast is not among the last scan's results; check the "
                                                 "selection or scan again"),
                       old);
        // The reverse case: the identifier is listed and the name is not, and the start is
        // accepted.
        QTest::newRow("sink: a listed selection") << RigStep(listener) << start("a", picked("Renamed", "1A2B3C"))
                                                  << "a" << true
                                                  << expected(1, "Start the sink" + LOG_A, 1, scan + " | AT+PBSNKSTOP",
                                                             "-", gone);
        QTest::newRow("sink: the validator") << RigStep(listener) << start("a", SinkConfig(std::nullopt)) << "a"
                                             << true
                                             << expected(0, "", 1, scan,
                                                        refused("Start the sink",
                                                                "select a broadcast in the list, or type its name"),
                                                        old);
        // `picked` says nothing about encryption, so the demand for a passphrase comes from the
        // scan's entry for 4D5E6F.
        QTest::newRow("sink: an encrypted entry needs its passphrase")
            << RigStep(listener) << start("a", picked("Hall B", "4D5E6F")) << "a" << true
            << expected(0, "", 1, scan,
                       refused("Start the sink", QString::fromUtf8(strings::JOIN_NO_PASSPHRASE)), old);
        const QString scanned = QStringLiteral("Scan for broadcasts: done.");
        // The question was asked and answered with no, so no command follows the scan, the old
        // join stays, and the last message is still the one from the scan.
        QTest::newRow("sink: declined") << RigStep(listener) << start("a", picked("Hall A", "1A2B3C")) << "a"
                                        << false << expected(1, "", 0, scan, scanned, old);
        // The save is left unanswered and keeps the runner busy. The question comes first, then
        // the old join is dropped, and only then does the runner refuse, so the join is gone
        // although no start command was sent.
        QTest::newRow("sink: busy, the old join is forgotten all the same")
            << RigStep([](BoardListRig& rig) {
                   listener(rig);
                   rig.controller.save("a");
               })
            << start("a", picked("Hall A", "1A2B3C")) << "a" << true
            << expected(1, "Start the sink" + LOG_A, 1, scan + " | AT+CONFSAVE",
                       refused("Start the sink", "Save the configuration is already running on this board"), gone);
        QTest::newRow("sink: Source settings are refused")
            << RigStep(listener) << start("a", SourceConfig("Hall B")) << "a" << true
            << expected(0, "", 1, scan, refused("Start the broadcast", role_changed), old);

        const RigStep stop = [](BoardListRig& rig) { rig.controller.stop("a"); };
        // Leaving asks no question, and the join is forgotten as soon as the stop is under way,
        // without waiting for the board's reply.
        QTest::newRow("stop: a listener leaves") << RigStep(listener) << stop << "a" << true
                                                 << expected(0, "Stop the sink" + LOG_A, 1, scan + " | AT+PBSNKSTOP",
                                                            "-", gone);
        QTest::newRow("stop: a Source") << source << stop << "a" << true
                                        << expected(0, "Stop the broadcast" + LOG_A, 1, "AT+PBSRCSTOP=0", "-");
        QTest::newRow("stop: no row") << source << RigStep([](BoardListRig& rig) { rig.controller.stop("z"); }) << "z"
                                      << true << nothing;
    }
    void checks() { run_controller_row(); }

    void join_question()
    {
        BoardListRig rig;
        rig.add("a");
        rig.status("a").device_name = value("Desk ZB");
        listener(rig);
        // A name heard on the air is shown safely.
        rig.controller.scan("a");
        // The name ends in U+202E, an invisible character that reverses the direction of the text
        // after it. This scan replaces the earlier results, so "Hall A" has to be heard again for
        // the second start to find it.
        rig.worker("a")->answer({QString::fromUtf8("+PBSNKSCAN: \"Hall\u202e\",777777,0"),
                                 "+PBSNKSCAN: \"Hall A\",1A2B3C,0"});
        rig.update();
        // One refusal for each start. Declining leaves the board idle, so the second start gets as
        // far as its own question.
        rig.answers = {false, false};
        rig.controller.start("a", picked("x", "777777"));
        rig.controller.start("a", picked("Renamed", "1A2B3C"));
        QCOMPARE(rig.questions,
                 (QStringList{"Start Desk ZB (a) as a sink on 'Hall\\u202e'?\n\nThe board stops broadcasting to "
                              "listen: its own broadcast is deleted, and anything listening to it loses the audio. "
                              "Choosing Source puts a broadcast back, under the board's default name.",
                              "Start Desk ZB (a) as a sink on 'Hall A'?\n\nThe board stops broadcasting to listen: "
                              "its own broadcast is deleted, and anything listening to it loses the audio. Choosing "
                              "Source puts a broadcast back, under the board's default name."}));
    }

    void join_recorded_data()
    {
        QTest::addColumn<SinkConfig>("settings");
        QTest::addColumn<QString>("final");   // the board's answer to every step
        QTest::addColumn<std::optional<Join>>("join");
        // The typed name is stored with its spaces, an empty passphrase is stored as absent, and
        // there is no identifier because nothing was picked.
        QTest::newRow("typed, by its start, empty passphrase")
            << typed(" Hall ", false, QString()) << "OK" << std::optional<Join>(Join{" Hall ", {}, {}, false});
        QTest::newRow("typed, whole, with a passphrase")
            << typed("Hall", true, QStringLiteral("secret99")) << "OK"
            << std::optional<Join>(Join{"Hall", QStringLiteral("secret99"), {}, true});
        // The stored name and identifier come from the scan's entry. `exact` stays absent, since
        // it has a meaning only for a typed name.
        QTest::newRow("picked: the scan's entry") << picked("Renamed", "1A2B3C") << "OK"
                                                  << std::optional<Join>(Join{"Hall A", {}, QStringLiteral("1A2B3C"), {}});
        QTest::newRow("refused: no join, the old one gone") << picked("Hall A", "1A2B3C") << "ERROR"
                                                            << std::optional<Join>();
    }
    void join_recorded()
    {
        QFETCH(SinkConfig, settings);
        QFETCH(QString, final);
        QFETCH(std::optional<Join>, join);
        BoardListRig rig;
        rig.add("a");
        listener(rig);
        rig.controller.start("a", settings);
        QVERIFY(rig.runner("a")->busy());
        // Between the start and its success there is no join at all: "Old" is already dropped and
        // the new one is not yet recorded.
        QCOMPARE(rig.devices.roles().join_of("a"), std::nullopt);
        // Each pass answers the command now waiting and lets update() move on to the next step.
        // The limit of 10 ends the loop if the operation never finishes, and the check after it
        // then fails.
        for (int i = 0; i < 10 && rig.runner("a")->busy(); ++i) {
            rig.worker("a")->answer({}, final);
            rig.update();
        }
        QVERIFY(!rig.runner("a")->busy());
        QCOMPARE(rig.devices.roles().join_of("a"), join);
        // This holds for the refused row as well: a failed start loses the join but not the
        // listener role.
        QCOMPARE(rig.devices.roles().is_listener("a"), true);
    }

    void name_conflict_data()
    {
        // Board "a" asks about "Hall B"; "b" is another board.
        QTest::addColumn<QString>("a_holds");     // what a reads as its name
        QTest::addColumn<QString>("b_holds");     // what b reads as its name ("" none)
        QTest::addColumn<QString>("b_intends");   // the name b's running operation gives ("" none)
        QTest::addColumn<QString>("b_is");        // "read", "unread" (no status) or "away"
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("held by the board itself") << "Hall B" << "Other" << "" << "read" << "Hall B" << false;
        QTest::newRow("held by another") << "Hall" << "Hall B" << "" << "read" << "Hall B" << true;
        QTest::newRow("being set on another") << "Hall" << "Other" << "Hall B" << "read" << "Hall B" << true;
        QTest::newRow("letter case") << "Hall" << "HALL B" << "" << "read" << "Hall B" << false;
        // The leading space makes " Hall B" another text than "Hall B", so a caller has to trim
        // the name before asking.
        QTest::newRow("compared as given") << "Hall" << "Hall B" << "" << "read" << " Hall B" << false;
        // "b" both holds the name and is setting it, and neither counts while it is disconnected.
        QTest::newRow("another board away") << "Hall" << "Hall B" << "Hall B" << "away" << "Hall B" << false;
        QTest::newRow("another board unread") << "Hall" << "" << "Hall B" << "unread" << "Hall B" << false;
    }
    void name_conflict()
    {
        QFETCH(QString, a_holds);
        QFETCH(QString, b_holds);
        QFETCH(QString, b_intends);
        QFETCH(QString, b_is);
        QFETCH(QString, name);
        QFETCH(bool, conflict);
        BoardListRig rig;
        rig.add("a");
        rig.status("a").name_last_read = a_holds;
        rig.add("b");
        // Calling rig.status("b") is what gives the board a status, so the "unread" case must
        // avoid the call altogether.
        if (b_is != u"unread") {
            rig.status("b");
            if (!b_holds.isEmpty())
                rig.status("b").name_last_read = b_holds;
        }
        if (!b_intends.isEmpty())
            setting_name(rig, "b", b_intends);
        // The board goes away only after its operation has started, so the operation is still
        // there to be ignored.
        if (b_is == u"away")
            rig.record("b")->state = BoardState::Disconnected;
        rig.update();
        const auto sentence = rig.controller.name_conflict("a", name);
        QCOMPARE(sentence.has_value(), conflict);
        if (conflict)
            QCOMPARE(*sentence, QStringLiteral("b is already broadcasting that name — give one of them another"));
    }

    void listed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("entry");  // name and encryption of the entry found, "-" for none
        QTest::newRow("by identifier only") << "1A2B3C" << "Hall A clear";
        // The scan line reports "Own" with a 0, as it does the clear "Hall A". The mark comes from
        // "b", whose status has the same identifier and is encrypted.
        QTest::newRow("an own encrypted broadcast is marked") << "111111" << "Own encrypted";
        QTest::newRow("not heard") << "999999" << "-";
        // Identifiers are compared as text with letter case, so 1a2b3c does not find 1A2B3C.
        QTest::newRow("identifier text must match") << "1a2b3c" << "-";
    }
    void listed()
    {
        QFETCH(QString, id);
        QFETCH(QString, entry);
        BoardListRig rig;
        rig.add("a");
        rig.add("b");
        rig.status("b").encrypted = true;
        rig.status("b").identifier = value("111111");
        rig.update();
        QCOMPARE(rig.controller.listed("a", Broadcast("Hall A", "1A2B3C")), std::nullopt);  // no scan yet
        rig.controller.scan("a");
        rig.worker("a")->answer({"+PBSNKSCAN: \"Hall A\",1A2B3C,0", "+PBSNKSCAN: \"Own\",111111,0"});
        rig.update();
        // The name and the `true` passed here must not show up in the result: 1A2B3C has to give
        // "Hall A clear", which is the scan's entry and not a copy of the argument.
        const auto found = rig.controller.listed("a", Broadcast("Whatever", id, true));
        const QString got = found ? found->name + (found->encrypted ? " encrypted" : " clear") : QStringLiteral("-");
        QCOMPARE(got, entry);
    }

    void forget_membership_data()
    {
        QTest::addColumn<QString>("memory");
        QTest::addColumn<bool>("had");
        QTest::newRow("a join") << "join" << true;
        QTest::newRow("an observation") << "observed" << true;
        QTest::newRow("nothing") << "" << false;
    }
    void forget_membership()
    {
        QFETCH(QString, memory);
        QFETCH(bool, had);
        BoardListRig rig;
        Roles& roles = rig.devices.roles();
        // The role is chosen first in each row, so the final line can show that forgetting the
        // membership leaves the role alone, even when there was nothing to forget.
        roles.set_role("a", LISTENER);
        if (memory == u"join")
            roles.record_join("a", "Hall");
        else if (memory == u"observed")
            roles.observe_sync("a", QStringLiteral("X"));
        // The return value tells whether a join or an observed source was there to drop.
        QCOMPARE(rig.controller.forget_membership("a"), had);
        QCOMPARE(rig.memory("a"), QStringLiteral("listener* join=-"));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestControllerStart)
#include "tst_controller_start.moc"
