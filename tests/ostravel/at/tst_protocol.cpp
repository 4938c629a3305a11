/*
 * Pins down the text rules for AT answers: which lines end an answer, how error numbers are read
 * and put into sentences, how a payload is split into fields and numbers, and how raw bytes become
 * text. Nearly all slots are table-driven: the _data slot supplies rows, and its partner fetches
 * them by column name and compares one call's result. The cases need no port and share no state,
 * so they can run in any order. The same trimming rule recurs throughout: ASCII blanks and the
 * separators 0x1C to 0x1F go, a no-break space stays.
 */
#include "ostravel/at/protocol.h"

#include <QtTest>

#include <stdexcept>

using namespace ostravel::at;

namespace {

// Builds the optional argument from two plain table columns, so that rows can tell an absent line
// from an empty one. The explicit std::optional<QString> gives both branches of the conditional a
// common type; a bare QString next to std::nullopt would not compile.
std::optional<QString> maybe(bool present, const QString& text)
{
    return present ? std::optional<QString>(text) : std::nullopt;
}

}  // namespace

// Several slots bear the name of the function they test and hide it inside the class, so those
// calls are written with the full ostravel::at:: prefix. wire_text and display_text have no slot
// of the same name and need none.
class TestProtocol : public QObject
{
    Q_OBJECT
private slots:
    void error_table_is_in_order()
    {
        const int codes[] = {5, 12, 13, 16, 19, 22, 28, 34, 37, 61, 116, 120};
        // Must come before the loop: QCOMPARE leaves the slot on failure, so a longer table cannot
        // make the loop index past the end of codes.
        QCOMPARE(ERROR_CODES.size(), std::size(codes));
        for (size_t i = 0; i < ERROR_CODES.size(); ++i)
            QCOMPARE(ERROR_CODES[i].code, codes[i]);
        // Guards the dereference on the next line. Code 34 is listed without a name, which is why
        // describe_error gives "(error 34)" for it.
        QVERIFY(find_error_code(34) != nullptr);
        QCOMPARE(QString::fromUtf8(find_error_code(34)->name), QString());
        QCOMPARE(find_error_code(7), nullptr);
    }

    void is_final_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("final");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("ERROR") << "ERROR" << true;
        QTest::newRow("cme with code") << "+CME ERROR: 22" << true;
        // The +CME form is matched by its prefix, so it ends the answer even without a number,
        // although error_code then finds nothing. "OK" and "ERROR" must match the whole line, as
        // the rows "OK " and "ERRORS" show.
        QTest::newRow("cme bare") << "+CME ERROR:" << true;
        QTest::newRow("lower ok") << "ok" << false;
        QTest::newRow("OK with blank") << "OK " << false;
        QTest::newRow("ERROR prefix") << "ERRORS" << false;
        QTest::newRow("cme lower") << "+cme error: 5" << false;
        QTest::newRow("info") << "+CGMR: \"1.3.0\"" << false;
        QTest::newRow("empty") << "" << false;
    }
    void is_final()
    {
        QFETCH(QString, line);
        QFETCH(bool, final);
        QCOMPARE(ostravel::at::is_final(line), final);
        // The byte overload must give the same verdict as the QString one.
        QCOMPARE(ostravel::at::is_final(line.toUtf8()), final);
    }

    void error_code_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("line");
        // An ordinary negative number such as -1 would be a poor marker, since negative codes are
        // valid results (see the row with -5).
        QTest::addColumn<int>("code");  // -1000 for absent
        QTest::newRow("listed") << true << "+CME ERROR: 22" << 22;
        QTest::newRow("no blank after colon") << true << "+CME ERROR:22" << 22;
        QTest::newRow("negative") << true << "+CME ERROR: -5" << -5;
        QTest::newRow("plus sign and zeros") << true << "+CME ERROR: +007" << 7;
        QTest::newRow("trailing separator stripped") << true << "+CME ERROR: 61\x1f" << 61;
        // The whole rest of the line must be a number; a leading 22 is not picked out of "22,1".
        QTest::newRow("comma after number") << true << "+CME ERROR: 22,1" << -1000;
        QTest::newRow("empty number") << true << "+CME ERROR:" << -1000;
        QTest::newRow("blank number") << true << "+CME ERROR:   " << -1000;
        QTest::newRow("hexadecimal") << true << "+CME ERROR: 0x16" << -1000;
        // U+0662 is a digit in Unicode, but only ASCII digits count.
        QTest::newRow("non-ASCII digit") << true << QString::fromUtf8("+CME ERROR: \u0662") << -1000;
        QTest::newRow("no-break space kept") << true << QString::fromUtf8("+CME ERROR: 5\u00a0") << -1000;
        // Beyond the int maximum of 2147483647 the result is absent, not wrapped or clamped.
        QTest::newRow("out of range") << true << "+CME ERROR: 99999999999" << -1000;
        QTest::newRow("OK") << true << "OK" << -1000;
        QTest::newRow("ERROR") << true << "ERROR" << -1000;
        QTest::newRow("empty line") << true << "" << -1000;
        QTest::newRow("absent") << false << "" << -1000;
    }
    void error_code()
    {
        QFETCH(bool, present);
        QFETCH(QString, line);
        QFETCH(int, code);
        const std::optional<int> got = ostravel::at::error_code(maybe(present, line));
        QCOMPARE(got.has_value(), code != -1000);
        if (got)
            QCOMPARE(*got, code);
    }

    void describe_error_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("sentence");  // null for absent
        QTest::newRow("named") << true << "+CME ERROR: 22" << "The board rejected that value. (EINVAL 22)";
        QTest::newRow("unnamed") << true << "+CME ERROR: 34" << "A number in that command is too large. (error 34)";
        QTest::newRow("last row") << true << "+CME ERROR:120" << "The board is already in that state. (EALREADY 120)";
        // 7 is a well-formed number that find_error_code does not know, so the sentence quotes the
        // number instead of giving up.
        QTest::newRow("unlisted") << true << "+CME ERROR: 7"
                                  << "The board reported error 7, which the AT specification does not list.";
        // The sign is kept in the lookup: -22 does not match the entry for 22.
        QTest::newRow("unlisted negative") << true << "+CME ERROR: -22"
                                           << "The board reported error -22, which the AT specification does not list.";
        QTest::newRow("ERROR") << true << "ERROR" << "The board rejected the command.";
        // The line still ends an answer, but without a readable number there is no sentence.
        QTest::newRow("unreadable number") << true << "+CME ERROR: x" << QString();
        QTest::newRow("OK") << true << "OK" << QString();
        QTest::newRow("other line") << true << "ERROR 5" << QString();
        QTest::newRow("absent") << false << "" << QString();
    }
    void describe_error()
    {
        QFETCH(bool, present);
        QFETCH(QString, line);
        QFETCH(QString, sentence);
        const std::optional<QString> got = ostravel::at::describe_error(maybe(present, line));
        // Tests isNull rather than isEmpty, because a null QString is the table's mark for an
        // absent result.
        QCOMPARE(got.has_value(), !sentence.isNull());
        if (got)
            QCOMPARE(*got, sentence);
    }

    void split_fields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("OK") << "OK" << QStringList{"OK"};
        // A leading plus makes everything up to the first colon a tag, which is dropped; the
        // blanks around each field are stripped as well.
        QTest::newRow("tag dropped") << "+BAP: 1, 2,3" << QStringList{"1", "2", "3"};
        QTest::newRow("no plus keeps tag") << "NAME: a,b" << QStringList{"NAME: a", "b"};
        QTest::newRow("plus without colon") << "+READY" << QStringList{"+READY"};
        QTest::newRow("only first colon") << "+T: 12:30,x" << QStringList{"12:30", "x"};
        QTest::newRow("quoted comma") << "+N: \"a,b\",c" << QStringList{"a,b", "c"};
        // The payload is "say ""hi""" with its outer quotes: the first quote opens the field, each
        // doubled one yields a single quote, and the last one closes it, leaving say "hi".
        QTest::newRow("doubled quote") << "+N: \"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
        // Text after the closing quote is appended to the same field until the next comma.
        QTest::newRow("after closing quote") << "+N: \"ab\"cd,e" << QStringList{"abcd", "e"};
        // A quote opens a quoted part only at the start of a field, so the comma after this one
        // still separates.
        QTest::newRow("stray quote is ordinary") << "+N: ab\"c,d" << QStringList{"ab\"c", "d"};
        QTest::newRow("open quote runs to end") << "+N: \"a,b" << QStringList{"a,b"};
        // Stripping happens after the quotes are removed, so quoting does not protect outer
        // blanks.
        QTest::newRow("blanks inside quotes stripped") << "+N: \" a \"" << QStringList{"a"};
        // Nothing after the colon means no fields, while a single blank there, as in the next row,
        // means one empty field.
        QTest::newRow("empty payload") << "+N:" << QStringList{};
        QTest::newRow("one blank") << "+N: " << QStringList{""};
        QTest::newRow("consecutive commas") << "+N: a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("trailing comma") << "+N: a," << QStringList{"a", ""};
        // The tab after the colon disappears through the stripping of the field; the separator
        // 0x1F alone makes an empty second field.
        QTest::newRow("tab not skipped but stripped") << "+N:\ta ,\x1f" << QStringList{"a", ""};
        QTest::newRow("no-break space kept")
            << QString::fromUtf8("+N: a\u00a0") << QStringList{QString::fromUtf8("a\u00a0")};
        QTest::newRow("empty line") << "" << QStringList{};
    }
    void split_fields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        const std::vector<QString> got = ostravel::at::split_fields(line);
        QCOMPARE(QStringList(got.begin(), got.end()), fields);
    }

    void int_field_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("base");
        QTest::addColumn<qint64>("number");
        QTest::newRow("plain") << "42" << 10 << qint64(42);
        // Quotes come off first and then the blanks inside them, leaving 7.
        QTest::newRow("quoted with blanks") << "\" 7 \"" << 10 << qint64(7);
        QTest::newRow("run of quotes") << "\"\"12\"\"" << 10 << qint64(12);
        // An unsigned 0x or 0X prefix selects hexadecimal even under base 10: 1*16 + 15 = 31. With
        // a sign in front this works only under base 16; int_field_fails has the base 10
        // counterpart.
        QTest::newRow("capital 0X under base 10") << "0X1F" << 10 << qint64(31);
        QTest::newRow("hex digits under base 16") << "1f" << 16 << qint64(31);
        QTest::newRow("0x under base 16") << "0x1F" << 16 << qint64(31);
        QTest::newRow("signed 0x under base 16") << "-0x10" << 16 << qint64(-16);
        QTest::newRow("negative") << "-3" << 10 << qint64(-3);
        QTest::newRow("plus and zeros") << "+0009" << 10 << qint64(9);
        QTest::newRow("separators stripped") << "\x1c 5\t" << 10 << qint64(5);
        QTest::newRow("largest") << "9223372036854775807" << 10 << std::numeric_limits<qint64>::max();
        // The magnitude is one more than the largest qint64, so it cannot be parsed as a positive
        // number and then negated.
        QTest::newRow("smallest") << "-9223372036854775808" << 10 << std::numeric_limits<qint64>::min();
    }
    void int_field()
    {
        QFETCH(QString, value);
        QFETCH(int, base);
        QFETCH(qint64, number);
        QCOMPARE(ostravel::at::int_field(value, base), number);
    }

    void int_field_fails_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("base");
        QTest::newRow("empty") << "" << 10;
        QTest::newRow("quotes only") << "\"\"" << 10;
        QTest::newRow("two numbers") << "1 2" << 10;
        // Without a prefix, hex digits need base 16; the same text gives 31 there.
        QTest::newRow("hex digits under base 10") << "1f" << 10;
        QTest::newRow("signed 0x under base 10") << "-0x10" << 10;
        QTest::newRow("bare 0x") << "0x" << 10;
        QTest::newRow("sign only") << "-" << 10;
        QTest::newRow("blank after sign") << "- 5" << 10;
        QTest::newRow("underscore") << "1_000" << 10;
        QTest::newRow("decimal point") << "1.5" << 10;
        // One past the largest qint64: overflow is reported as an error and never wraps round.
        QTest::newRow("too large") << "9223372036854775808" << 10;
        QTest::newRow("too small") << "-9223372036854775809" << 10;
        QTest::newRow("too large hex") << "0x10000000000000000" << 10;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("1\u00e9") << 10;
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\u0662") << 10;
    }
    void int_field_fails()
    {
        QFETCH(QString, value);
        QFETCH(int, base);
        // A try block is used because the message is checked as well as the type. QFAIL returns
        // from the slot, so a call that does not throw ends the row as failed.
        try {
            ostravel::at::int_field(value, base);
            QFAIL("no value error");
        } catch (const std::invalid_argument& e) {
            const QString message = QString::fromStdString(e.what());
            QVERIFY2(message.startsWith("not a number: "), qPrintable(message));
            // The message must quote the value as it was passed in, before quotes or blanks are
            // removed. For the non-ASCII rows this also requires what() to be UTF-8, since
            // fromStdString decodes it that way.
            QVERIFY2(message.contains(value), qPrintable(message));
        }
    }

    void text_forms_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("display");
        const QString fffd(QChar(0xFFFD));
        QTest::newRow("ascii") << QByteArray("OK") << "OK" << "OK";
        // A backslash already in the data is not escaped, so the wire form cannot be turned back
        // into bytes unambiguously.
        QTest::newRow("backslash passes") << QByteArray("a\\x41") << "a\\x41" << "a\\x41";
        QTest::newRow("valid two-byte") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\u00e9")
                                        << QString::fromUtf8("caf\u00e9");
        QTest::newRow("valid four-byte") << QByteArray("\xf0\x9f\x8e\xa7") << QString::fromUtf8("\U0001F3A7")
                                         << QString::fromUtf8("\U0001F3A7");
        // The literal is split because "\xffb" would be read as one longer hex escape.
        QTest::newRow("0xFF inside") << QByteArray("a\xff" "b") << "a\\xffb" << "a" + fffd + "b";
        // The wire form writes out each invalid byte, here two; the display form puts one U+FFFD
        // for the whole cut-off sequence.
        QTest::newRow("truncated three-byte at end") << QByteArray("x\xe2\x82") << "x\\xe2\\x82" << "x" + fffd;
        QTest::newRow("truncated three-byte inside") << QByteArray("\xe2\x82z") << "\\xe2\\x82z" << fffd + "z";
        QTest::newRow("two unrelated invalid bytes") << QByteArray("\x80\xfe") << "\\x80\\xfe" << fffd + fffd;
        QTest::newRow("over-long form") << QByteArray("\xc0\xaf") << "\\xc0\\xaf" << fffd + fffd;
        // 0xED may only be followed by 0x80 to 0x9F, so 0xA0 does not continue it. No two bytes
        // form the start of a valid character, and each gets its own U+FFFD.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80" << fffd + fffd + fffd;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xf4\\x90\\x80\\x80"
                                         << fffd + fffd + fffd + fffd;
        QTest::newRow("truncated four-byte then ascii") << QByteArray("\xf0\x9f\x8e!") << "\\xf0\\x9f\\x8e!"
                                                        << fffd + "!";
        // Only invalid bytes are replaced; a valid control character such as U+202E passes through
        // both forms unchanged.
        QTest::newRow("bidi override is valid text") << QByteArray("a\xe2\x80\xae" "b")
                                                     << QString::fromUtf8("a\u202eb") << QString::fromUtf8("a\u202eb");
    }
    void text_forms()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, wire);
        QFETCH(QString, display);
        QCOMPARE(wire_text(raw), wire);
        QCOMPARE(display_text(raw), display);
    }

    void strip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("blanks and tabs") << " \t OK \t" << "OK";
        QTest::newRow("separator lost") << "a\x1f" << "a";
        // The literal is split so that the letter a is not taken as another digit of the escape
        // \x1d.
        QTest::newRow("all four separators") << "\x1c\x1d" "a\x1e\x1f" << "a";
        QTest::newRow("no-break space kept") << QString::fromUtf8("a\u00a0") << QString::fromUtf8("a\u00a0");
        QTest::newRow("whitespace only") << " \t\v\f" << "";
    }
    void strip()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(ostravel::at::strip(text), stripped);
        // The byte overload must agree, also on the no-break space: its UTF-8 bytes are 0xC2 0xA0,
        // and trimming 0xA0 alone would leave half a character.
        QCOMPARE(ostravel::at::strip(text.toUtf8()), stripped.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
