// Reading scan answers into broadcasts, how a broadcast is named for the user, and the marking
// of this application's own encrypted broadcasts.
#include "ostravel/control/scan.h"
#include "ostravel/status/record.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Makes an absent field visible as "-". A field read as an empty string would print as nothing, so
// a "-" in an expected row shows that the parser left the optional unset.
QString or_dash(const std::optional<QString>& text)
{
    return text.value_or("-");
}

// One broadcast as a short text: name|id|encrypted|address|type|set, "-" for absent.
QString row(const Broadcast& b)
{
    // Nothing is escaped here, so a name holding "|" would make a row ambiguous; the tables keep
    // that character out of their samples.
    return QStringList{b.name, b.source_id, b.encrypted ? "enc" : "clear", or_dash(b.le_address),
                       or_dash(b.le_address_type), or_dash(b.adv_set_id)}
        .join(u'|');
}

// The order of the input is kept, so comparing two lists checks the order of the broadcasts as
// well as their content.
QStringList rows(const std::vector<Broadcast>& found)
{
    QStringList out;
    for (const Broadcast& b : found)
        out << row(b);
    return out;
}

// Sets just the two fields that decide whether a source counts as an own encrypted one. The tests
// below spoil one of them at a time to show that both are needed.
BoardStatus encrypted_source(const QString& identifier)
{
    BoardStatus s;
    s.encrypted = true;
    s.identifier = value(identifier);
    return s;
}

}  // namespace

// Qt Test calls each slot ending in _data first and then runs the slot of the same name once per
// table row. QFETCH finds a column by its name and needs the type given in addColumn, so a renamed
// or retyped column must be changed in both slots.
class TestScanResults : public QObject
{
    Q_OBJECT
private slots:
    void parses_answer_lines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all six fields")
            << QStringList{"+PBSNKSCAN: \"Hall A\",1A2B3C,1,C0:11:22:33:44:55,1,0"}
            << QStringList{"Hall A|1A2B3C|enc|C0:11:22:33:44:55|1|0"};
        QTest::newRow("three fields, no address")
            << QStringList{"+PBSNKSCAN: Hall,0A0B0C,0"} << QStringList{"Hall|0A0B0C|clear|-|-|-"};
        QTest::newRow("two fields") << QStringList{"+PBSNKSCAN: Hall,0A0B0C"} << QStringList{"Hall|0A0B0C|clear|-|-|-"};
        // An empty field reads as absent but still holds its position: the 7 after the two commas
        // stays the sixth field and does not slide into the address type.
        QTest::newRow("empty fifth field only")
            << QStringList{"+PBSNKSCAN: Hall,0A,0,C0:01,,7"} << QStringList{"Hall|0A|clear|C0:01|-|7"};
        QTest::newRow("fields past the sixth ignored")
            << QStringList{"+PBSNKSCAN: Hall,0A,0,C0:01,1,2,extra,\"more\""} << QStringList{"Hall|0A|clear|C0:01|1|2"};
        QTest::newRow("quoted comma and colon stay in the name")
            << QStringList{"+PBSNKSCAN: \"Hall, left: 2\",0A"} << QStringList{"Hall, left: 2|0A|clear|-|-|-"};
        // Inside quotes a doubled quote is one literal quote, so \"\"Big\"\" in the answer comes
        // out as "Big" with single quotes around it.
        QTest::newRow("doubled quote stands for one")
            << QStringList{"+PBSNKSCAN: \"The \"\"Big\"\" Hall\",0A"} << QStringList{"The \"Big\" Hall|0A|clear|-|-|-"};
        QTest::newRow("blank after comma skipped")
            << QStringList{"+PBSNKSCAN: Hall,  0A,  1"} << QStringList{"Hall|0A|enc|-|-|-"};
        // A broadcast needs both a name and an identifier. This row and the next two each lack
        // one, and the line is then dropped without a partial entry.
        QTest::newRow("only a name") << QStringList{"+PBSNKSCAN: Hall"} << QStringList{};
        QTest::newRow("empty name") << QStringList{"+PBSNKSCAN: \"\",0A"} << QStringList{};
        QTest::newRow("empty identifier") << QStringList{"+PBSNKSCAN: Hall,"} << QStringList{};
        // The prefix must stand at the very start of the line and in capitals: the line with a
        // leading blank and the lower-case one are both passed over.
        QTest::newRow("other lines passed over")
            << QStringList{"OK", "+PBSNKSTATE: 0,1", " +PBSNKSCAN: Early,0B", "+pbsnkscan: Lower,0C",
                           "+PBSNKSCAN: Hall,0A"}
            << QStringList{"Hall|0A|clear|-|-|-"};
        // The later line is dropped whole, not merged: its flag 1 does not turn the first 0A entry
        // into an encrypted one.
        QTest::newRow("duplicate identifier: first wins and keeps its place")
            << QStringList{"+PBSNKSCAN: First,0A", "+PBSNKSCAN: Other,0B", "+PBSNKSCAN: Second,0A,1"}
            << QStringList{"First|0A|clear|-|-|-", "Other|0B|clear|-|-|-"};
        // Duplicates are found by exact text, so 0A and 0a both stay. Marking own broadcasts,
        // tested further down, is looser and ignores case.
        QTest::newRow("identifiers differing in case are two")
            << QStringList{"+PBSNKSCAN: Upper,0A", "+PBSNKSCAN: Lower,0a"}
            << QStringList{"Upper|0A|clear|-|-|-", "Lower|0a|clear|-|-|-"};
        QTest::newRow("no lines") << QStringList{} << QStringList{};
    }
    void parses_answer_lines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, found);
        QCOMPARE(rows(parse_scan_results(lines)), found);
    }

    void reads_the_encryption_flag_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        // Every number other than zero means encrypted, not just 1; the negative row holds to the
        // same rule.
        QTest::newRow("2") << "2" << true;
        QTest::newRow("hex 0x01") << "0x01" << true;
        QTest::newRow("hex 0x00") << "0x00" << false;
        QTest::newRow("quoted") << "\"1\"" << true;
        QTest::newRow("negative") << "-1" << true;
        // An empty flag or one that is no number reads as clear, and the broadcast itself is still
        // listed.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a word") << "yes" << false;
        // A number too large for an integer type must still count as nonzero. In the hex row the
        // digits after the leading 1 are all zero, so keeping only the low 64 bits would give 0
        // and wrongly read as clear.
        QTest::newRow("overflowing decimal") << "99999999999999999999999999" << true;
        QTest::newRow("overflowing hex") << "0x1000000000000000000" << true;
        // Length alone does not mean encrypted: a long run of zeros is still zero, and one
        // trailing letter makes the whole field no number.
        QTest::newRow("overflowing zeros") << "000000000000000000000000000" << false;
        QTest::newRow("digits then a word") << "99999999999999999999999999x" << false;
    }
    void reads_the_encryption_flag()
    {
        QFETCH(QString, flag);
        QFETCH(bool, encrypted);
        // The flag goes in as the third field, so the empty row yields a line ending in a comma.
        const auto found = parse_scan_results({"+PBSNKSCAN: Hall,0A," + flag});
        // A failed QCOMPARE returns from the slot, so found[0] is not reached when the list is
        // empty.
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].encrypted, encrypted);
    }

    void names_a_broadcast_for_the_user_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("clear") << "Hall" << false << "Hall";
        QTest::newRow("encrypted") << "Hall" << true << "Hall (encrypted)";
        // The tab, code 9, is shown as a backslash, x and two hex digits, so a control character
        // in a received name does not reach the display raw.
        QTest::newRow("control character escaped") << "Ha\tll" << true << "Ha\\x09ll (encrypted)";
        QTest::newRow("placeholder text stays as typed") << "{name}" << true << "{name} (encrypted)";
    }
    void names_a_broadcast_for_the_user()
    {
        QFETCH(QString, name);
        QFETCH(bool, encrypted);
        QFETCH(QString, shown);
        QCOMPARE(Broadcast(name, "0A", encrypted).display(), shown);
    }

    void lists_own_encrypted_identifiers()
    {
        BoardStatus clear = encrypted_source("0000AA");
        clear.encrypted = false;
        BoardStatus unknown = encrypted_source("0000BB");
        // Encryption that was not read counts as not encrypted here, the same as a plain false.
        unknown.encrypted.reset();
        BoardStatus empty_id = encrypted_source("");
        BoardStatus unrecognised_id = encrypted_source("0000CC");
        // An unrecognised or placeholder identifier carries no usable value, so the source is left
        // out although it is encrypted.
        unrecognised_id.identifier = ostravel::test::unrecognised("garbage");
        BoardStatus placeholder_id = encrypted_source("0000DD");
        placeholder_id.identifier = placeholder("Reading…");
        const BoardStatus first = encrypted_source("000A2B");
        const BoardStatus again = encrypted_source("000A2B");
        const BoardStatus other = encrypted_source("FFFFFF");
        // Null entries are skipped, and of the eight sources given after the null only first,
        // other and again qualify. They come out in the order given, and the repeated 000A2B is
        // kept.
        QCOMPARE(own_encrypted_identifiers({nullptr, &clear, &first, &unknown, &empty_id, &unrecognised_id,
                                            &placeholder_id, &other, &again}),
                 (QStringList{"000A2B", "FFFFFF", "000A2B"}));
    }

    void marks_own_encrypted_broadcasts()
    {
        // Identifiers match without regard to case, outer blanks or leading zeros, so a2b and "
        // 000a2b " both equal 000A2B. A trailing zero does count, which keeps A2B0 apart.
        const std::vector<Broadcast> found{Broadcast("Mine", "a2b"), Broadcast("Theirs", "A2C"),
                                           Broadcast("Also mine", " 000a2b "), Broadcast("Sealed", "A2B0", true)};
        // Matching only sets the flag: the identifiers keep their received spelling, and Sealed
        // stays encrypted although it is not in the list.
        QCOMPARE(rows(mark_own_encrypted(found, {"000A2B"})),
                 (QStringList{"Mine|a2b|enc|-|-|-", "Theirs|A2C|clear|-|-|-", "Also mine| 000a2b |enc|-|-|-",
                              "Sealed|A2B0|enc|-|-|-"}));
        // 00A2B0 equals A2B0, which was encrypted already, so nothing changes; Mine must not match
        // on the shared digits.
        QCOMPARE(rows(mark_own_encrypted(found, {"00A2B0"})),
                 (QStringList{"Mine|a2b|clear|-|-|-", "Theirs|A2C|clear|-|-|-", "Also mine| 000a2b |clear|-|-|-",
                              "Sealed|A2B0|enc|-|-|-"}));
        QCOMPARE(mark_own_encrypted(found, {}), found);
        QVERIFY(!found[0].encrypted);  // the input is left as it was
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestScanResults)
#include "tst_scan_results.moc"
