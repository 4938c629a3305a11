/*
 * Checks how a single reading from a board is stored, judged and shown. The tests either set a
 * Reading's fields by hand or pass text and flags through answered(), then look at pending() and
 * display(). Further tests go through BoardStatus, whose code reading must hide its text when
 * displayed, even after being replaced or copied. The expected wordings are written out here, so a
 * change to a displayed text shows up as a failure.
 */
#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"

#include <QtTest>

using namespace ostravel;

namespace {

const QString UNREAD_TEXT = QStringLiteral("Reading…");
const QString NO_ANSWER = QStringLiteral("the board did not answer");
// Begins with two spaces because display() appends it directly to the shown value.
const QString FAILED = QStringLiteral("  ⚠ last read failed: ");
const QString UNRECOGNISED = QStringLiteral("⚠ unrecognised: ");

// An invalid QVariant becomes no value, while a valid one holding empty text becomes an empty
// string. The tables depend on this difference between absent and empty.
std::optional<QString> maybe(const QVariant& v)
{
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

}  // namespace

class TestStatusReading : public QObject
{
    Q_OBJECT
private slots:
    // A reading in every state the poller can leave it in: is it awaited, and what does it show.
    void pending_and_display_data()
    {
        QTest::addColumn<QVariant>("text");  // invalid: none
        QTest::addColumn<bool>("unrecognised");
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<bool>("responded");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("display");
        const QVariant none;
        QTest::newRow("fresh") << none << false << none << 0 << false << true << UNREAD_TEXT;
        // A time-out leaves the reading awaited while the count is 1 or 2; the third one settles
        // it, as the row with 3 shows. The displayed text is the same in all three cases.
        QTest::newRow("one time-out") << none << false << QVariant(NO_ANSWER) << 1 << false << true
                                      << UNREAD_TEXT + FAILED + NO_ANSWER;
        QTest::newRow("two time-outs") << none << false << QVariant(NO_ANSWER) << 2 << false << true
                                       << UNREAD_TEXT + FAILED + NO_ANSWER;
        QTest::newRow("third time-out settles") << none << false << QVariant(NO_ANSWER) << 3 << false
                                                << false << UNREAD_TEXT + FAILED + NO_ANSWER;
        // A refusal is still a response, so the reading is settled at once and does not wait for
        // three time-outs.
        QTest::newRow("refused first read") << none << false << QVariant("The board rejected that value.")
                                            << 0 << true << false
                                            << UNREAD_TEXT + FAILED + "The board rejected that value.";
        QTest::newRow("refused after a time-out") << none << false << QVariant("refused") << 1 << true
                                                  << false << UNREAD_TEXT + FAILED + "refused";
        QTest::newRow("error without response or time-out") << none << false << QVariant("odd") << 0
                                                            << false << false << UNREAD_TEXT + FAILED + "odd";
        QTest::newRow("value") << QVariant("Hall") << false << none << 0 << true << false << "Hall";
        // An earlier value is not dropped on failure: it stays visible with the error behind it,
        // giving Hall followed by the failure note.
        QTest::newRow("value stays after time-outs") << QVariant("Hall") << false << QVariant(NO_ANSWER)
                                                     << 5 << true << false << "Hall" + FAILED + NO_ANSWER;
        // Settled, yet shown with the same words as a reading never made, so the display alone
        // does not tell whether an answer is still awaited.
        QTest::newRow("empty value shows as unread") << QVariant("") << false << none << 0 << true
                                                     << false << UNREAD_TEXT;
        QTest::newRow("empty error is no failure") << QVariant("Hall") << false << QVariant("") << 0
                                                   << true << false << "Hall";
        QTest::newRow("understood value is not escaped")
            << QVariant(QString::fromUtf8("a\nb\u202Ec")) << false << none << 0 << true << false
            << QString::fromUtf8("a\nb\u202Ec");
        QTest::newRow("unrecognised answer is escaped")
            << QVariant(QString::fromUtf8("a\nb\u202Ec\\")) << true << none << 0 << true << false
            << UNRECOGNISED + "a\\x0ab\\u202ec\\";
        // Fixes the order of the parts: the unrecognised mark, the text, then the failure note.
        QTest::newRow("unrecognised inside failed")
            << QVariant("x; y") << true << QVariant(NO_ANSWER) << 1 << true << false
            << UNRECOGNISED + "x; y" + FAILED + NO_ANSWER;
        QTest::newRow("unrecognised empty answer")
            << QVariant("") << true << none << 0 << true << false << UNRECOGNISED + UNREAD_TEXT;
    }
    void pending_and_display()
    {
        QFETCH(QVariant, text);
        QFETCH(bool, unrecognised);
        QFETCH(QVariant, error);
        QFETCH(int, unanswered);
        QFETCH(bool, responded);
        QFETCH(bool, pending);
        QFETCH(QString, display);
        // The fields are set directly, so combinations can be tried without going through the
        // calls that would lead to them.
        Reading r;
        r.text = maybe(text);
        r.unrecognised = unrecognised;
        r.error = maybe(error);
        r.unanswered = unanswered;
        r.responded = responded;
        QCOMPARE(r.pending(), pending);
        QCOMPARE(r.display(), display);
    }

    void answered_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("unrecognised");
        QTest::addColumn<QString>("display");
        // The flags travel as plain integers, so they can be combined with | and need no metatype
        // of their own; the test turns them back into AnswerFlags.
        const int P = int(AnswerFlag::Placeholder);
        const int U = int(AnswerFlag::Unrecognised);
        const int E = int(AnswerFlag::EmptyIsAValue);
        const QString no_value = QStringLiteral("(the board answered with no value)");
        QTest::newRow("value") << "Hall" << 0 << QVariant("Hall") << false << false << "Hall";
        QTest::newRow("placeholder") << "not set" << P << QVariant("not set") << true << false << "not set";
        // Empty text without EmptyIsAValue is replaced by a fixed sentence and marked as a
        // placeholder, whether or not the caller passed that flag.
        QTest::newRow("empty becomes no-value placeholder") << "" << 0 << QVariant(no_value) << true
                                                            << false << no_value;
        QTest::newRow("empty placeholder flag overridden") << "" << P << QVariant(no_value) << true
                                                          << false << no_value;
        QTest::newRow("empty is a value") << "" << E << QVariant("") << false << false << UNREAD_TEXT;
        // EmptyIsAValue keeps the empty text as it is, and the placeholder mark then follows the
        // caller's flag: set here, clear in the row above.
        QTest::newRow("empty value with placeholder flag") << "" << (E | P) << QVariant("") << true
                                                          << false << UNREAD_TEXT;
        QTest::newRow("unrecognised lines") << "a; b" << U << QVariant("a; b") << false << true
                                            << UNRECOGNISED + "a; b";
        // The no-value sentence is stored here too, so the reading ends up both a placeholder and
        // unrecognised.
        QTest::newRow("unrecognised without lines") << "" << U << QVariant(no_value) << true << true
                                                    << UNRECOGNISED + no_value;
    }
    void answered()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(QVariant, stored);
        QFETCH(bool, placeholder);
        QFETCH(bool, unrecognised);
        QFETCH(QString, display);
        Reading r;
        // Every starting value differs from the expected one where answered() has to write, with
        // both marks inverted, so a field it forgot to set would be noticed.
        r.text = QStringLiteral("older");
        r.placeholder = !placeholder;
        r.unrecognised = !unrecognised;
        r.error = NO_ANSWER;
        r.unanswered = 2;
        r.responded = true;
        const Lines lines{"+X: 1", "+X: 2"};
        r.answered(text, lines, AnswerFlags(flags));
        QCOMPARE(r.text, maybe(stored));
        QCOMPARE(r.placeholder, placeholder);
        QCOMPARE(r.unrecognised, unrecognised);
        QCOMPARE(r.raw, lines);
        QCOMPARE(r.error, std::nullopt);
        // A new answer clears the error but leaves the count of time-outs alone, so resetting that
        // count is not the job of answered().
        QCOMPARE(r.unanswered, 2);
        QVERIFY(r.responded);
        QVERIFY(!r.pending());
        QCOMPARE(r.display(), display);
    }

    // The passphrase never shows in the clear, however the reading came to hold it.
    void secret_display_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("display");
        QTest::newRow("passphrase") << "Secret#1" << 0 << "<redacted:8>";
        // The text has four code points but five UTF-16 units, since the symbol takes a surrogate
        // pair. QString::size() would therefore give 5.
        QTest::newRow("counts code points") << QString::fromUtf8("p\U0001F511ss") << 0 << "<redacted:4>";
        // The whole answer of 28 characters is hidden, because the passphrase sits somewhere
        // inside a text that could not be parsed. The unrecognised mark in front still shows.
        QTest::newRow("unrecognised answer holding it")
            << "+PBSRCCONF: 0,\"CODE\",\"abc\",x" << int(AnswerFlag::Unrecognised)
            << UNRECOGNISED + "<redacted:28>";
        // Placeholders are shown in full, as they are fixed wordings and not the passphrase. The
        // empty answer below shows for the same reason.
        QTest::newRow("encryption off shows") << QString(ENCRYPTION_OFF) << int(AnswerFlag::Placeholder)
                                              << "encryption off";
        QTest::newRow("empty answer shows") << "" << int(AnswerFlag::Unrecognised)
                                            << UNRECOGNISED + "(the board answered with no value)";
    }
    void secret_display()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(QString, display);
        BoardStatus status;
        status.code.answered(text, {text}, AnswerFlags(flags));
        QCOMPARE(status.code.display(), display);
        // An error set later is added behind the hidden text in the clear, and must not cause the
        // text itself to be revealed.
        status.code.error = NO_ANSWER;
        QCOMPARE(status.code.display(), display + FAILED + NO_ANSWER);
        // Hiding happens in display() alone: the text field still holds the passphrase as
        // received, so code that reads it directly must take care. The empty row has no received
        // text to compare.
        QCOMPARE(status.code.text, text.isEmpty() ? status.code.text : std::optional<QString>(text));
    }

    void secret_survives_replacement()
    {
        BoardStatus status;
        // Assigning an ordinary Reading must not take away the secrecy of the code field.
        // Replacing the whole status below must not either, and a copy taken out of it stays
        // secret.
        status.code = Reading{};
        status.code.answered("abcd", {});
        QCOMPARE(status.code.display(), QString("<redacted:4>"));
        status = BoardStatus{};
        status.code.answered("abcd", {});
        QCOMPARE(status.code.display(), QString("<redacted:4>"));
        Reading copy = status.code;
        QCOMPARE(copy.display(), QString("<redacted:4>"));
        // The counterpart: a Reading that did not come from the code field shows the same text
        // openly.
        Reading plain;
        plain.answered("abcd", {});
        QCOMPARE(plain.display(), QString("abcd"));
        QCOMPARE(status.identifier.display(), UNREAD_TEXT);
    }

    void answered_and_error_helpers_data()
    {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("has_error");
        QTest::newRow("unread") << QVariant() << QVariant() << false << false;
        // Any text or error that is present counts as answered, even an empty one, whereas
        // has_error needs an error with some text. This agrees with display(), which shows no
        // failure for an empty error.
        QTest::newRow("empty text") << QVariant("") << QVariant() << true << false;
        QTest::newRow("error only") << QVariant() << QVariant("x") << true << true;
        QTest::newRow("empty error") << QVariant() << QVariant("") << true << false;
    }
    void answered_and_error_helpers()
    {
        QFETCH(QVariant, text);
        QFETCH(QVariant, error);
        QFETCH(bool, answered);
        QFETCH(bool, has_error);
        Reading r;
        r.text = maybe(text);
        r.error = maybe(error);
        QCOMPARE(is_answered(r), answered);
        // The namespace is needed because the fetched column has_error is a local variable that
        // hides the function.
        QCOMPARE(ostravel::has_error(r), has_error);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStatusReading)
#include "tst_status_reading.moc"
