/*
 * Checks how a USB id pair and a board name become text for the user. Answer lines are parsed to a
 * pair, the pair is formatted as four upper-case hex digits on each side, and describe_usb_id
 * combines the pair read, the pair stored and any error into one line. The display name tests
 * cover when the board's own name is shown and when the serial or key takes its place. Setup
 * functions run in the test slot on a fresh status, so rows share nothing.
 */
#include "ostravel/status/usb_texts.h"
#include "ostravel/status/vocabulary.h"
#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using ostravel::test::StatusSetup;

namespace {

// Holds the identity fields handed to the functions under test. The key is always present, while
// serial and firmware may be missing.
struct Record {
    QString key;
    std::optional<QString> serial;
    std::optional<QString> firmware;
};

// Puts the status in the state it has after a USB id answer. The reading and the pair must change
// together: a parsed answer stores both, and an unrecognised one keeps the text but clears the
// pair, so no earlier pair survives beside it.
void reads(BoardStatus& s, const QString& text, std::optional<UsbIds> ids)
{
    s.usb_id.responded = true;
    if (ids) {
        s.usb_id.answered(text, {text});
        s.usb_ids = ids;
    } else {
        s.usb_id.answered(text, {text}, AnswerFlag::Unrecognised);
        s.usb_ids.reset();
    }
}

}  // namespace

class TestStatusUsbTexts : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("ids");  // format_usb_id of the result, or empty for none
        QTest::newRow("tagged") << QStringList{"+USBID: 1915,530A"} << "1915:530A";
        // The 0x prefix, the blank after the comma and the letter case are accepted on input and
        // do not show in the result.
        QTest::newRow("prefixed, lower case, blank") << QStringList{"+USBID: 0x1915, 0x530a"} << "1915:530A";
        QTest::newRow("quoted") << QStringList{"+USBID: \"1915\",\"530A\""} << "1915:530A";
        // Empty fields are dropped before the fields are counted, so 1915,,530A still has exactly
        // two.
        QTest::newRow("empty field skipped") << QStringList{"+USBID: 1915,,530A"} << "1915:530A";
        // The tag is optional, and short fields are padded: 1 becomes 0001 and abc becomes 0ABC.
        QTest::newRow("no tag") << QStringList{"1,abc"} << "0001:0ABC";
        QTest::newRow("largest") << QStringList{"FFFF,0"} << "FFFF:0000";
        // Hexadecimal 10000 is 65536, one more than the largest 16-bit id, FFFF.
        QTest::newRow("too large") << QStringList{"+USBID: 10000,530A"} << "";
        QTest::newRow("negative") << QStringList{"+USBID: -1,530A"} << "";
        QTest::newRow("not hexadecimal") << QStringList{"+USBID: zz,530A"} << "";
        // The second field has more than the 16 hex digits that 64 bits can hold, so the
        // conversion itself fails and must not wrap to a valid id.
        QTest::newRow("overflowing") << QStringList{"+USBID: 1915,FFFFFFFFFFFFFFFFFFFF"} << "";
        QTest::newRow("one field") << QStringList{"+USBID: 1915"} << "";
        QTest::newRow("three fields") << QStringList{"+USBID: 1915,530A,1"} << "";
        // Exactly one line is accepted, and a second one is refused even when it repeats the
        // first.
        QTest::newRow("two lines") << QStringList{"+USBID: 1915,530A", "+USBID: 1915,530A"} << "";
        QTest::newRow("no line") << QStringList{} << "";
    }
    void parse()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, ids);
        const auto got = parse_usb_id(lines);
        // No result becomes a null QString, which compares equal to the empty text in the table.
        QCOMPARE(got ? format_usb_id(*got) : QString(), ids);
    }

    void format_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 0x1915 << 0x530A << "1915:530A";
        QTest::newRow("zeros") << 0 << 0 << "0000:0000";
        QTest::newRow("padded") << 1 << 0xABC << "0001:0ABC";
        QTest::newRow("top") << 0xFFFF << 0x0100 << "FFFF:0100";
    }
    void format()
    {
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, text);
        QCOMPARE(format_usb_id({vendor, product}), text);
    }

    void describe_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<QString>("stored");  // empty: none
        QTest::addColumn<QString>("line");
        // The lambdas that use this pair copy it with [=], because they run in describe() after
        // this function has returned.
        const UsbIds changed{0x1234, 0x0001};
        QTest::newRow("floored") << StatusSetup([](BoardStatus& s) { s.usb_id_floored = true; }) << ""
                                 << "firmware 1.0.0 cannot report it";
        // The firmware limit outranks a stored pair, so the line does not mention 1234:0001.
        QTest::newRow("floored with a stored pair") << StatusSetup([](BoardStatus& s) { s.usb_id_floored = true; })
                                                    << "1234:0001" << "firmware 1.0.0 cannot report it";
        QTest::newRow("unread") << StatusSetup([](BoardStatus&) {}) << "" << "Reading…";
        QTest::newRow("unread with a stored pair") << StatusSetup([](BoardStatus&) {}) << "1234:0001"
                                                   << "Reading… — 1234:0001 from the next restart";
        // When the pair read equals the stored one it is shown once. When they differ, as in the
        // next row, the line shows the one read and then the one that follows at the restart.
        QTest::newRow("stored pair read back") << StatusSetup([=](BoardStatus& s) { reads(s, "1234:0001", changed); })
                                               << "1234:0001" << "1234:0001 — in use from the next restart";
        QTest::newRow("other pair read while one is stored")
            << StatusSetup([](BoardStatus& s) { reads(s, "1915:530A", UsbIds{0x1915, 0x530A}); }) << "1234:0001"
            << "1915:530A — 1234:0001 from the next restart";
        QTest::newRow("default pair") << StatusSetup([](BoardStatus& s) { reads(s, "1915:530A", UsbIds{0x1915, 0x530A}); })
                                      << "" << "1915:530A";
        // With nothing stored, the pair is compared with the default 1915:530A. The default stands
        // alone, and anything else is marked as changed.
        QTest::newRow("changed pair") << StatusSetup([=](BoardStatus& s) { reads(s, "1234:0001", changed); }) << ""
                                      << "1234:0001 — changed from the Ostravel default";
        // Unrecognised text is shown escaped, so the newline appears as \x0a and the description
        // stays on one line.
        QTest::newRow("unrecognised answer") << StatusSetup([](BoardStatus& s) { reads(s, "+USBID: ?\n", std::nullopt); })
                                             << "" << "⚠ unrecognised: +USBID: ?\\x0a";
        // A failure with no earlier answer still reads as pending, with the error added after it.
        QTest::newRow("failure only") << StatusSetup([](BoardStatus& s) {
            s.usb_id.error = "the board did not answer";
            s.usb_id.unanswered = 1;
        }) << "" << "Reading…  ⚠ last read failed: the board did not answer";
        // The error goes between the pair and the remark about the default, and the pair from the
        // earlier read stays visible.
        QTest::newRow("changed pair, later read failed") << StatusSetup([=](BoardStatus& s) {
            reads(s, "1234:0001", changed);
            s.usb_id.error = "refused";
        }) << "" << "1234:0001  ⚠ last read failed: refused — changed from the Ostravel default";
    }
    void describe()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(QString, stored);
        QFETCH(QString, line);
        BoardStatus s;
        setup(s);
        std::optional<UsbIds> pair;
        // The table writes the stored pair with a colon, but the parser splits on commas, so
        // 1234:0001 is passed as 1234,0001. An empty column leaves the pair unset.
        if (!stored.isEmpty())
            pair = parse_usb_id({stored.replace(':', ',')});
        const Record record{"SN1", "SN1", "1.0.0"};
        QCOMPARE(describe_usb_id(record, &s, pair), line);
    }

    void describe_without_status()
    {
        const Record record{"SN1", "SN1", "1.0.0"};
        // Without a status there is no line at all, even when a stored pair is given.
        QCOMPARE(describe_usb_id(record, nullptr, UsbIds{1, 2}), QString());
    }

    void display_name_data()
    {
        QTest::addColumn<QVariant>("serial");
        QTest::addColumn<bool>("has_status");
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<QString>("name");
        const StatusSetup none = [](BoardStatus&) {};
        // EmptyIsAValue makes an empty name a proper answer, so the "empty name" row tests the
        // fallback to the serial and not a missing reading. The name is copied into the lambda
        // because the parameter is gone when it runs.
        const auto named = [](const QString& n) {
            return StatusSetup([n](BoardStatus& s) { s.device_name.answered(n, {n}, AnswerFlag::EmptyIsAValue); });
        };
        QTest::newRow("no status") << QVariant("SN1") << false << none << "SN1";
        QTest::newRow("unread name") << QVariant("SN1") << true << none << "SN1";
        QTest::newRow("named") << QVariant("SN1") << true << named("Bench") << "Bench (SN1)";
        // Without a serial the record key takes its place in the brackets. An empty serial is
        // treated the same way in the next row.
        QTest::newRow("no serial shows the key") << QVariant() << true << named("Bench") << "Bench (port:/dev/ttyACM0)";
        QTest::newRow("empty serial shows the key") << QVariant("") << false << none << "port:/dev/ttyACM0";
        QTest::newRow("stripped") << QVariant("SN1") << true << named("  Bench \t") << "Bench (SN1)";
        // Trimming leaves nothing, so the name is dropped along with its brackets.
        QTest::newRow("only spaces") << QVariant("SN1") << true << named("   ") << "SN1";
        QTest::newRow("empty name") << QVariant("SN1") << true << named("") << "SN1";
        QTest::newRow("unrecognised") << QVariant("SN1") << true << StatusSetup([](BoardStatus& s) {
            s.device_name.answered("a,b", {"a,b"}, AnswerFlag::Unrecognised);
        }) << "SN1";
        // Without the flag, an empty answer does not count as a name, so the serial is shown.
        QTest::newRow("placeholder") << QVariant("SN1") << true << StatusSetup([](BoardStatus& s) {
            s.device_name.answered("", {});
        }) << "SN1";
        // Braces in a board's name must stay literal and not be filled as a template field. U+202E
        // is passed through as it is, unlike the escaped text in the unrecognised USB id line.
        QTest::newRow("board text unescaped and not filled again")
            << QVariant("SN1") << true << named(QString::fromUtf8("{identity}\u202E")) << QString::fromUtf8("{identity}\u202E (SN1)");
    }
    void display_name()
    {
        QFETCH(QVariant, serial);
        QFETCH(bool, has_status);
        QFETCH(StatusSetup, setup);
        QFETCH(QString, name);
        BoardStatus s;
        setup(s);
        const Record record{"port:/dev/ttyACM0",
                            serial.isValid() ? std::optional<QString>(serial.toString()) : std::nullopt,
                            std::nullopt};
        QCOMPARE(board_display_name(record, has_status ? &s : nullptr), name);
    }

    // The steps build on one status: no status, an unread one and one with only an error all count
    // as unanswered. An answer then settles it, even an empty one, although an error was recorded
    // before.
    void name_answered()
    {
        QVERIFY(!board_name_answered(nullptr));
        BoardStatus s;
        QVERIFY(!board_name_answered(&s));
        s.device_name.error = "refused";
        QVERIFY(!board_name_answered(&s));
        s.device_name.answered("", {}, AnswerFlag::EmptyIsAValue);
        QVERIFY(board_name_answered(&s));
    }
};

QTEST_GUILESS_MAIN(TestStatusUsbTexts)
#include "tst_status_usb_texts.moc"
