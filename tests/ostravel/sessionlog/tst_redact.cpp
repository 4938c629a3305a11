/*
 * Tests the escaping of control and direction characters, the masking of passphrases in AT command
 * text, and the check whether a command's answer may hold one. Each data function builds rows that
 * the test function of the same name fetches, so column names and types must agree between the
 * two. Rows compare whole strings, which pins what must stay as firmly as what must change. Lines
 * over REDACT_LINE_MAX, and lines whose masked form is unclear, follow a stricter rule: all that
 * comes after the first comma is hidden.
 */
#include "ostravel/sessionlog/redact.h"

#include <QtTest>

using namespace ostravel;

namespace {

// Builds a string from one UTF-16 unit, which also allows a NUL or an unpaired surrogate that a
// plain narrow literal could not carry into a QString.
QString unit(char16_t u) { return QString(QChar(u)); }

}  // namespace

class TestRedact : public QObject
{
    Q_OBJECT
private slots:
    // The columns shown and escaped differ only where the text holds a backslash: shown_text
    // leaves it alone, escape_line doubles it.
    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("escaped");
        const auto row = [](const char* name, const QString& text, const QString& shown,
                            const QString& escaped) {
            QTest::newRow(name) << text << shown << escaped;
        };
        row("tab, line feed, escape", "a\tb\nc\x1b", "a\\x09b\\x0ac\\x1b", "a\\x09b\\x0ac\\x1b");
        // The NUL is added through unit because a conversion from a C string would stop at it.
        row("nul, carriage return, delete", unit(0) + "\r\x7f", "\\x00\\x0d\\x7f", "\\x00\\x0d\\x7f");
        row("next line is a break, four digits", unit(0x85), "\\u0085", "\\u0085");
        row("last C1 control", unit(0x9f), "\\u009f", "\\u009f");
        row("arabic letter mark", unit(0x61c), "\\u061c", "\\u061c");
        row("directional marks", unit(0x200e) + unit(0x200f), "\\u200e\\u200f", "\\u200e\\u200f");
        row("line and paragraph separators", unit(0x2028) + unit(0x2029), "\\u2028\\u2029",
            "\\u2028\\u2029");
        row("right-to-left override", "a" + unit(0x202e) + "b", "a\\u202eb", "a\\u202eb");
        row("isolates", unit(0x2066) + unit(0x2069), "\\u2066\\u2069", "\\u2066\\u2069");
        // These characters sit just outside the escaped ranges, such as U+2027 before U+2028 and
        // U+202F after U+202E, so a range that is one too wide fails here.
        const QString neighbours = unit(0xa0) + unit(0x2027) + unit(0x202f) + unit(0x2065)
            + unit(0x206a) + unit(0x7e);
        row("neighbours of the escaped ranges", neighbours, neighbours, neighbours);
        row("backslash", "a\\b", "a\\b", "a\\\\b");
        // Doubling the backslash keeps typed text apart from a real escape: a line feed becomes
        // one backslash and x0a, while these four typed characters get two backslashes.
        row("text that looks like an escape", "\\x0a", "\\x0a", "\\\\x0a");
        const QString letters = QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8e\xa7");
        row("accented letter and emoji", letters, letters, letters);
        // Unpaired surrogates pass through both functions unchanged; neither may drop them or
        // swallow the character that follows.
        row("lone high surrogate", "a" + unit(0xd800) + "b", "a" + unit(0xd800) + "b",
            "a" + unit(0xd800) + "b");
        row("lone low surrogate after a control", "\n" + unit(0xdc00), "\\x0a" + unit(0xdc00),
            "\\x0a" + unit(0xdc00));
        row("empty", "", "", "");
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, escaped);
        QCOMPARE(shown_text(text), shown);
        QCOMPARE(escape_line(text), escaped);
    }

    void maps_hold_exactly_the_escaped_characters()
    {
        // The 79 shown entries fit 33 ASCII controls with delete, 32 C1 controls, the letter mark,
        // two directional marks, seven from U+2028 to U+202E and four isolates; the backslash
        // makes 80.
        QCOMPARE(ESCAPES().entries().size(), size_t(80));
        QCOMPARE(SHOWN().entries().size(), size_t(79));
        // A copy, so erasing the backslash below leaves the shared map intact for other tests.
        auto without_backslash = ESCAPES().entries();
        QCOMPARE(without_backslash.at(U'\\'), QStringLiteral("\\\\"));
        without_backslash.erase(U'\\');
        QVERIFY(without_backslash == SHOWN().entries());
        // Every escape names its own code point: two hex digits for ASCII, four beyond.
        for (const auto& [code, escape] : SHOWN().entries()) {
            const bool ascii = code < 0x80;
            QCOMPARE(escape.left(2), ascii ? QStringLiteral("\\x") : QStringLiteral("\\u"));
            QCOMPARE(escape.size(), ascii ? 4 : 6);
            // The number parser accepts both cases, so lower case needs a check of its own.
            QCOMPARE(escape.mid(2), escape.mid(2).toLower());
            bool ok = false;
            // A failed parse yields 0, which would pass for the NUL entry; the check of ok below
            // rules that out.
            QCOMPARE(escape.mid(2).toUInt(&ok, 16), uint(code));
            QVERIFY(ok);
        }
    }

    // The number in a marker counts the hidden code points, quotes around the value excluded. In
    // the unclear row the hidden part starts after the first comma: the quoted tag is 6, a comma
    // 1, the quoted x 3, a comma 1, the empty quotes 2, and a blank with pw 3, giving 16.
    void redacts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // For text that must come back untouched, the input doubles as the expected result.
        const auto same = [](const char* name, const QString& text) {
            QTest::newRow(name) << text << text;
        };
        QTest::newRow("source passphrase sent")
            << "AT+PBSRCCONF=0,\"CODE\",\"abc\"" << "AT+PBSRCCONF=0,\"CODE\",\"<redacted:3>\"";
        QTest::newRow("source passphrase answered")
            << "+PBSRCCONF: 0,\"CODE\",\"abc\"" << "+PBSRCCONF: 0,\"CODE\",\"<redacted:3>\"";
        // A start by name may carry the passphrase third, after a number, or second, as in the
        // next row; both places have to be recognised.
        QTest::newRow("start by name, number, passphrase")
            << "AT+PBSNKSTART=\"Hall\",1,\"abc\"" << "AT+PBSNKSTART=\"Hall\",1,\"<redacted:3>\"";
        QTest::newRow("start by name, passphrase, identifier")
            << "AT+PBSNKSTART=\"Hall\",\"abc\",1A2B3C"
            << "AT+PBSNKSTART=\"Hall\",\"<redacted:3>\",1A2B3C";
        QTest::newRow("start by identifier")
            << "AT+PBSNKSTART=1A2B3C,\"abc\"" << "AT+PBSNKSTART=1A2B3C,\"<redacted:3>\"";
        QTest::newRow("lower case setting")
            << "at+pbsrcconf=0,\"code\",\"abc\"" << "at+pbsrcconf=0,\"code\",\"<redacted:3>\"";
        QTest::newRow("mixed case start by name")
            << "At+PbSnkStart=\"Hall\",0,\"abc\"" << "At+PbSnkStart=\"Hall\",0,\"<redacted:3>\"";
        QTest::newRow("lower case start by identifier")
            << "at+pbsnkstart=1a2b3c,\"abc\"" << "at+pbsnkstart=1a2b3c,\"<redacted:3>\"";
        QTest::newRow("blanks and tabs stay")
            << "AT+PBSRCCONF = 0 , \"CODE\" ,\t\"abc\""
            << "AT+PBSRCCONF = 0 , \"CODE\" ,\t\"<redacted:3>\"";
        QTest::newRow("blanks around an identifier")
            << "AT+PBSNKSTART= 1A2B3C ,\"abc\"" << "AT+PBSNKSTART= 1A2B3C ,\"<redacted:3>\"";
        // No closing quote is added, so the masked line still shows that the original was cut.
        QTest::newRow("unclosed quote")
            << "AT+PBSRCCONF=0,\"CODE\",\"abc" << "AT+PBSRCCONF=0,\"CODE\",\"<redacted:3>";
        // The value ends at the last quote of its field, not the first: a, b, the inner quote and
        // c make 4.
        QTest::newRow("quote inside the passphrase counts")
            << "AT+PBSRCCONF=0,\"CODE\",\"ab\"c\"" << "AT+PBSRCCONF=0,\"CODE\",\"<redacted:4>\"";
        // A name may contain quotes and commas, so the fields cannot be told apart for certain.
        // Everything from b to the end of secret is hidden: 6 characters of lookalike fields plus
        // 6 of secret give 12.
        QTest::newRow("name that imitates the fields")
            << "AT+PBSNKSTART=\"a\",1,\"b\",1,\"secret\"" << "AT+PBSNKSTART=\"a\",1,\"<redacted:12>\"";
        // The answer parsers read the field as "abc sent": all of it is hidden.
        QTest::newRow("text after the closing quote belongs to the value")
            << "> AT+PBSRCCONF=0,\"CODE\",\"abc\" sent" << "> AT+PBSRCCONF=0,\"CODE\",\"<redacted:9>";
        // A comma right after the closing quote ends the field, so only abc is counted, unlike the
        // row above where the trailing word joins the value.
        QTest::newRow("text after the value's field stays")
            << "> AT+PBSRCCONF=0,\"CODE\",\"abc\", sent" << "> AT+PBSRCCONF=0,\"CODE\",\"<redacted:3>\", sent";
        // The unclosed value on the first line stops before its carriage return, so it counts 3,
        // and the line endings come out as they went in.
        QTest::newRow("masked line by line")
            << "AT+PBSRCCONF=0,\"CODE\",\"abc\r\n+PBSRCCONF: 0,\"CODE\",\"wxyz\"\nnext"
            << "AT+PBSRCCONF=0,\"CODE\",\"<redacted:3>\r\n+PBSRCCONF: 0,\"CODE\",\"<redacted:4>\"\nnext";
        QTest::newRow("unquoted tag")
            << "+PBSRCCONF: 0,CODE,\"abc\"" << "+PBSRCCONF: 0,CODE,\"<redacted:3>\"";
        QTest::newRow("unquoted tag and value, lower case")
            << "+pbsrcconf: 0,code,abc" << "+pbsrcconf: 0,code,<redacted:3>";
        // A value without quotes gets a marker without quotes. The inner quote and comma belong to
        // it, giving 6, and the line break stays.
        QTest::newRow("bare value runs to the line end")
            << "+PBSRCCONF: 0,\"CODE\",ab\"c,d\r\nOK" << "+PBSRCCONF: 0,\"CODE\",<redacted:6>\r\nOK";
        // The emoji takes two UTF-16 units but counts once, so with the x the length is 2, not 3.
        QTest::newRow("code points, not units")
            << QString::fromUtf8("AT+PBSRCCONF=0,\"CODE\",\"\xf0\x9f\x8e\xa7x\"")
            << "AT+PBSRCCONF=0,\"CODE\",\"<redacted:2>\"";
        // An unpaired surrogate counts as one character: a, the surrogate and b make 3.
        QTest::newRow("lone surrogates do not stop masking")
            << unit(0xdc00) + " AT+PBSNKSTART=1A2B3C,\"a" + unit(0xd800) + "b\""
            << unit(0xdc00) + " AT+PBSNKSTART=1A2B3C,\"<redacted:3>\"";
        // Both tags in the line are followed by a value, and the search must go on after the first
        // one is masked.
        QTest::newRow("value after a tag in another place")
            << "x, AT+PBSRCCONF=0,\"CODE\",\"abc\",CODE,de" << "x, AT+PBSRCCONF=0,\"CODE\",\"<redacted:3>\",CODE,<redacted:2>";
        QTest::newRow("tag in doubled quotes") << "0,\"\"CODE\"\",\"abc\"" << "0,\"\"CODE\"\",\"<redacted:3>\"";
        // The first quote opens the value and the second is already part of it, so the quote, the
        // blank and abc make 5.
        QTest::newRow("empty quotes, then the value") << "0,\"CODE\",\"\" abc" << "0,\"CODE\",\"<redacted:5>";
        QTest::newRow("vertical tab before a quoted value")
            << "0,CODE,\x0b\"abc\"" << "0,CODE,\x0b\"<redacted:3>\"";
        // Hiding the value up to the last quote would leave "" pw, which the parsers would read
        // as part of the value: a line whose masked form is unclear is hidden from its first comma.
        QTest::newRow("masked form that would still show a value")
            << "AT+PBSRCCONF=0,\"CODE\",\"x\",\"\" pw" << "AT+PBSRCCONF=0,<redacted:16 (line too unclear to check)>";
        // With nothing after it the quote is no opening quote but the value itself, so it is
        // hidden too and the marker stands without quotes.
        QTest::newRow("a lone quote after a separator is the value")
            << "0,CODE,\x1f\"" << "0,CODE,\x1f<redacted:1>";
        // An empty value gets no marker, since there is nothing to hide.
        same("empty passphrase", "AT+PBSRCCONF=0,\"CODE\",\"\"");
        same("empty passphrase after a blank", "+PBSRCCONF: 0,CODE, \"\"");
        same("nothing after an unquoted tag", "+PBSRCCONF: 0,CODE,");
        // A bare number after the name is not taken for a passphrase.
        same("start by name without passphrase", "AT+PBSNKSTART=\"Hall\",1");
        same("start by name, empty passphrase", "AT+PBSNKSTART=\"Hall\",\"\",1A2B3C");
        same("start by identifier without passphrase", "AT+PBSNKSTART=1A2B3C");
        same("other setting", "AT+PBSRCCONF=0,\"NAME\",\"Hall\"");
        // The tag has to match as a whole; a matching beginning is not enough.
        same("tag that only starts like the passphrase's", "AT+PBSRCCONF=0,\"CODEX\",\"abc\"");
        same("query of the passphrase", "AT+PBSRCCONF=0,\"CODE\"");
        same("empty", "");
    }
    void redacts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(redact(text), expected);
    }

    // A line too long to search is hidden from its first comma to its end, and the marker says
    // why; the lines around it are masked as usual.
    void long_lines_fail_closed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kept");
        // One Mi of plain letters, repeated below to build lines far over the bound without a
        // comma or quote in the filler.
        const QString mib(1 << 20, u'a');
        QTest::newRow("listener start followed by 3 MiB")
            << "AT+PBSNKSTART=\"Hall\",1,\"secret\"" + mib.repeated(3) << "AT+PBSNKSTART=\"Hall\",";
        // The first comma comes only after the huge name, so the kept part is too long to spell
        // out; the empty entry skips the literal check and leaves it to the computed one.
        QTest::newRow("name of 12 MiB") << "AT+PBSNKSTART=\"" + mib.repeated(12) + "\",\"secret\"" << QString();
        QTest::newRow("passphrase answer followed by 12 MiB")
            << "+PBSRCCONF: 0,\"CODE\",\"secret\"" + mib.repeated(12) << "+PBSRCCONF: 0,";
        // The text before the filler is 13 units, so the line has REDACT_LINE_MAX + 1.
        QTest::newRow("one unit over the bound")
            << "0,CODE,secret" + QString(REDACT_LINE_MAX - 12, u'a') << "0,";
    }
    void long_lines_fail_closed()
    {
        QFETCH(QString, line);
        QFETCH(QString, kept);
        // An ordinary secret before the long line and plain text after it show that the stricter
        // rule stays within one line.
        const QString masked = redact("+PBSRCCONF: 0,CODE,abc\r\n" + line + "\nnext");
        QVERIFY(masked.startsWith("+PBSRCCONF: 0,CODE,<redacted:3>\r\n"));
        QVERIFY(masked.endsWith(" (line too long to check)>\nnext"));
        QVERIFY(!masked.contains("secret"));
        // Cuts off the first line, already checked above, so the rest starts with the long line.
        const QString rest = masked.mid(masked.indexOf(u'\n') + 1);
        if (!kept.isEmpty())
            QVERIFY(rest.startsWith(kept + "<redacted:"));
        const qsizetype comma = line.indexOf(u',');
        // The count covers what follows the first comma. For the row one unit over the bound the
        // comma is at index 1, so the marker says REDACT_LINE_MAX - 1.
        QCOMPARE(rest,
                 line.left(comma + 1) + "<redacted:" + QString::number(line.size() - comma - 1)
                     + " (line too long to check)>\nnext");
    }

    void a_line_at_the_bound_is_searched()
    {
        // The prefix has 14 units, so the line is exactly at the bound, which is still searched;
        // the marker then covers only the 6 letters of secret.
        const QString line = "0,CODE,secret," + QString(REDACT_LINE_MAX - 14, u'a');
        QCOMPARE(line.size(), REDACT_LINE_MAX);
        QCOMPARE(redact(line), "0,CODE,<redacted:6>," + QString(REDACT_LINE_MAX - 14, u'a'));
    }

    // Which commands can be answered with a passphrase, so that the rest of a cut answer is hidden.
    void answers_that_may_hold_a_passphrase_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("may");
        // The command itself holds nothing to mask, yet its answer brings the passphrase, so this
        // test differs from what redact does with the same text.
        QTest::newRow("passphrase read") << "AT+PBSRCCONF=0,\"CODE\"" << true;
        QTest::newRow("passphrase read, lower case, unquoted") << "at+pbsrcconf=1,code" << true;
        QTest::newRow("passphrase set") << "AT+PBSRCCONF=0,\"CODE\",\"abc\"" << true;
        QTest::newRow("listener start with a passphrase") << "AT+PBSNKSTART=\"Hall\",1,\"abc\"" << true;
        // Without a passphrase in the command the listener start counts as harmless, while the row
        // before, with one, does not.
        QTest::newRow("listener start without") << "AT+PBSNKSTART=\"Hall\",1" << false;
        QTest::newRow("name read") << "AT+PBSRCCONF=0,\"NAME\"" << false;
        QTest::newRow("tag that only starts like it") << "AT+PBSRCCONF=0,\"CODEX\"" << false;
        QTest::newRow("version query") << "AT+CGMR" << false;
    }
    void answers_that_may_hold_a_passphrase()
    {
        QFETCH(QString, command);
        QFETCH(bool, may);
        QCOMPARE(answer_may_hold_secret(command), may);
    }
};

// Runs the tests with a core application only, so no display is needed. The moc include below must
// stay, because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestRedact)
#include "tst_redact.moc"
