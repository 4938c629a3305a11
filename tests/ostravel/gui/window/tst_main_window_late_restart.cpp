// The status bar's line for a restart or factory reset that the board answers only after its
// deadline, through the real supervisor, worker, runner and window on a board that comes back
// after restarting: once the board has answered late and gone, the line says the operation took
// effect and keeps saying so after the board is back; a board that stays silent and keeps its
// port keeps the failure and its Retry; a Restart asked right after a late reset says the board
// is restarting on the reset; and a reset answered only after the reads of the board that went
// out meanwhile gave up is done.

#include "board_window.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/strings.h"

#include <QLineEdit>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// A window over one board that answers AT+REBOOT and AT+CONFDEF only once the test releases the
// gate "late", then restarts.
struct LateBoard : BoardWindow
{
    // `answers`: the board answers once the gate opens, then restarts; else it never answers
    // the command and keeps its port, answering whatever comes next.
    explicit LateBoard(bool answers = true) : BoardWindow(initial(), options(answers)) {}

    static FakeBoardState initial()
    {
        FakeBoardState state;
        state.device_name = "Bench 4";
        return state;
    }
    static FakeSourceOptions options(bool answers)
    {
        FakeSourceOptions options;
        options.factory.device_name = "ZB310";
        if (answers) {
            options.restart_gate = "late";
        } else {
            options.restart_hangs_up = false;
            options.restart_answered = false;
        }
        return options;
    }

    // The command failed and the next one, the read of the board, is with the worker, which
    // reads the port for the owed answer before it writes it: an answer let go now is heard
    // before the board hangs up, however slowly a loaded machine got here.
    bool failed_and_waiting() const
    {
        const auto row = rig.window->devices().get(key);
        return failed() && row->record->worker && row->record->worker->pending() > 0;
    }
};

QString failed_line(const QString& operation)
{
    if (operation == "reset")
        return "\u26a0 Restore factory defaults failed at Reset (AT+CONFDEF): the board did not answer \u2014 "
            + QString::fromUtf8(strings::UNKNOWN_FACTORY_RESET) + ".";
    return "\u26a0 Restart the board failed at Restart (AT+REBOOT): the board did not answer \u2014 "
        + QString::fromUtf8(strings::UNKNOWN_RESTART) + ".";
}

}  // namespace

class TestMainWindowLateRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // The board answers the command OK after its deadline, then restarts; nothing is pressed.
    // Once it is back, the bar and the newest History entry say the operation was done; a board
    // that never answers and keeps its port keeps the failure, with Retry.
    void a_late_restart_leaves_a_line_that_holds_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");  // the name the board comes back with
        QTest::newRow("factory reset, answered late")
            << "reset" << true
            << "Restore factory defaults: done. The board answered the AT+CONFDEF with OK after its time-out, so it "
               "took it. " + QString::fromUtf8(strings::FACTORY_RESET_DONE)
            << "ZB310";
        QTest::newRow("restart, answered late")
            << "restart" << true
            << "Restart the board: done. The board answered the AT+REBOOT with OK after its time-out, so it took it. "
                   + QString::fromUtf8(strings::RESTART_DONE)
            << "Bench 4";
        QTest::newRow("factory reset, silent, port kept") << "reset" << false << failed_line("reset") << "Bench 4";
        QTest::newRow("restart, silent, port kept") << "restart" << false << failed_line("restart") << "Bench 4";
    }
    void a_late_restart_leaves_a_line_that_holds()
    {
        QFETCH(QString, operation);
        QFETCH(bool, answers);
        QFETCH(QString, line);
        QFETCH(QString, name);
        LateBoard b(answers);
        BoardPanel* panel = b.selected();
        QVERIFY(panel);
        FakeBoard& first = b.board.board();
        (operation == "reset" ? panel->factory_reset_button() : panel->restart_button())->click();
        QVERIFY2(b.until([&] { return answers ? b.failed_and_waiting() : b.failed(); }),
                 qPrintable(b.rig.events.join('\n')));
        window::StatusBar* bar = b.bar();
        if (answers) {
            first.release("late");
            QVERIFY2(b.until([&] { return b.board.returns() == 1 && b.read() && b.name_shown() == name; }),
                     qPrintable(bar->history().join('\n')));
        } else {
            QVERIFY2(b.until([&] { return b.read() && bar->message_text().endsWith(line) && bar->retry_visible(); }),
                     qPrintable(bar->message_text()));
        }
        b.shoot("late_" + operation + (answers ? "_answered" : "_silent") + ".png");
        QVERIFY2(bar->message_text().endsWith(": " + line), qPrintable(bar->message_text()));
        QVERIFY2(bar->history().last().endsWith(": " + line), qPrintable(bar->history().join('\n')));
        QCOMPARE(bar->retry_visible(), !answers);
        QCOMPARE(b.board.returns(), answers ? 1 : 0);
        QCOMPARE(first.commands().count(operation == "reset" ? "AT+CONFDEF" : "AT+REBOOT"), 1);
    }

    // A factory reset gives up and Restart is asked at once, as a press that came before the
    // read of the board hid the controls; the board answers the reset while Restart's command
    // is held back behind that answer, and resets. The line says so, and no line calls the board
    // unchanged or says it comes back with its saved settings.
    void a_restart_asked_right_after_a_late_reset_says_the_board_reset()
    {
        LateBoard b;
        BoardPanel* panel = b.selected();
        QVERIFY(panel);
        window::StatusBar* bar = b.bar();
        FakeBoard& first = b.board.board();
        panel->factory_reset_button()->click();
        QVERIFY2(b.until([&] { return b.failed(); }), qPrintable(b.rig.events.join('\n')));
        emit panel->reboot_requested(b.key);
        first.release("late");
        const QString restarting = "the board had taken the AT+CONFDEF sent before, which it answered with OK after "
                                   "its time-out, and is restarting on it \u2014 it drops out of this list and comes "
                                   "back with its factory settings.";
        QVERIFY2(b.until([&] {
                     return b.board.returns() == 1 && b.read() && b.name_shown() == "ZB310"
                         && bar->message_text().endsWith(restarting);
                 }),
                 qPrintable(bar->history().join('\n') + "\nshown: " + bar->message_text()));
        b.shoot("late_reset_then_restart.png");
        QVERIFY2(bar->message_text().contains("Restart the board failed at Restart"), qPrintable(bar->message_text()));
        const QStringList said = bar->history() << bar->message_text();
        QVERIFY2(said.filter("unchanged").isEmpty() && said.filter("saved settings").isEmpty(),
                 qPrintable(said.join('\n')));
        QCOMPARE(first.commands().count("AT+CONFDEF"), 1);
        QCOMPARE(first.commands().count("AT+REBOOT"), 0);
        QCOMPARE(b.board.ops().restarts(), 1);
    }

    // Restore factory defaults; the board is busy and answers nothing until the test lets it go,
    // by which time the reset gave up and the reads of the board that went out after it gave up
    // too. Then it answers the reset OK and restarts. Only the reset can own that bare OK: the
    // reads answer with lines of their own. The line says the reset was done, and keeps saying so
    // once the board is back with its factory settings.
    void a_reset_answered_after_the_reads_gave_up_is_done()
    {
        LateBoard b;
        BoardPanel* panel = b.selected();
        QVERIFY(panel);
        FakeBoard& first = b.board.board();
        panel->factory_reset_button()->click();
        // The reset gave up, and reads went out after it: the worker's own question, then the
        // read of the board it came before, each given up in turn.
        QVERIFY(b.until([&] {
            const QByteArrayList sent = first.commands();
            const qsizetype reset = sent.lastIndexOf("AT+CONFDEF");
            return b.idle() && reset >= 0 && sent.size() - reset > 2;
        }));
        first.release("late");
        const QString line = "Restore factory defaults: done. The board answered the AT+CONFDEF with OK after its "
                             "time-out, so it took it. "
            + QString::fromUtf8(strings::FACTORY_RESET_DONE);
        QVERIFY2(b.until([&] {
                     return b.board.returns() == 1 && b.read() && b.name_shown() == "ZB310"
                         && b.bar()->message_text().endsWith(line);
                 }),
                 qPrintable(b.said().join('\n')));
        b.shoot("late_reset_after_reads.png");
        QVERIFY2(b.bar()->history().last().endsWith(": " + line), qPrintable(b.said().join('\n')));
        QCOMPARE(first.commands().count("AT+CONFDEF"), 1);
    }
};

QTEST_MAIN(TestMainWindowLateRestart)
#include "tst_main_window_late_restart.moc"
