/*
 * Checks how the status parsers turn the lines of an answer into numbers, words and names, and
 * which answers they refuse. Each data-driven slot hands the lines of a row to a parser and
 * compares the result, with optionals turned into QVariants so that none fits in the same column
 * as a value. The parsers for a single state, range, value or name want exactly one line, while
 * those for input devices and the input index go through several. Rows that expect a state to be
 * refused carry filler in their remaining columns, which the checks skip.
 */
#include "ostravel/status/parsers.h"

#include <QtTest>

using namespace ostravel;

namespace {

// An optional result as a QVariant: invalid for none.
template <class T>
QVariant as_variant(const std::optional<T>& value)
{
    // fromValue() keeps the type of T, which is why the rows write their expected numbers as
    // qint64 and not as plain int literals.
    return value ? QVariant::fromValue(*value) : QVariant();
}

const QVariant NONE;

}  // namespace

class TestStatusParsers : public QObject
{
    Q_OBJECT
private slots:
    // The last field must be a word and all fields before it numbers. Only with exactly two
    // numbers is the second one reported: 0,2 gives 2, while 0 alone or 0,1,2 gives none although
    // the word is still recognised.
    void broadcast_state_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QString>("word");
        QTest::newRow("two numbers and a word")
            << QStringList{"+PBSRCSTATE: 0,2,\"STREAMING\""} << true << QVariant(qint64(2)) << "STREAMING";
        QTest::newRow("one number") << QStringList{"+PBSRCSTATE: 0,\"IDLE\""} << true << NONE << "IDLE";
        QTest::newRow("without tag") << QStringList{"0,1,\"IDLE\""} << true << QVariant(qint64(1)) << "IDLE";
        // Empty fields are dropped before the numbers are counted, so 0,,2 counts as two numbers
        // and gives 2.
        QTest::newRow("empty field dropped")
            << QStringList{"+PBSRCSTATE: 0,,2,\"IDLE\""} << true << QVariant(qint64(2)) << "IDLE";
        QTest::newRow("three numbers") << QStringList{"+PBSRCSTATE: 0,1,2,\"IDLE\""} << true << NONE << "IDLE";
        QTest::newRow("word kept in its case")
            << QStringList{"+PBSRCSTATE: 0,3,stopped"} << true << QVariant(qint64(3)) << "stopped";
        QTest::newRow("hexadecimal number")
            << QStringList{"+PBSRCSTATE: 0,0x2,\"STREAMING\""} << true << QVariant(qint64(2)) << "STREAMING";
        // A number in last place cannot serve as the word. Quotes do not change that, as the next
        // row shows with a quoted 0x1F.
        QTest::newRow("last field a number") << QStringList{"+PBSRCSTATE: 0,2"} << false << NONE << "";
        QTest::newRow("word is quoted hexadecimal")
            << QStringList{"+PBSRCSTATE: 0,\"0x1F\""} << false << NONE << "";
        QTest::newRow("word alone") << QStringList{"+PBSRCSTATE: \"IDLE\""} << false << NONE << "";
        // One unreadable number refuses the whole answer, not just the number. The same goes for
        // the next row, whose twenty digits do not fit into 64 bits.
        QTest::newRow("number not a number") << QStringList{"+PBSRCSTATE: x,\"IDLE\""} << false << NONE << "";
        QTest::newRow("overflowing number")
            << QStringList{"+PBSRCSTATE: 0,99999999999999999999,\"IDLE\""} << false << NONE << "";
        QTest::newRow("two lines") << QStringList{"+PBSRCSTATE: 0,2,\"STREAMING\"", "+X: 1"} << false << NONE << "";
        QTest::newRow("no line") << QStringList{} << false << NONE << "";
        QTest::newRow("tag only") << QStringList{"+PBSRCSTATE:"} << false << NONE << "";
    }
    void broadcast_state()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, recognised);
        QFETCH(QVariant, number);
        QFETCH(QString, word);
        const auto state = parse_broadcast_state(lines);
        QCOMPARE(state.has_value(), recognised);
        // QCOMPARE leaves the slot on a mismatch, so past the check above state holds a value
        // whenever recognised is true, and reading through it is valid.
        if (recognised) {
            QCOMPARE(as_variant(state->number), number);
            QCOMPARE(state->word, word);
        }
    }

    // The result is the lowest number that the parentheses offer, whether they hold a range, a
    // list or both.
    void instance_range_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QVariant>("lowest");
        QTest::newRow("range") << "+PBSRCSTATE: (0-3)" << QVariant(qint64(0));
        QTest::newRow("list") << "+PBSRCSTATE: (2,5,7)" << QVariant(qint64(2));
        // Angle brackets around the parentheses are taken off, and the next row shows that the
        // closing one may be absent.
        QTest::newRow("angle brackets") << "+PBSRCSTATE: <(1-4)>" << QVariant(qint64(1));
        QTest::newRow("only an opening bracket") << "+PBSRCSTATE: <(1-4)" << QVariant(qint64(1));
        QTest::newRow("hexadecimal range") << "+PBSRCSTATE: (0x10-0x1F)" << QVariant(qint64(16));
        // The list need not be sorted: of 3 and 1 the smaller is returned, with the blanks
        // ignored.
        QTest::newRow("blanks around numbers") << "+PBSRCSTATE: ( 3 , 1 )" << QVariant(qint64(1));
        QTest::newRow("range low end only counts") << "(5-9,7)" << QVariant(qint64(5));
        QTest::newRow("no tag") << "(0-3)" << QVariant(qint64(0));
        QTest::newRow("empty parentheses") << "+PBSRCSTATE: ()" << NONE;
        // The dash is read as a range sign with nothing before it, not as a minus, so this does
        // not give -1.
        QTest::newRow("empty low part") << "+PBSRCSTATE: (-1)" << NONE;
        // The high end never becomes the result but still has to be a number, otherwise the line
        // is refused.
        QTest::newRow("high part must read") << "+PBSRCSTATE: (1-x)" << NONE;
        QTest::newRow("no parentheses") << "+PBSRCSTATE: 0-3" << NONE;
        QTest::newRow("text after") << "+PBSRCSTATE: (0-3) more" << NONE;
        QTest::newRow("nested") << "+PBSRCSTATE: ((0-3))" << NONE;
        // An empty token refuses the whole line here, whereas broadcast_state_data() expects an
        // empty field to be dropped.
        QTest::newRow("empty token") << "+PBSRCSTATE: (0,,1)" << NONE;
        // Without the plus sign the leading word is no tag and is not removed, so the line does
        // not consist of parentheses alone.
        QTest::newRow("tag without plus") << "PBSRCSTATE: (0-3)" << NONE;
        QTest::newRow("overflow") << "(99999999999999999999)" << NONE;
    }
    void instance_range()
    {
        QFETCH(QString, line);
        QFETCH(QVariant, lowest);
        QCOMPARE(as_variant(parse_instance_range({line})), lowest);
    }

    // The rows above hold a single line each, so the other line counts are checked here. Two equal
    // lines are refused too, although they would agree on 0.
    void instance_range_wants_one_line()
    {
        QCOMPARE(parse_instance_range({}), std::nullopt);
        QCOMPARE(parse_instance_range({"(0-3)", "(0-3)"}), std::nullopt);
    }

    // The four tagged-value parsers share one rule and differ in where the fields stand.
    void tagged_values_data()
    {
        QTest::addColumn<QString>("parser");  // sink, named, subgroup, stream
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QVariant>("value");
        // This is a valid QVariant holding a null QString, unlike NONE, which holds nothing.
        // QString compares null and empty as equal, so it matches any empty text a parser returns.
        const QVariant empty = QString();
        QTest::newRow("named") << "named" << QStringList{"+PBSRCCONF: 0,\"NAME\",\"Hall A\""} << "NAME" << QVariant("Hall A");
        // Case is ignored on both sides: here the answer has the tag in lower case, and two rows
        // further on the caller asks for it that way.
        QTest::newRow("named, tag in lower case") << "named" << QStringList{"+PBSRCCONF: 0,\"name\",\"Hall\""} << "NAME" << QVariant("Hall");
        QTest::newRow("named, bare tag") << "named" << QStringList{"+PBSRCCONF: 0,NAME,Hall"} << "NAME" << QVariant("Hall");
        QTest::newRow("named, asked tag in lower case") << "named" << QStringList{"+PBSRCCONF: 0,\"NAME\",Hall"} << "name" << QVariant("Hall");
        QTest::newRow("named, empty quoted value") << "named" << QStringList{"+PBSRCCONF: 0,\"NAME\",\"\""} << "NAME" << empty;
        // A trailing comma opens a last, empty field, so the value is there and empty. Without
        // that comma, as in the row with no value field, there is none.
        QTest::newRow("named, trailing comma is an empty value") << "named" << QStringList{"+PBSRCCONF: 0,\"CODE\","} << "CODE" << empty;
        // Only the tag has to match for a named value; instance 7 is accepted like instance 0.
        QTest::newRow("named, instance not compared") << "named" << QStringList{"+PBSRCCONF: 7,\"NAME\",\"Hall\""} << "NAME" << QVariant("Hall");
        QTest::newRow("named, quoted comma") << "named" << QStringList{"+PBSRCCONF: 0,\"NAME\",\"a,b\""} << "NAME" << QVariant("a,b");
        QTest::newRow("named, later fields ignored") << "named" << QStringList{"+PBSRCCONF: 0,\"NAME\",Hall,x"} << "NAME" << QVariant("Hall");
        QTest::newRow("named, other tag") << "named" << QStringList{"+PBSRCCONF: 0,\"CODE\",\"abc\""} << "NAME" << NONE;
        QTest::newRow("named, no value field") << "named" << QStringList{"+PBSRCCONF: 0,\"NAME\""} << "NAME" << NONE;
        QTest::newRow("named, two lines") << "named" << QStringList{"+PBSRCCONF: 0,\"NAME\",\"Hall\"", "x"} << "NAME" << NONE;
        QTest::newRow("named, no line") << "named" << QStringList{} << "NAME" << NONE;
        QTest::newRow("subgroup") << "subgroup" << QStringList{"+PBGRPCONF: 0,1,\"LANG\",\"deu\""} << "LANG" << QVariant("deu");
        // The subgroup is compared as a number, so 0x1 matches the wanted 1.
        QTest::newRow("subgroup, hexadecimal subgroup") << "subgroup" << QStringList{"+PBGRPCONF: 0,0x1,LANG,deu"} << "LANG" << QVariant("deu");
        QTest::newRow("subgroup, other subgroup") << "subgroup" << QStringList{"+PBGRPCONF: 0,0,\"LANG\",\"deu\""} << "LANG" << NONE;
        QTest::newRow("subgroup, subgroup not a number") << "subgroup" << QStringList{"+PBGRPCONF: 0,one,\"LANG\",\"deu\""} << "LANG" << NONE;
        QTest::newRow("subgroup, empty subgroup field") << "subgroup" << QStringList{"+PBGRPCONF: 0,,\"LANG\",\"deu\""} << "LANG" << NONE;
        QTest::newRow("subgroup, too few fields") << "subgroup" << QStringList{"+PBGRPCONF: 0,1,\"LANG\""} << "LANG" << NONE;
        QTest::newRow("stream") << "stream" << QStringList{"+PBSTRMCONF: 0,1,0,\"LOC\",1"} << "LOC" << QVariant("1");
        // The wanted pair is subgroup 1, stream 0. This row misses on the stream and the next one
        // on the subgroup; each mismatch alone is enough to give none.
        QTest::newRow("stream, other stream") << "stream" << QStringList{"+PBSTRMCONF: 0,1,1,\"LOC\",1"} << "LOC" << NONE;
        QTest::newRow("stream, other subgroup") << "stream" << QStringList{"+PBSTRMCONF: 0,0,0,\"LOC\",1"} << "LOC" << NONE;
        QTest::newRow("sink") << "sink" << QStringList{"+PBSNKCONF: \"LOC\",2"} << "LOC" << QVariant("2");
        QTest::newRow("sink, empty language") << "sink" << QStringList{"+PBSNKCONF: \"LANG\",\"\""} << "LANG" << empty;
        QTest::newRow("sink, tag alone") << "sink" << QStringList{"+PBSNKCONF: \"LANG\""} << "LANG" << NONE;
        // The parser passes such characters through unchanged, so whoever displays the value has
        // to reckon with them. In the literal, \x01 ends only because a backslash follows; a
        // hexadecimal digit there would become part of the escape.
        QTest::newRow("sink, control and bidirectional characters kept")
            << "sink" << QStringList{QString::fromUtf8("+PBSNKCONF: LANG,\"e\u202Eng\x01\"")} << "LANG"
            << QVariant(QString::fromUtf8("e\u202Eng\x01"));
    }
    void tagged_values()
    {
        QFETCH(QString, parser);
        QFETCH(QStringList, lines);
        QFETCH(QString, tag);
        QFETCH(QVariant, value);
        const Lines in = lines;
        std::optional<QString> got;
        if (parser == "sink")
            got = parse_sink_value(in, tag);
        else if (parser == "named")
            got = parse_named_value(in, tag);
        else if (parser == "subgroup")
            got = parse_subgroup_value(in, 1, tag);
        else
            got = parse_stream_value(in, 1, 0, tag);
        QCOMPARE(as_variant(got), value);
    }

    // The name has to be the only field. A comma is part of it only inside quotes; bare, it splits
    // the line in two and the answer is refused.
    void device_name_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QVariant>("name");
        QTest::newRow("quoted comma") << QStringList{"+BTDEVNAME: \"Hall, left\""} << QVariant("Hall, left");
        QTest::newRow("bare comma makes two fields") << QStringList{"+BTDEVNAME: Hall, left"} << NONE;
        // Quotes with nothing between them are an empty name, while the tag alone in the next row
        // has no field at all and gives none.
        QTest::newRow("empty quoted") << QStringList{"+BTDEVNAME: \"\""} << QVariant(QString());
        QTest::newRow("tag alone") << QStringList{"+BTDEVNAME:"} << NONE;
        QTest::newRow("bare name") << QStringList{"Bench"} << QVariant("Bench");
        // Inside quotes a doubled quote stands for one quote character, so the name reads say
        // "hi".
        QTest::newRow("doubled quote") << QStringList{"+BTDEVNAME: \"say \"\"hi\"\"\""} << QVariant("say \"hi\"");
        QTest::newRow("replacement character kept")
            << QStringList{QString::fromUtf8("+BTDEVNAME: \"a\uFFFDb\"")} << QVariant(QString::fromUtf8("a\uFFFDb"));
        QTest::newRow("two lines") << QStringList{"+BTDEVNAME: a", "+BTDEVNAME: b"} << NONE;
        QTest::newRow("no line") << QStringList{} << NONE;
    }
    void device_name()
    {
        QFETCH(QStringList, lines);
        QFETCH(QVariant, name);
        QCOMPARE(as_variant(parse_device_name(lines)), name);
    }

    // The fields are a number, the code, the word and an optional source. The first must be
    // numeric even though the test finds it in no part of the result.
    void sink_state_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QVariant>("source");
        QTest::newRow("with source")
            << QStringList{"+PBSNKSTATE: 0,2,\"STREAMING\",\"1A2B3C\""} << true << qint64(2) << "STREAMING" << QVariant("1A2B3C");
        QTest::newRow("without source") << QStringList{"+PBSNKSTATE: 0,0,\"IDLE\""} << true << qint64(0) << "IDLE" << NONE;
        // An empty source is reported as none, the same as a source field that is not there.
        QTest::newRow("empty source") << QStringList{"+PBSNKSTATE: 0,0,\"IDLE\",\"\""} << true << qint64(0) << "IDLE" << NONE;
        // The source is not turned into a number, which would lose the leading zeros of 0012.
        QTest::newRow("source stays text") << QStringList{"+PBSNKSTATE: 0,5,SEARCHING,0012"} << true << qint64(5) << "SEARCHING" << QVariant("0012");
        // An empty word is refused outright, as is a word that reads as a number in the next row.
        QTest::newRow("empty word") << QStringList{"+PBSNKSTATE: 0,0,\"\""} << false << qint64(0) << "" << NONE;
        QTest::newRow("word a number") << QStringList{"+PBSNKSTATE: 0,0,5"} << false << qint64(0) << "" << NONE;
        QTest::newRow("first field not a number") << QStringList{"+PBSNKSTATE: x,0,\"IDLE\""} << false << qint64(0) << "" << NONE;
        QTest::newRow("code not a number") << QStringList{"+PBSNKSTATE: 0,two,\"IDLE\""} << false << qint64(0) << "" << NONE;
        QTest::newRow("two fields") << QStringList{"+PBSNKSTATE: 0,0"} << false << qint64(0) << "" << NONE;
        QTest::newRow("two lines") << QStringList{"+PBSNKSTATE: 0,0,IDLE", "OK?"} << false << qint64(0) << "" << NONE;
    }
    void sink_state()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, recognised);
        QFETCH(qint64, code);
        QFETCH(QString, word);
        QFETCH(QVariant, source);
        const auto state = parse_sink_state(lines);
        QCOMPARE(state.has_value(), recognised);
        // In refused rows the 0, the empty word and NONE are only filler, and there is no state to
        // compare them with.
        if (recognised) {
            QCOMPARE(state->code, code);
            QCOMPARE(state->word, word);
            QCOMPARE(as_variant(state->source_id), source);
        }
    }

    void input_devices_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("devices");  // "index=name;…" in index order
        // One bad line does not spoil the list: index x is passed over and the two devices before
        // it stay. The extra field after Line in is ignored.
        QTest::newRow("skips what it cannot read")
            << QStringList{"+AUDDEVLIST: 0,\"USB\"", "+AUDDEVLIST: 1,\"Line in\",extra", "+AUDDEVLIST: x,\"Odd\""}
            << "0=USB;1=Line in";
        // Two lines with index 0 leave one entry, the name of the later line replacing the
        // earlier.
        QTest::newRow("later line wins") << QStringList{"0,\"A\"", "0,\"B\""} << "0=B";
        // Entries come out by numeric index and not in the order of the lines, and 0x1 counts as
        // 1.
        QTest::newRow("index order") << QStringList{"2,\"C\"", "0x1,\"B\""} << "1=B;2=C";
        QTest::newRow("one field skipped") << QStringList{"+AUDDEVLIST: 3"} << "";
        // An empty name still makes an entry, whereas a line with an index and no name field, as
        // in the row above, makes none.
        QTest::newRow("empty name kept") << QStringList{"4,\"\""} << "4=";
        QTest::newRow("no lines") << QStringList{} << "";
    }
    void input_devices()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, devices);
        QStringList got;
        for (const auto& [index, name] : parse_input_devices(lines))
            got << QString::number(index) + "=" + name;
        // Joining the pairs checks indexes, names and order in one comparison; with no devices the
        // text is empty.
        QCOMPARE(got.join(";"), devices);
    }

    void input_index_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QVariant>("index");
        QTest::newRow("one field") << QStringList{"+AUDDEVSET: 2"} << QVariant(qint64(2));
        // The number need not come first in the line: the name before it is passed over.
        QTest::newRow("after a name") << QStringList{"+AUDDEVSET: \"USB\",1"} << QVariant(qint64(1));
        // Lines without a number are passed over as well, so off does not stop the search and 3 is
        // found on the second line.
        QTest::newRow("second line") << QStringList{"off", "3"} << QVariant(qint64(3));
        // Quotes do not keep a field from being read as a number, and 0x02 gives 2.
        QTest::newRow("quoted hexadecimal") << QStringList{"\"0x02\""} << QVariant(qint64(2));
        QTest::newRow("nothing numeric") << QStringList{"off", "\"USB\""} << NONE;
        QTest::newRow("no lines") << QStringList{} << NONE;
    }
    void input_index()
    {
        QFETCH(QStringList, lines);
        QFETCH(QVariant, index);
        QCOMPARE(as_variant(parse_input_index(lines)), index);
    }
};

// No display is needed, as the parsers work on text alone. The moc include below belongs to the
// Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestStatusParsers)
#include "tst_status_parsers.moc"
