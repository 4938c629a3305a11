/*
 * Checks the rules for what a user may type for a broadcast: its name, stream names, languages,
 * identifier and passphrase. Each describe function returns no value when the input is accepted,
 * or else the sentence to show, and the tables compare that result whole. Many rows break two
 * rules at once, because only one sentence is returned and the order of the checks decides which.
 * White space and control characters are tested first on their own, as the later rules build on
 * the difference between them. The passphrase rule also depends on the firmware.
 */
#include "ostravel/control/source_validation.h"
#include "ostravel/strings.h"
#include "support/metatypes.h"

#include <QtTest>

using namespace ostravel;
using Problem = std::optional<QString>;

namespace {

// Always holds a sentence, so it stands for a refusal; a default Problem() stands for accepted
// input.
Problem text(const char* sentence)
{
    return QString::fromUtf8(sentence);
}

// Fills one placeholder; the field must be spelt as in the sentence, as with "shortest" or
// "longest".
Problem filled(const char* sentence, const char* field, const QString& value)
{
    return strings::fill(QString::fromUtf8(sentence), {{QString::fromLatin1(field), value}});
}

QString repeated(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

// Four characters, enough for the shortest name or passphrase, so by itself it can only be refused
// for the last one, which is not ASCII.
const QString ACCENTED = QStringLiteral("Caf\u00e9");

}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data", so the two
// names must change together.
class TestSourceValidation : public QObject
{
    Q_OBJECT
private slots:
    void trimming_removes_only_the_listed_white_space_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks") << " eng " << "eng";
        QTest::newRow("tab and line feed") << "\teng\n" << "eng";
        // A control character that also counts as white space: trimming removes it at the ends,
        // while the control check below reports it.
        QTest::newRow("unit separator U+001F") << QStringLiteral("\u001feng\u001f") << "eng";
        QTest::newRow("no-break space U+00A0") << QStringLiteral("\u00a0eng\u00a0") << "eng";
        QTest::newRow("next line U+0085") << QStringLiteral("\u0085eng") << "eng";
        QTest::newRow("ideographic space") << QStringLiteral("eng\u3000") << "eng";
        // Invisible, yet not in the set, so it stays and is left for the later checks to refuse.
        QTest::newRow("zero width space U+200B stays")
            << QStringLiteral("\u200beng\u200b") << QStringLiteral("\u200beng\u200b");
        QTest::newRow("byte order mark stays") << QStringLiteral("\ufeffeng") << QStringLiteral("\ufeffeng");
        QTest::newRow("inside stays") << " Hall  A " << "Hall  A";
        QTest::newRow("nothing but space") << QStringLiteral(" \t\u2000 ") << "";
        QTest::newRow("empty") << "" << "";
    }
    void trimming_removes_only_the_listed_white_space()
    {
        QFETCH(QString, input);
        QFETCH(QString, trimmed);
        QCOMPARE(trim_white_space(input), trimmed);
    }

    // Counts the whole set, so a character added or dropped by accident changes the total even if
    // no row names it.
    void white_space_set_matches_its_ranges()
    {
        int count = 0;
        // Covers U+0000 to U+FFFF, that is, what a single QChar can hold.
        for (char32_t c = 0; c < 0x10000; ++c)
            count += is_white_space(c) ? 1 : 0;
        // 5 + 4 + 1 + 1 + 1 + 1 + 11 + 1 + 1 + 1 + 1 + 1
        QCOMPARE(count, 29);
        // U+200B comes straight after the run of eleven spaces from U+2000 to U+200A, so this
        // catches a range that ends one too late.
        QVERIFY(!is_white_space(0x200b));
        QVERIFY(!is_white_space(0x180e));
    }

    void control_characters_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("control");
        QTest::newRow("empty") << "" << false;
        // Built from a QChar, since a literal holding only a nul would be read as an empty string.
        QTest::newRow("nul") << QString(QChar(0)) << true;
        QTest::newRow("U+001F") << QStringLiteral("a\u001f") << true;
        QTest::newRow("delete U+007F") << QStringLiteral("\u007f") << true;
        // The range from U+0080 to U+009F is left out here; in names such characters are refused
        // as not ASCII, as the U+0085 row below shows.
        QTest::newRow("U+0080 is not") << QStringLiteral("\u0080") << false;
        QTest::newRow("U+009F is not") << QStringLiteral("\u009f") << false;
        QTest::newRow("space is not") << " " << false;
    }
    void control_characters()
    {
        QFETCH(QString, input);
        QFETCH(bool, control);
        QCOMPARE(_has_control_characters(input), control);
    }

    // The order is ASCII first, then quote, control character and length. The rows with two
    // problems fix it, so moving a check changes which sentence the user sees.
    void broadcast_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Problem>("problem");
        const Problem too_short = filled(strings::NAME_TOO_SHORT, "shortest", "4");
        const Problem too_long = filled(strings::NAME_TOO_LONG, "longest", "32");
        QTest::newRow("fits") << "Hall A" << Problem();
        QTest::newRow("4 characters") << "Hall" << Problem();
        QTest::newRow("3 characters") << "Hal" << too_short;
        // An empty name gets the same sentence as any short one, unlike a stream name, which may
        // be empty.
        QTest::newRow("empty") << "" << too_short;
        QTest::newRow("32 characters") << repeated('a', 32) << Problem();
        QTest::newRow("33 characters") << repeated('a', 33) << too_long;
        // 4 + 40 = 44 characters, over the limit of 32, but the ASCII check speaks first.
        QTest::newRow("accented, also too long")
            << ACCENTED + repeated('a', 40) << text(strings::NAME_NOT_ASCII);
        QTest::newRow("accented, also a quote") << ACCENTED + "\"" << text(strings::NAME_NOT_ASCII);
        // The tab stands before the quote in the text, yet the quote is reported: the order of the
        // checks decides, not the position.
        QTest::newRow("quote before control") << "Hall\t\"A" << text(strings::NAME_QUOTE);
        QTest::newRow("tab inside") << "Hall\tA" << text(strings::NAME_CONTROL);
        QTest::newRow("control, also too short") << "a\x7f" << text(strings::NAME_CONTROL);
        QTest::newRow("U+0085 is not ASCII") << QStringLiteral("Hall\u0085") << text(strings::NAME_NOT_ASCII);
    }
    void broadcast_name()
    {
        QFETCH(QString, name);
        QFETCH(Problem, problem);
        QCOMPARE(describe_name_problem(name), problem);
    }

    // Same order of checks and same upper limit as the broadcast name, but with no lower limit.
    void stream_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Problem>("problem");
        QTest::newRow("empty passes") << "" << Problem();
        QTest::newRow("one letter") << "a" << Problem();
        QTest::newRow("32 characters") << repeated('b', 32) << Problem();
        QTest::newRow("33 characters")
            << repeated('b', 33) << filled(strings::STREAM_NAME_TOO_LONG, "longest", "32");
        QTest::newRow("accented, also too long")
            << ACCENTED + repeated('b', 40) << text(strings::STREAM_NAME_NOT_ASCII);
        QTest::newRow("quote before control") << "\"\t" << text(strings::STREAM_NAME_QUOTE);
        QTest::newRow("control") << "a\nb" << text(strings::STREAM_NAME_CONTROL);
    }
    void stream_name()
    {
        QFETCH(QString, name);
        QFETCH(Problem, problem);
        QCOMPARE(describe_subgroup_name_problem(name), problem);
    }

    void language_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        QTest::newRow("eng") << "eng" << false;
        QTest::newRow("upper case") << "ENG" << true;
        QTest::newRow("two letters") << "en" << true;
        QTest::newRow("four letters") << "engl" << true;
        QTest::newRow("accented") << QStringLiteral("\u00e9ng") << true;
        // The language check does not trim, so the caller has to do so first.
        QTest::newRow("blank in front, untrimmed") << " eng" << true;
        QTest::newRow("digit") << "en1" << true;
        QTest::newRow("empty") << "" << true;
    }
    void language()
    {
        QFETCH(QString, code);
        QFETCH(bool, refused);
        // One sentence covers every refusal, which is why a bool is enough in the table.
        QCOMPARE(describe_language_problem(code), refused ? text(strings::LANGUAGE_SHAPE) : Problem());
    }

    // Unlike a language, an identifier is judged after trimming, so surrounding white space,
    // U+00A0 and U+001F included, does no harm.
    void identifier_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Problem>("problem");
        QTest::newRow("one digit") << "a" << Problem();
        QTest::newRow("six digits, mixed case") << "aBc123" << Problem();
        QTest::newRow("spaces around") << "  1a2b  " << Problem();
        QTest::newRow("U+00A0 around") << QStringLiteral("\u00a01a2b\u00a0") << Problem();
        QTest::newRow("U+001F at the end") << QStringLiteral("1a2b\u001f") << Problem();
        QTest::newRow("U+200B at the end is no space")
            << QStringLiteral("1a2b\u200b") << text(strings::IDENTIFIER_NOT_HEX);
        QTest::newRow("empty") << "" << text(strings::IDENTIFIER_EMPTY);
        QTest::newRow("spaces only") << "   " << text(strings::IDENTIFIER_EMPTY);
        QTest::newRow("0x prefix") << "0x1a" << text(strings::IDENTIFIER_NOT_HEX);
        QTest::newRow("letter beyond F") << "12g" << text(strings::IDENTIFIER_NOT_HEX);
        QTest::newRow("blank inside") << "12 34" << text(strings::IDENTIFIER_NOT_HEX);
        // Eight characters, so too long as well, but the hex check comes before the length check.
        QTest::newRow("not hex and too long") << "1234567x" << text(strings::IDENTIFIER_NOT_HEX);
        // Its value is just 1; the limit of six counts the digits as written, leading zeros
        // included.
        QTest::newRow("seven digits with leading zeros") << "0000001" << text(strings::IDENTIFIER_TOO_LONG);
    }
    void identifier()
    {
        QFETCH(QString, input);
        QFETCH(Problem, problem);
        QCOMPARE(describe_identifier_problem(input), problem);
    }

    // Nothing is trimmed here: a space at either end is refused, as dropping it unseen would
    // change the passphrase. The length comes last and depends on the firmware.
    void passphrase_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<versions::Firmware>("firmware");
        QTest::addColumn<Problem>("problem");
        const versions::Firmware old("1.2.0");
        const versions::Firmware recent("1.3.0");
        // Built with the same clause function as the firmware rule, so the rows check which rule
        // applies; the full wording is pinned in the last test.
        const Problem exactly_16_on_120 = filled(strings::PASSPHRASE_MUST_BE, "rule",
                                                 versions::passphrase_length_clause(old));
        QTest::newRow("empty passes") << "" << recent << Problem();
        QTest::newRow("accented before quote")
            << ACCENTED + "\"\"\"\"" << recent << text(strings::PASSPHRASE_NOT_ASCII);
        QTest::newRow("quote before control") << "ab\"\tcd" << recent << text(strings::PASSPHRASE_QUOTE);
        // The literal is split because "c" and "d" are hex digits and would otherwise be read as
        // part of the \x7f escape.
        QTest::newRow("delete anywhere") << "ab\x7f" "cd" << recent << text(strings::PASSPHRASE_CONTROL);
        QTest::newRow("tab at the end is never trimmed") << "abcd\t" << recent << text(strings::PASSPHRASE_CONTROL);
        // A lone space is also shorter than 4, but the edge check comes before the length.
        QTest::newRow("one space") << " " << recent << text(strings::PASSPHRASE_EDGE_SPACE);
        QTest::newRow("leading space") << " abcd" << recent << text(strings::PASSPHRASE_EDGE_SPACE);
        QTest::newRow("U+00A0 at the end is not ASCII")
            << QStringLiteral("abcd\u00a0") << recent << text(strings::PASSPHRASE_NOT_ASCII);
        QTest::newRow("spaces inside") << "ab  cd" << recent << Problem();
        QTest::newRow("1.3.0, 3 characters")
            << "abc" << recent << filled(strings::PASSPHRASE_TOO_SHORT, "shortest", "4");
        QTest::newRow("1.3.0, 4 characters") << "abcd" << recent << Problem();
        QTest::newRow("1.3.0, 16 characters") << repeated('p', 16) << recent << Problem();
        QTest::newRow("1.3.0, 17 characters")
            << repeated('p', 17) << recent << filled(strings::PASSPHRASE_TOO_LONG, "longest", "16");
        // One short of 16. On 1.3.0 any length from 4 to 16 passes, so this row and the next
        // differ only through the firmware.
        QTest::newRow("1.2.0, 15 characters") << repeated('p', 15) << old << exactly_16_on_120;
        QTest::newRow("1.2.0, 12 characters") << repeated('p', 12) << old << exactly_16_on_120;
        QTest::newRow("1.2.0, 16 characters") << repeated('p', 16) << old << Problem();
        // A version that cannot be read falls under the fixed-length rule, so 4 characters, fine
        // on 1.3.0, are refused.
        QTest::newRow("unreadable, 4 characters")
            << "abcd" << versions::Firmware("garbage")
            << filled(strings::PASSPHRASE_MUST_BE, "rule",
                      versions::passphrase_length_clause(versions::Firmware("garbage")));
    }
    void passphrase()
    {
        QFETCH(QString, code);
        QFETCH(versions::Firmware, firmware);
        QFETCH(Problem, problem);
        QCOMPARE(describe_passphrase_problem(code, firmware), problem);
    }

    // Spells the sentence out in full, so a change in the catalogue text or in the clause shows
    // here. It also passes the version as a plain QString.
    void the_fixed_length_sentence_names_the_firmware()
    {
        QCOMPARE(describe_passphrase_problem(repeated('p', 12), QString("1.2.0")),
                 Problem(QStringLiteral("the passphrase must be exactly 16 characters, the one "
                                        "length this board's firmware (1.2.0) accepts")));
    }
};

QTEST_GUILESS_MAIN(TestSourceValidation)
#include "tst_source_validation.moc"
