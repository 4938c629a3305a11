/*
 * Checks that text_literal turns a string into a quoted literal in which control and other
 * unprintable characters appear as escapes, while printable text, ASCII or not, stays as it is.
 */
#include "ostravel/text_literal.h"

#include <QtTest>

using namespace ostravel;

class TestTextLiteral : public QObject
{
    Q_OBJECT
private slots:
    void literal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "sink" << "'sink'";
        QTest::newRow("empty") << "" << "''";
        QTest::newRow("a single quote takes double quotes") << "it's" << "\"it's\"";
        // With both kinds inside, single quotes remain the delimiters and the inner single quote
        // gets a backslash.
        QTest::newRow("both quotes keep single quotes") << "it's \"x\"" << "'it\\'s \"x\"'";
        QTest::newRow("a double quote alone") << "say \"x\"" << "'say \"x\"'";
        QTest::newRow("backslash") << "a\\b" << "'a\\\\b'";
        QTest::newRow("named escapes") << "a\tb\nc\rd" << "'a\\tb\\nc\\rd'";
        // The zero is appended as a QChar because inside a char literal it would end the string.
        QTest::newRow("controls") << QString("a") + QChar(0) + "\x1b\x7f" << "'a\\x00\\x1b\\x7f'";
        QTest::newRow("C1 and no-break space") << QString::fromUtf8("\u0085\u00a0") << "'\\x85\\xa0'";
        QTest::newRow("bidirectional override") << QString::fromUtf8("x\u202ey") << "'x\\u202ey'";
        QTest::newRow("line separator") << QString::fromUtf8("\u2028") << "'\\u2028'";
        QTest::newRow("printable non-ASCII") << QString::fromUtf8("Café ♪ 𝄞") << QString::fromUtf8("'Café ♪ 𝄞'");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << "'\\ud800'";
        QTest::newRow("private use beyond the BMP") << QString::fromUcs4(U"\U000F0000", 1) << "'\\U000f0000'";
    }
    void literal()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(text_literal(text), literal);
    }
};

QTEST_GUILESS_MAIN(TestTextLiteral)
#include "tst_text_literal.moc"
