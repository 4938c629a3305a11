// The defaults and equality of the operation and configuration records, a broadcast's display
// name and the quality presets.
#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"

#include "ostravel/at/command.h"

#include <QtTest>

using namespace ostravel;

// Throughout these records an absent value, an empty text and false are three different things,
// and equality has to keep them apart.
class TestOpRecords : public QObject
{
    Q_OBJECT
private slots:
    void step_and_operation_defaults()
    {
        // Just the texts and the command are given, so everything checked below is a default.
        const Step step("save", "saving", "left", "unknown", [](const OpState&) { return QString("AT+SAVE"); });
        QCOMPARE(step.timeout, 2.0);
        QVERIFY(!step.absorb);
        QVERIFY(!step.skip);
        QVERIFY(!step.retry_offered);
        QVERIFY(!step.already_met);
        QVERIFY(!step.unreadable);
        QVERIFY(!step.refusal_lands);
        QVERIFY(step.refusals.empty() && step.left_behind_for.empty());

        const Operation op("Save", {step});
        // An operation is taken to change the board and to need the configuration read again
        // unless it says otherwise. One that just reads has to set both fields itself.
        QCOMPARE(op.rereads, Rereads{"configuration"});
        QVERIFY(op.changes);
        QVERIFY(!op.saves && !op.self_persists && !op.expects_restart && !op.gives_name);
        QVERIFY(op.state.empty() && op.done_note.isEmpty() && op.note.isEmpty());
    }

    void steps_never_share_their_maps()
    {
        const CommandFn none = [](const OpState&) { return QString("AT"); };
        Step first("a", "", "", "", none);
        // The second step exists before the first one's maps are filled, so a map shared between
        // them would show the new entries here.
        const Step second("b", "", "", "", none);
        first.refusals[22] = "bad value {code}";
        first.left_behind_for[13] = "refused";
        QVERIFY(second.refusals.empty());
        QVERIFY(second.left_behind_for.empty());
    }

    void default_acceptance_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("ERROR") << "ERROR" << false;
        QTest::newRow("refusal with a code") << "+CME ERROR: 120" << false;
        // Only the exact text "OK" is accepted; the comparison respects case.
        QTest::newRow("lower case") << "ok" << false;
    }
    void default_acceptance()
    {
        QFETCH(QString, final);
        QFETCH(bool, accepted);
        const Step step("s", "", "", "", [](const OpState&) { return QString("AT"); });
        // The answer's lines are the same in each row, so the final line alone decides.
        QCOMPARE(step.accepts(at::Response{{"line"}, final}), accepted);
    }

    void rereads_sequences()
    {
        // Nothing is an empty sequence, while everything is a single key of its own and not a list
        // of the other keys.
        QVERIFY(REREADS_NOTHING.empty());
        QCOMPARE(REREADS_NAME, Rereads{"name"});
        QCOMPARE(REREADS_INPUT, Rereads{"input"});
        QCOMPARE(REREADS_USB_ID, Rereads{"usb-id"});
        QCOMPARE(REREADS_EVERYTHING, Rereads{"everything"});
        // A scan gets more time than the 2.0 a step has by default.
        QCOMPARE(SCAN_TIMEOUT, 7.0);
    }

    void source_config_defaults_and_equality()
    {
        // With just a name given, the choices start absent while the texts start empty, so an
        // unset code is an empty text here and not an absent one.
        const SourceConfig named("Hall A");
        QVERIFY(!named.split && !named.preset && !named.encrypted);
        QVERIFY(named.code.isEmpty() && named.identifier.isEmpty());
        QCOMPARE(named.languages, (std::array<QString, 2>{}));
        QCOMPARE(named.names, (std::array<QString, 2>{}));
        SourceConfig other = named;
        QCOMPARE(other, named);
        // A comparison that stopped short of the last field would still call the two equal.
        other.names[1] = "Right";  // the last field
        QVERIFY(other != named);
        // Starting again from `named` leaves split as the single difference; otherwise the changed
        // name would already make them unequal.
        other = named;
        other.split = false;  // false is a choice, absent is none
        QVERIFY(other != named);
    }

    void sink_config_defaults_and_equality()
    {
        const Broadcast hall("Hall A", "A2B");
        const SinkConfig picked(hall);
        QCOMPARE(*picked.broadcast, hall);
        // Language is a plain text and starts empty, whereas name and code are optional and start
        // absent. The next check depends on that for the code.
        QVERIFY(!picked.location && picked.language.isEmpty() && !picked.name && !picked.exact && !picked.code);
        SinkConfig other = picked;
        other.code = QString();  // an empty passphrase is not an absent one
        QVERIFY(other != picked);
        // A sink configuration may also be made without a broadcast, and then holds none.
        QCOMPARE(SinkConfig(std::nullopt).broadcast, std::nullopt);
    }

    void broadcast_display_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Hall A" << false << "Hall A";
        QTest::newRow("encrypted") << "Hall A" << true << "Hall A (encrypted)";
        // The line break becomes four visible characters, a backslash and x0a, so the name stays
        // on one line.
        QTest::newRow("line break escaped") << "Hall\nA" << false << "Hall\\x0aA";
        QTest::newRow("override escaped") << "\u202eA llaH" << true << "\\u202eA llaH (encrypted)";
        // A name that looks like a placeholder must come out as it is, not be filled in again.
        QTest::newRow("braces stay") << "{name}" << true << "{name} (encrypted)";
    }
    void broadcast_display()
    {
        QFETCH(QString, name);
        QFETCH(bool, encrypted);
        QFETCH(QString, expected);
        Broadcast broadcast(name, "A2B");
        broadcast.encrypted = encrypted;
        QCOMPARE(broadcast.display(), expected);
    }

    void marking_encrypted_makes_a_copy()
    {
        // Each field is given a value, so the copy has to carry every one of them to be equal
        // again once the mark is taken back.
        const Broadcast heard("Hall A", "a2b", false, QString("C0:00:00:00:00:01"), QString("1"), QString("0"));
        Broadcast own = heard;
        own.encrypted = true;
        QVERIFY(!heard.encrypted);
        QVERIFY(own != heard);
        own.encrypted = false;
        QCOMPARE(own, heard);
        // Equal broadcasts must have equal hashes, or a QHash or QSet would hold the same one
        // twice.
        QCOMPARE(qHash(own), qHash(heard));
        Broadcast blank_address = heard;
        blank_address.adv_set_id = QString();  // an empty text is not an absent one
        // The set id is left out of this one, so it is absent, while blank_address holds an empty
        // one; the other fields agree.
        QVERIFY(blank_address != Broadcast("Hall A", "a2b", false, QString("C0:00:00:00:00:01"), QString("1")));
    }

    void explored_records_keep_absent_entries()
    {
        // The second stream has no location but keeps its entry, so the list's length stays the
        // number of streams.
        const ExploredSubgroup left("LC3", QString("eng"), {1, std::nullopt});
        QCOMPARE(left.locations.size(), size_t(2));
        ExploredSubgroup other = left;
        other.name = QString();
        QVERIFY(other != left);
        QVERIFY(!left.name);
        const ExploredStructure structure(40000, {left});
        const ExploreAnswer answer(Broadcast("Hall A", "A2B"), structure, {"+PBSNKEXPLORE: 0"});
        ExploreAnswer unread = answer;
        // The subject and the raw lines still agree, so equality must look at the structure as
        // well.
        unread.structure.reset();
        QVERIFY(unread != answer);
        QCOMPARE(StreamChoice("Left", 1, "eng", true), StreamChoice("Left", 1, "eng", true));
        QVERIFY(StreamChoice("Left", 1, "eng", true) != StreamChoice("Left", 1, "eng", false));
    }

    void presets_in_order()
    {
        QCOMPARE(PRESETS.size(), size_t(6));
        QStringList texts;
        int expected_key = 0;
        for (const auto& [key, text] : PRESETS) {
            // Counting along ties each key to its place: the keys have to be 0 to 5 without a gap
            // and in this order.
            QCOMPARE(key, expected_key++);
            texts << text;
        }
        QCOMPARE(texts, (QStringList{"16 kHz, low latency", "16 kHz, high reliability", "48 kHz, low latency",
                                     "48 kHz, high reliability", "24 kHz, low latency", "24 kHz, high reliability"}));
        // 4 and 5 are the keys of the two 24 kHz texts above, so a change to the order of PRESETS
        // has to be carried over to this set.
        QCOMPARE(PRESETS_24K, (std::set<int>{4, 5}));
    }
};

QTEST_GUILESS_MAIN(TestOpRecords)
#include "tst_op_records.moc"
