/*
 * Checks that fill() replaces known {name} placeholders in one pass and leaves all other text as
 * it was.
 */
#include "ostravel/strings.h"

#include <QtTest>

using ostravel::strings::fill;

class TestFill : public QObject
{
    Q_OBJECT
private slots:
    void fills_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Board {board} is ready." << "Bench 1" << "Board Bench 1 is ready.";
        // The board's name is itself {code}; it stays as inserted, and only the {code} from the
        // original text becomes 22.
        QTest::newRow("inserted placeholder is not filled again")
            << "{board} failed with {code}." << "{code}" << "{code} failed with 22.";
        // Chained QString::arg() calls could take the inserted %1 for a marker of their own.
        QTest::newRow("percent markers stay") << "{board}: {code}" << "%1 %2" << "%1 %2: 22";
        QTest::newRow("unknown placeholder kept") << "{board} {other}" << "A" << "A {other}";
        QTest::newRow("lone braces kept") << "{ {board} }" << "B" << "{ B }";
        QTest::newRow("repeated") << "{board}/{board}" << "x" << "x/x";
        QTest::newRow("unterminated") << "{board" << "x" << "{board";
    }
    void fills()
    {
        QFETCH(QString, text);
        QFETCH(QString, board);
        QFETCH(QString, expected);
        // The "unused" entry matches no placeholder in the rows and must have no effect.
        QCOMPARE(fill(text, {{"board", board}, {"code", "22"}, {"unused", "?"}}), expected);
    }
};

QTEST_GUILESS_MAIN(TestFill)
#include "tst_fill.moc"
