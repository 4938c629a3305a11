/*
 * Checks the one line of text that Outcome::display() makes of a finished operation. A success
 * gives the title, "done", the message and then a warning; a failure gives the title, the step and
 * command, the message and what was left behind. The two follow different trimming rules, so each
 * has its own table. Optional texts pass through the tables as QVariant, and text_or_absent()
 * turns them back before the outcome is filled.
 */
#include "ostravel/control/records.h"

#include <QtTest>

using namespace ostravel;

namespace {

// An invalid variant means absent, while QVariant("") is valid and becomes a present, empty text.
// The rows on empty texts depend on this difference.
std::optional<QString> text_or_absent(const QVariant& value)
{
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

}  // namespace

class TestOutcomeDisplay : public QObject
{
    Q_OBJECT
private slots:
    void success_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("warning");  // invalid: absent
        QTest::addColumn<QString>("expected");
        const QVariant none;
        QTest::newRow("empty message ends at done") << "Save" << "" << none << "Save: done.";
        QTest::newRow("message") << "Save" << "Kept after a restart." << none
                                 << "Save: done. Kept after a restart.";
        // U+2003 is a wide blank outside ASCII, so trimming has to know Unicode white space and go
        // on through a mixed run of it.
        QTest::newRow("trailing white space and line breaks go")
            << "Save" << "Kept. \t\n\u2003" << none << "Save: done. Kept.";
        // QChar::isSpace() does not count U+001F, so QString::trimmed() alone would leave it at
        // the end.
        QTest::newRow("information separator counts as white space")
            << "Save" << "Kept\u001f" << none << "Save: done. Kept";
        QTest::newRow("no stop is added") << "Scan" << "Three heard" << none << "Scan: done. Three heard";
        QTest::newRow("warning") << "Save" << "" << QVariant("the page may not match")
                                 << "Save: done. \u26a0 the page may not match";
        // The message loses its own trailing blank before the warning is joined on, so a single
        // blank stands before the sign.
        QTest::newRow("warning after a message") << "Save" << "Kept. " << QVariant("check it")
                                                 << "Save: done. Kept. \u26a0 check it";
        QTest::newRow("empty warning is no warning") << "Save" << "" << QVariant("") << "Save: done.";
        // A title of "{message}" must not be replaced by the message. Filling placeholders one
        // after another in the growing text would do that; inserted texts must not be searched
        // again.
        QTest::newRow("braces inside inserted texts stay")
            << "{message}" << "{title} and {code}" << QVariant("{line}")
            << "{message}: done. {title} and {code} \u26a0 {line}";
    }
    void success()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QVariant, warning);
        QFETCH(QString, expected);
        Outcome outcome(title, true);
        outcome.message = message;
        outcome.warning = text_or_absent(warning);
        outcome.step = "ignored";           // a success names no step or command
        outcome.retry_offered = true;       // and the flags play no part
        outcome.dropped = true;
        QCOMPARE(outcome.display(), expected);
    }

    void failure_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("step");
        QTest::addColumn<QVariant>("command");
        QTest::addColumn<QVariant>("left_behind");
        QTest::addColumn<QString>("expected");
        const QVariant none;
        QTest::newRow("message only") << "the board did not answer" << none << none << none
                                      << "\u26a0 Save failed: the board did not answer.";
        // The three stops are removed and one is added, so the sentence ends in exactly one.
        QTest::newRow("trailing stops become one")
            << "The board rejected the command..." << none << none << none
            << "\u26a0 Save failed: The board rejected the command.";
        // A failure removes trailing stops but no white space, unlike a success: "odd " plus the
        // stop gives "odd .".
        QTest::newRow("a trailing blank stays") << "odd " << none << none << none
                                                << "\u26a0 Save failed: odd .";
        QTest::newRow("step, command and left behind")
            << "the board did not answer" << QVariant("save") << QVariant("AT+SAVE")
            << QVariant("the settings may not be saved")
            << "\u26a0 Save failed at save (AT+SAVE): the board did not answer \u2014 the settings may "
               "not be saved.";
        // The command stands in brackets after the step, and the brackets go when there is no
        // command.
        QTest::newRow("step without command") << "the board is disconnected" << QVariant("save") << none
                                              << none << "\u26a0 Save failed at save: the board is disconnected.";
        // "no. " ends in a blank, so its stop is not at the end and stays, and the blank before
        // the dash makes two. The left-behind text is not trimmed, so "unknown." gets a second
        // stop.
        QTest::newRow("left behind keeps its own stop")
            << "no. " << none << none << QVariant("unknown.")
            << "\u26a0 Save failed: no.  \u2014 unknown..";
        // Here the stop is the last character, so it goes before the dash is added; the closing
        // stop comes after the left-behind text.
        QTest::newRow("stops before the dash go") << "refused." << none << none << QVariant("intact")
                                                  << "\u26a0 Save failed: refused \u2014 intact.";
        // These are present but empty, and they must not leave "at", empty brackets or a dash with
        // nothing behind it.
        QTest::newRow("empty texts count as absent")
            << "m" << QVariant("") << QVariant("") << QVariant("") << "\u26a0 Save failed: m.";
        // The same single filling as for a success, with a placeholder name in each of the four
        // inserted texts.
        QTest::newRow("braces inside inserted texts stay")
            << "{where} {code}" << QVariant("{command}") << QVariant("AT+X=\"{step}\"")
            << QVariant("{line}")
            << "\u26a0 Save failed at {command} (AT+X=\"{step}\"): {where} {code} \u2014 {line}.";
    }
    void failure()
    {
        QFETCH(QString, message);
        QFETCH(QVariant, step);
        QFETCH(QVariant, command);
        QFETCH(QVariant, left_behind);
        QFETCH(QString, expected);
        Outcome outcome("Save", false);
        outcome.message = message;
        outcome.step = text_or_absent(step);
        outcome.command = text_or_absent(command);
        outcome.left_behind = text_or_absent(left_behind);
        // A warning is set for every row, so a failure that showed it would break the whole table.
        outcome.warning = "never shown on a failure";
        QCOMPARE(outcome.display(), expected);
    }
};

QTEST_GUILESS_MAIN(TestOutcomeDisplay)
#include "tst_outcome_display.moc"
