/*
 * Checks the rules for a typed board name and for one field of a USB ID. Both functions return an
 * empty optional for good input and otherwise one sentence naming the problem, so rows with
 * several faults also fix which is reported first.
 */
#include "ostravel/control/board_validation.h"
#include "ostravel/strings.h"
#include "support/metatypes.h"

#include <QtTest>

using namespace ostravel;
using Problem = std::optional<QString>;

namespace {

// Returns a Problem and not a QString, so the table can hold it beside the empty Problem() of
// valid names.
Problem text(const char* sentence)
{
    return QString::fromUtf8(sentence);
}

}  // namespace

class TestBoardValidation : public QObject
{
    Q_OBJECT
private slots:
    void board_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Problem>("problem");
        QTest::newRow("31 letters") << QString(31, 'a') << Problem();
        QTest::newRow("32 letters") << QString(32, 'a')
                                    << Problem("the board name must be at most 31 characters");
        QTest::newRow("empty") << "" << Problem();
        QTest::newRow("blanks kept, not judged") << "  Desk  " << Problem();
        // At 42 characters this name is also too long and has a quote, but the non-ASCII letter is
        // reported first.
        QTest::newRow("accented, too long, quoted")
            << QStringLiteral("\u00e9\"") + QString(40, 'a') << text(strings::NAME_NOT_ASCII);
        QTest::newRow("tab") << "Desk\t1" << text(strings::NAME_CONTROL);
        // The quote is reported before the tab.
        QTest::newRow("quote and tab") << "De\"sk\t" << text(strings::NAME_QUOTE);
    }
    void board_name()
    {
        QFETCH(QString, name);
        QFETCH(Problem, problem);
        QCOMPARE(describe_board_name_problem(name), problem);
    }

    void usb_id_field_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Problem>("problem");
        const Problem empty("enter the vendor ID: 1 to 4 hexadecimal digits");
        const Problem not_hex(QStringLiteral("the vendor ID must be 1 to 4 hexadecimal digits (0\u20139, A\u2013F), with no 0x prefix"));
        QTest::newRow("empty") << "" << empty;
        QTest::newRow("blanks") << "   " << empty;
        // Blanks around the digits are ignored, while one between them, as in "12 3", is an error.
        QTest::newRow("four, lower case, in blanks") << " 1a2f " << Problem();
        QTest::newRow("one digit") << "0" << Problem();
        // Four characters long, so it is the x that fails and not the length.
        QTest::newRow("0x prefix") << "0x1F" << not_hex;
        QTest::newRow("five digits") << "12345" << not_hex;
        QTest::newRow("blank inside") << "12 3" << not_hex;
        QTest::newRow("beyond F") << "12G" << not_hex;
    }
    void usb_id_field()
    {
        QFETCH(QString, input);
        QFETCH(Problem, problem);
        QCOMPARE(describe_usb_id_problem(input, QString::fromUtf8(strings::USB_ID_VENDOR)), problem);
    }
};

QTEST_GUILESS_MAIN(TestBoardValidation)
#include "tst_board_validation.moc"
