/*
 * Checks the single steps that a start plan is built from: the command a step makes from the
 * operation's state, which answers it accepts, and the texts shown while it runs or after it
 * fails. The create step matters most to the others: it reads the new instance number from the
 * answer and writes it into the state, from which later steps build their commands. The tests call
 * the step builders and parsers directly, with made-up answers and no channel.
 */
#include "ostravel/control/source_steps.h"
#include "ostravel/strings.h"
#include "support/metatypes.h"

#include <QtTest>

using namespace ostravel;

// Needed for the tables below that carry a whole Step as a column; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(ostravel::Step)

namespace {

QString text(const char* sentence)
{
    return QString::fromUtf8(sentence);
}

at::Response answer(const QStringList& lines, const QString& final = QStringLiteral("OK"))
{
    return at::Response{lines, final};
}

}  // namespace

class TestSourceSteps : public QObject
{
    Q_OBJECT
private slots:
    void created_id_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<std::optional<int>>("number");
        const std::optional<int> none;
        QTest::newRow("decimal") << QStringList{"+PBSRCCREATE: 3"} << std::optional<int>(3);
        // The 0x prefix is honoured: 0x0A reads as 10.
        QTest::newRow("hexadecimal") << QStringList{"+PBSRCCREATE: 0x0A"} << std::optional<int>(10);
        // A field that isn't a number doesn't end the search in its line; the next field, 4, is
        // taken.
        QTest::newRow("first field passed over") << QStringList{"+PBSRCCREATE: x, 4"} << std::optional<int>(4);
        QTest::newRow("quoted") << QStringList{"+PBSRCCREATE: \"5\""} << std::optional<int>(5);
        QTest::newRow("bare tag") << QStringList{"+PBSRCCREATE"} << none;
        QTest::newRow("no lines") << QStringList{} << none;
        QTest::newRow("other lines") << QStringList{"+PBSRC: 1", "BUSY"} << none;
        // The first line has the right tag but no number, so reading goes on; 6 is then taken and
        // 7 is not looked at.
        QTest::newRow("first line that reads wins")
            << QStringList{"+PBSRCCREATE: none", "+PBSRCCREATE: 6", "+PBSRCCREATE: 7"} << std::optional<int>(6);
        // The largest value that fits an int is still accepted. One more, 2147483648, gives no
        // number rather than a wrapped one that would address the wrong broadcast.
        QTest::newRow("largest int") << QStringList{"+PBSRCCREATE: 2147483647"} << std::optional<int>(2147483647);
        QTest::newRow("negative") << QStringList{"+PBSRCCREATE: -1"} << none;
        QTest::newRow("beyond int") << QStringList{"+PBSRCCREATE: 2147483648"} << none;
        QTest::newRow("beyond 64 bits") << QStringList{"+PBSRCCREATE: 99999999999999999999"} << none;
        // A negative number is treated like an unreadable field: -2 is skipped and 4 is taken.
        QTest::newRow("negative passed over") << QStringList{"+PBSRCCREATE: -2, 4"} << std::optional<int>(4);
    }
    void created_id()
    {
        QFETCH(QStringList, lines);
        QFETCH(std::optional<int>, number);
        QCOMPARE(parse_created_id(lines), number);
    }

    // The state begins at instance 0 and the answer says 2. Both instance and created are set, and
    // the configure and start commands then address 2, because a step builds its command from the
    // state at the moment it is asked.
    void absorbing_a_created_number_readdresses_later_steps()
    {
        OpState state{{"instance", 0}, {"NAME", QString("Hall A")}};
        QCOMPARE(_absorb_created_id(answer({"+PBSRCCREATE: 2"}), state), std::optional<QString>());
        QCOMPARE(state.get<int>("instance"), 2);
        QCOMPARE(state.get<int>("created"), 2);
        QCOMPARE(_configure_step("NAME").command(state), QString("AT+PBSRCCONF=2,\"NAME\",\"Hall A\""));
        QCOMPARE(_start_step().command(state), QString("AT+PBSRCSTART=2"));
    }

    void an_answer_without_a_number_is_quoted_safely_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("answered");
        QTest::newRow("only OK") << QStringList{} << text(strings::NO_DETAILS);
        QTest::newRow("two lines") << QStringList{"+PBSRC: 1", "BUSY"} << "+PBSRC: 1; BUSY";
        // The right-to-left override would reorder the text on screen and the bell is invisible,
        // so both are shown as escapes.
        QTest::newRow("control and bidirectional characters")
            << QStringList{QStringLiteral("+PBSRCCREATE: \u202eevil\u0007")} << "+PBSRCCREATE: \\u202eevil\\x07";
        // The answer is put in as plain text: a {answered} or %1 inside it must not be filled in
        // again.
        QTest::newRow("placeholders stay") << QStringList{"{answered} %1"} << "{answered} %1";
    }
    void an_answer_without_a_number_is_quoted_safely()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, answered);
        OpState state{{"instance", 0}};
        const std::optional<QString> problem = _absorb_created_id(answer(lines), state);
        QCOMPARE(problem, strings::fill(text(strings::CREATED_ID_MISSING), {{"answered", answered}}));
        // A failed reading leaves the state as it was: the instance stays 0 and no created entry
        // appears.
        QCOMPARE(state, (OpState{{"instance", 0}}));
    }

    // Apart from OK, one error number is accepted per kind of step: 22 for a delete and 120 for a
    // leave. Neither stands in for the other, and an error without a number is refused by both.
    void acceptance_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("left");
        QTest::newRow("OK") << "OK" << true << true;
        QTest::newRow("22") << "+CME ERROR: 22" << true << false;
        QTest::newRow("120") << "+CME ERROR: 120" << false << true;
        QTest::newRow("13") << "+CME ERROR: 13" << false << false;
        QTest::newRow("bare ERROR") << "ERROR" << false << false;
        QTest::newRow("no number") << "+CME ERROR:" << false << false;
    }
    void acceptance()
    {
        QFETCH(QString, final);
        QFETCH(bool, deleted);
        QFETCH(bool, left);
        QCOMPARE(_delete_accepted(answer({}, final)), deleted);
        QCOMPARE(_leave_accepted(answer({}, final)), left);
        // The finished step has to use the same rule as the function tested above.
        QCOMPARE(_delete_step().accepts(answer({}, final)), deleted);
    }

    void commands_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("command");
        QTest::newRow("delete") << _delete_step() << "AT+PBSRCDEL=3";
        QTest::newRow("create has no instance") << _create_step() << "AT+PBSRCCREATE";
        QTest::newRow("configure") << _configure_step("NAME") << "AT+PBSRCCONF=3,\"NAME\",\"Hall A\"";
        QTest::newRow("configure in place") << _configure_in_place_step("NAME") << "AT+PBSRCCONF=3,\"NAME\",\"Hall A\"";
        QTest::newRow("start") << _start_step() << "AT+PBSRCSTART=3";
        QTest::newRow("subgroups") << _subgroups_step(2) << "AT+PBSRCCONF=3,\"SUBGROUPS\",2";
        // A subgroup step quotes text itself, even when it is empty, and sends a number bare.
        QTest::newRow("language quoted") << _subgroup_step(1, "LANG", QString("eng"), "x") << "AT+PBGRPCONF=3,1,\"LANG\",\"eng\"";
        QTest::newRow("empty name quoted") << _subgroup_step(0, "NAME", QString(), "x") << "AT+PBGRPCONF=3,0,\"NAME\",\"\"";
        QTest::newRow("stream count bare") << _subgroup_step(0, "STREAMS", 2, "x") << "AT+PBGRPCONF=3,0,\"STREAMS\",2";
        QTest::newRow("location") << _stream_location_step(1, 0, 2) << "AT+PBSTRMCONF=3,1,0,\"LOC\",2";
        QTest::newRow("preset bare") << _setting_step("PRESET", 2, "x") << "AT+PBSRCCONF=3,\"PRESET\",2";
        // A setting step sends text exactly as given. The caller has to bring the quotes, as here
        // for the empty passphrase, and leaves them off for an identifier.
        QTest::newRow("code as given") << _setting_step("CODE", QString("\"\""), "x") << "AT+PBSRCCONF=3,\"CODE\",\"\"";
        QTest::newRow("identifier as given") << _setting_step("ID", QString("00A1B2"), "x") << "AT+PBSRCCONF=3,\"ID\",00A1B2";
    }
    void commands()
    {
        QFETCH(Step, step);
        QFETCH(QString, command);
        // One state serves the whole table. The create step ignores its instance, since the board
        // hands out the number.
        const OpState state{{"instance", 3}, {"NAME", QString("Hall A")}};
        QCOMPARE(step.command(state), command);
        QCOMPARE(step.timeout, 2.0);
        QVERIFY(!step.skip);
    }

    void step_texts_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("doing");
        QTest::addColumn<QString>("left_behind");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("delete") << _delete_step() << "Delete" << text(strings::DOING_DELETE)
                                << text(strings::LEFT_DELETE) << text(strings::UNKNOWN_DELETE);
        // The same tag has two wordings for a failure. After a rebuild the old broadcast is
        // already gone, so the text says that it is stopped; the in-place step in the next row can
        // say that it is unchanged.
        QTest::newRow("configure name")
            << _configure_step("NAME") << "Configure" << "applying the name"
            << "the broadcast is stopped and the name was not applied, so it carries whatever a newly created "
               "broadcast carries"
            << "the name was sent but never answered, so what the board is set to is unknown";
        QTest::newRow("configure in place")
            << _configure_in_place_step("PRESET") << "Configure" << "applying the quality"
            << "the broadcast is unchanged and the quality was not applied"
            << "the quality was sent but never answered, so what the board is set to is unknown";
        QTest::newRow("start") << _start_step() << "Start" << text(strings::DOING_START)
                               << text(strings::LEFT_START) << text(strings::UNKNOWN_START);
        QTest::newRow("layout") << _subgroups_step(1) << "Configure streams" << text(strings::DOING_STREAM_COUNT)
                                << text(strings::LEFT_STREAMS_PART_SET) << text(strings::UNKNOWN_STREAMS);
        // A tag without a wording of its own falls back to its lower-case form, so FOO becomes
        // "the foo", whereas CODE is called the passphrase.
        QTest::newRow("setting, unknown tag")
            << _setting_step("FOO", 1, "doing it") << "Configure" << "doing it"
            << text(strings::LEFT_SETTINGS_PART_SENT)
            << "the foo was sent but never answered, so what the board is set to is unknown";
        QTest::newRow("setting, passphrase")
            << _setting_step("CODE", QString("\"\""), "x") << "Configure" << "x" << text(strings::LEFT_SETTINGS_PART_SENT)
            << "the passphrase was sent but never answered, so what the board is set to is unknown";
    }
    void step_texts()
    {
        QFETCH(Step, step);
        QFETCH(QString, key);
        QFETCH(QString, doing);
        QFETCH(QString, left_behind);
        QFETCH(QString, unknown);
        QCOMPARE(step.key, key);
        QCOMPARE(step.doing, doing);
        QCOMPARE(step.left_behind, left_behind);
        QCOMPARE(step.unknown, unknown);
    }

    // Create has an absorb function to take over the new number, and it offers a retry, while
    // delete and start don't. Start has a text for the case where its goal is already met.
    void create_and_start_carry_their_failure_texts()
    {
        const Step create = _create_step();
        QVERIFY(create.retry_offered);
        QVERIFY(create.absorb);
        QCOMPARE(create.unreadable,
                 std::optional<QString>(strings::fill(text(strings::UNREADABLE_CREATE),
                                                      {{"remedy", text(strings::POWER_CYCLE_CLEARS)}})));
        // The remedy has to end the sentence, which also shows that its placeholder was filled.
        QVERIFY(create.unreadable->endsWith(text(strings::POWER_CYCLE_CLEARS)));
        const Step start = _start_step();
        QCOMPARE(start.already_met, std::optional<QString>(text(strings::MET_START)));
        QVERIFY(!start.retry_offered);
        QVERIFY(!_delete_step().retry_offered);
    }

    // The input is trimmed, put in upper case and padded on the left with zeros to six characters,
    // so " 1a2b " becomes 001A2B. Seven characters are kept and not cut, and an empty input gives
    // 000000, so a caller has to sort out blank identifiers first.
    void identifier_format_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("padded and upper case") << " 1a2b " << "001A2B";
        QTest::newRow("empty") << "" << "000000";
        QTest::newRow("six") << "abcdef" << "ABCDEF";
        QTest::newRow("seven kept whole") << "abcdef1" << "ABCDEF1";
        QTest::newRow("U+00A0 trimmed") << QStringLiteral("\u00a0a1b2") << "00A1B2";
    }
    void identifier_format()
    {
        QFETCH(QString, input);
        QFETCH(QString, formatted);
        QCOMPARE(format_identifier(input), formatted);
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the generated moc code
// has to be included after it.
QTEST_GUILESS_MAIN(TestSourceSteps)
#include "tst_source_steps.moc"
