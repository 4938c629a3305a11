// The board panel's operation line, retry offer and progress flag, which the main window shows
// in its status bar, and the firmware-update brief beside the version.

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "support/panel_board.h"
#include "support/retry_states.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;
using Text = std::optional<QString>;

namespace {

// The native theme's tokens.
const QString QUIET = "color: #4a4a4a;";
// Style strings are compared whole, so spacing and the semicolon count as well as the colour. No
// test in this class applies a theme, so the literals hold only while the native theme is in
// force.
const QString FAILED = "color: #b03030;";
const QString WARNED = "color: #8a6d1a;";

// Builds the outcome a row names by its kind. A kind that matches no comparison, such as "done",
// comes out as a successful broadcast start without a warning, so a misspelt kind passes for
// success.
OutcomePtr outcome(const QString& kind)
{
    const bool ok = kind != "failed" && kind != "update failed";
    // The prefix covers both "update done" and "update failed". In the rows below only outcomes
    // titled this way, with nothing running, give a brief beside the version.
    const bool update = kind.startsWith("update");
    auto made = std::make_shared<Outcome>(update ? QStringLiteral("Firmware update") : QStringLiteral("Start the broadcast"), ok);
    made->message = ok ? QStringLiteral("on air") : QStringLiteral("the board refused");
    if (kind == "warned")
        made->warning = QStringLiteral("not saved");
    // A warning that is assigned but empty must count as none: its row expects the quiet colour,
    // not the warning one.
    if (kind == "empty warning")
        made->warning = QString();
    return made;
}

}  // namespace

class TestPanelOperation : public QObject
{
    Q_OBJECT
private slots:
    void operation_line_data()
    {
        QTest::addColumn<Text>("progress");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("outcome");  // "" none, or a kind made by `outcome`
        QTest::addColumn<bool>("retry");
        QTest::addColumn<Text>("refusal");
        QTest::addColumn<QString>("text");     // "*": the outcome's own sentence
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("retry_shown");
        QTest::addColumn<QString>("brief");

        const Text none;
        const Text doing = QString::fromUtf8("Start the broadcast: sending the name\u2026");
        QTest::newRow("never ran anything") << none << "" << "" << false << none << "" << "" << false << "";
        // The earlier "done" outcome is set as well, to show that a running operation takes the
        // line from it. Progress and note are joined by three blanks.
        QTest::newRow("running, with a note") << doing << "keep the board plugged in" << "done" << false << none
                                              << *doing + "   keep the board plugged in" << QUIET << false << "";
        // The runner offers a retry here too, yet it stays hidden for as long as something runs.
        QTest::newRow("running, an empty note leaves no blanks") << doing << "" << "failed" << true << none << *doing
                                                                 << QUIET << false << "";
        QTest::newRow("done") << none << "" << "done" << false << none << "*" << QUIET << false << "";
        QTest::newRow("done with a warning") << none << "" << "warned" << false << none << "*" << WARNED << false << "";
        QTest::newRow("done with an empty warning") << none << "" << "empty warning" << false << none << "*" << QUIET
                                                    << false << "";
        QTest::newRow("failed, retry offered") << none << "" << "failed" << true << none << "*" << FAILED << true << "";
        // The refusal withholds only the button; the failure keeps its sentence and its colour.
        QTest::newRow("failed, retry offered, the board away")
            << none << "" << "failed" << true << Text("the board is disconnected") << "*" << FAILED << false << "";
        QTest::newRow("a firmware update done") << none << "" << "update done" << false << none << "*" << QUIET << false
                                                << "update done";
        // The brief is a short form with a warning sign, while the line and the brief's tooltip
        // carry the outcome's full sentence.
        QTest::newRow("a firmware update failed") << none << "" << "update failed" << false << none << "*" << FAILED
                                                  << false << QString::fromUtf8("\u26a0 update failed");
        // Once another operation runs, the finished update loses both the line and the brief.
        QTest::newRow("a firmware update's result gives way to news")
            << doing << "" << "update done" << false << none << *doing << QUIET << false << "";
    }
    void operation_line()
    {
        QFETCH(Text, progress);
        QFETCH(QString, note);
        QFETCH(QString, outcome);
        QFETCH(bool, retry);
        QFETCH(Text, refusal);
        QFETCH(QString, text);
        QFETCH(QString, style);
        QFETCH(bool, retry_shown);
        QFETCH(QString, brief);

        BoardPanel panel("SER1");
        Board board;
        board.runner.running = progress;
        board.runner.running_note = note;
        // The fetched QString hides the helper of the same name, so `::` is needed to reach the
        // function. An empty kind means the runner has no outcome at all.
        board.runner.last = outcome.isEmpty() ? nullptr : ::outcome(outcome);
        board.runner.retry = retry;
        board.runner.refused = refusal;
        board.refresh(panel);
        // A "*" row must also name an outcome, because the expected sentence is read through
        // `last`, which is null for an empty kind.
        const QString expected = text == "*" ? board.runner.last->display() : text;
        QCOMPARE(panel.operation_text(), expected);
        QCOMPARE(panel.operation_style(), style);
        QCOMPARE(panel.retry_visible(), retry_shown);
        QCOMPARE(panel.operation_in_progress(), progress.has_value());
        QCOMPARE(panel.update_brief_text(), brief);
        QCOMPARE(panel.update_brief_tooltip(), brief.isEmpty() ? QString() : board.runner.last->display());
    }

    // A failed attempt's Retry, once the board reports a state: withheld exactly where the
    // control that asks for the operation says it is unavailable, or is not on the page at all.
    void retry_in_a_state_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<test::StatusSetup>("state");
        // An empty reason means the retry is offered. Otherwise the text must be the very one the
        // matching button gives after "Unavailable: ".
        QTest::addColumn<QString>("reason");
        // Names the button to compare with; empty when there is none to check.
        QTest::addColumn<QString>("control");
        for (const test::RetryState& row : test::retry_states())
            QTest::newRow(row.row) << row.title << row.listener << row.status << row.reason << row.control;
    }
    void retry_in_a_state()
    {
        QFETCH(QString, title);
        QFETCH(bool, listener);
        QFETCH(test::StatusSetup, state);
        QFETCH(QString, reason);
        QFETCH(QString, control);

        BoardPanel panel("SER1");
        Board board;
        if (listener)
            board.listening = QString::fromUtf8(strings::LISTENER_UNJOINED);
        // The row's state is a function that edits the status in place, so it has to run before
        // the refresh.
        state(*board.status);
        board.runner.heard = {test::heard("Hall", test::HEARD_ID)};
        board.runner.last = std::make_shared<Outcome>(title, false);
        board.runner.retry = true;
        board.runner.retry_of = title;
        board.refresh(panel);
        QCOMPARE(panel.retry_visible(), reason.isEmpty());
        // With the retry offered, or with no control named, the visibility check above is the
        // whole test.
        if (reason.isEmpty() || control.isEmpty())
            return;
        // Any name not listed falls through to the explore button, so a new kind of control needs
        // its own branch here.
        QPushButton* button = control == "start"        ? panel.start_button()
                              : control == "sink start" ? panel.sink_start_button()
                              : control == "stop"       ? panel.stop_button()
                              : control == "sink stop"  ? panel.sink_stop_button()
                                                        : panel.explore_button();
        const bool sink_control = control.startsWith("sink");
        // A "sink" control belongs to the listener's page and the plain ones to the Source's. For
        // example "start" in a listener row is on the other page. Explore is left out of this
        // comparison and is checked in both roles.
        if (control != "explore" && sink_control != listener) {
            // `isHidden` reads the button's own flag. `isVisible` would be false for every button,
            // since the panel itself is never shown.
            QVERIFY(button->isHidden());  // the other role's page
            return;
        }
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), "Unavailable: " + reason);
    }

    // The line keeps its colour when the runner has nothing to say.
    void an_empty_line_keeps_its_last_colour()
    {
        BoardPanel panel("SER1");
        Board board;
        board.runner.last = outcome("failed");
        board.refresh(panel);
        board.runner.last = nullptr;
        // The second refresh has no outcome to show: it must empty the text but leave the style
        // from the first one.
        board.refresh(panel);
        QCOMPARE(panel.operation_text(), QString());
        QCOMPARE(panel.operation_style(), FAILED);
    }

    void a_firmware_update_speaks_for_the_board_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("brief_style");
        QTest::newRow("running") << true << true << QUIET << QUIET;
        QTest::newRow("ended well") << false << true << QUIET << QUIET;
        QTest::newRow("ended badly") << false << false << FAILED << FAILED;
    }
    void a_firmware_update_speaks_for_the_board()
    {
        QFETCH(bool, running);
        QFETCH(bool, ok);
        QFETCH(QString, style);
        QFETCH(QString, brief_style);

        BoardPanel panel("SER1");
        Board board;
        // A failed outcome is left in the runner on purpose: were it still shown, the line would
        // have its sentence and, in the two quiet rows, the wrong colour.
        board.runner.last = outcome("failed");
        board.runner.retry = true;  // offered by the runner, yet not shown while the update speaks
        test::StandInUpdate update;
        update.short_text = running ? QString::fromUtf8("writing the application core \u2014 40%") : QString("update done");
        if (running) {
            update.phase = QString::fromUtf8("Writing the application core: 40%");
        } else {
            // A finished update has a report in `ended` and leaves `phase` unset; a running one is
            // the reverse. The expected line is taken from whichever is set.
            update.ended = dfu::UpdateReport{ok, ok ? QString("done") : QString("the board did not come back"), {}, {}};
        }
        board.update = update;
        board.refresh(panel);
        const QString line = running ? *update.phase : update.ended->display();
        QCOMPARE(panel.operation_text(), line);
        QCOMPARE(panel.operation_style(), style);
        QVERIFY(!panel.retry_visible());
        // The runner has no progress of its own here, so the flag can only come from the update.
        QCOMPARE(panel.operation_in_progress(), running);
        QCOMPARE(panel.update_brief_text(), update.short_text);
        QCOMPARE(panel.update_brief_tooltip(), line);
        QLabel* brief = panel.findChild<QLabel*>("updateBrief");
        QCOMPARE(brief->styleSheet(), brief_style);
    }

    // A brief as long in characters as the widest one may still be wider in pixels: it is cut.
    void a_wide_brief_is_elided_to_its_bound()
    {
        BoardPanel panel("SER1");
        Board board;
        test::StandInUpdate update;
        update.phase = QStringLiteral("Writing");
        // W is among the widest letters in a proportional font, so forty of them outgrow a bound
        // measured on ordinary words.
        update.short_text = QString(40, QChar(u'W'));
        board.update = update;
        board.refresh(panel);
        // The accessor keeps the full text; only the drawn text is cut.
        QCOMPARE(panel.update_brief_text(), update.short_text);
        QVERIFY(panel.update_brief_drawn().endsWith(QString::fromUtf8("\u2026")));
        QLabel* brief = panel.findChild<QLabel*>("updateBrief");
        QCOMPARE(brief->maximumWidth(), panel.update_brief_bound());
        QVERIFY(brief->fontMetrics().horizontalAdvance(panel.update_brief_drawn()) <= panel.update_brief_bound());
    }
};

QTEST_MAIN(TestPanelOperation)
#include "tst_panel_operation.moc"
