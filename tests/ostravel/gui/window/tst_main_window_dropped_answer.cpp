// What the status bar says of a command asked while the board leaves one answer out, through the
// real supervisor, worker, runner and window on a fake board: a Save, Start or Stop pressed while
// a read of the board goes unanswered is done once the board answers it, and a factory reset
// that the board answers only after the reads that went out meanwhile gave up is done too.

#include "window_rig.h"

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/status/queries.h"
#include "ostravel/strings.h"
#include "support/restarting_board.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

constexpr int WAIT_MS = 60000;
const QByteArray STATE = "AT+PBSRCSTATE=0";

// A window over one board that restarts on AT+REBOOT and AT+CONFDEF; the listing follows the
// board to its new port.
struct Bench
{
    RestartingBoard board;
    WindowRig<> rig;
    QString key;

    Bench(FakeBoardState initial, FakeSourceOptions options) : board(std::move(initial), std::move(options))
    {
        key = board.board().port_info().serial.value_or(QString());
        rig.list.list({&board.board()});
        rig.window->resize(1200, 800);
        rig.window->show();
    }

    template <class Condition>
    bool until(Condition condition, int timeout_ms = WAIT_MS)
    {
        return rig.tick_until(
            [&] {
                rig.list.list({&board.board()});
                return condition();
            },
            timeout_ms);
    }
    bool read() const
    {
        const auto row = rig.window->devices().get(key);
        return row && row->connected() && row->status && !row->status->refreshing;
    }
    bool idle() const
    {
        const auto row = rig.window->devices().get(key);
        return row && !row->runner->busy() && row->runner->outcome();
    }
    BoardPanel* panel() const { return rig.window->panel(key); }
    // The board, read and selected, with its controls unlocked; none when it does not get there.
    BoardPanel* selected()
    {
        if (!until([&] { return read(); }))
            return nullptr;
        rig.window->_select_board(key);
        if (!until([&] { return read() && panel() && panel()->save_button()->isEnabled(); }))
            return nullptr;
        return panel();
    }
    window::StatusBar* bar() const { return rig.window->status_bar(); }
    QStringList said() const { return bar()->history() << bar()->message_text(); }

    void shoot(const QString& file)
    {
        QCoreApplication::processEvents();
        rig.window->grab().save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath())).filePath(file));
    }
};

}  // namespace

class TestMainWindowDroppedAnswer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // The selected board never answers one read of its broadcast state and answers everything
    // else at once; the button is pressed while that read is out. The operation is done, and no
    // line says its answer could not be told apart or that it was never answered.
    void a_command_pressed_while_a_read_goes_unanswered_is_done_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("on_air");
        QTest::addColumn<QString>("done");
        QTest::newRow("Save") << "save" << false << QString::fromUtf8(strings::OP_SAVE) + ": done.";
        QTest::newRow("Start") << "start" << false << QString::fromUtf8(strings::OP_START_BROADCAST) + ": done.";
        QTest::newRow("Stop") << "stop" << true << QString::fromUtf8(strings::OP_STOP) + ": done.";
    }
    void a_command_pressed_while_a_read_goes_unanswered_is_done()
    {
        QFETCH(QString, action);
        QFETCH(bool, on_air);
        QFETCH(QString, done);
        Bench b(on_air ? on_the_air() : FakeBoardState{}, FakeSourceOptions{});
        BoardPanel* panel = b.selected();
        QVERIFY(panel);
        FakeBoard& board = b.board.board();
        QPushButton* button = action == "save"    ? panel->save_button()
                              : action == "start" ? panel->start_button()
                                                  : panel->stop_button();
        if (action == "start")
            panel->broadcast_name_field()->setText("Hall A");
        QVERIFY(b.until([&] { return button->isEnabled(); }));
        const qsizetype reads = board.commands().count(STATE);
        board.once(STATE, Reply::silent());
        QVERIFY(b.until([&] { return board.commands().count(STATE) > reads; }));
        button->click();
        QVERIFY2(b.until([&] { return b.idle() && b.read(); }), qPrintable(b.said().join('\n')));
        b.shoot("dropped_read_then_" + action + ".png");
        window::StatusBar* bar = b.bar();
        QVERIFY2(bar->message_text().contains(done), qPrintable(b.said().join('\n')));
        QVERIFY2(b.said().filter("could not be told").isEmpty() && b.said().filter("never answered").isEmpty()
                     && b.said().filter("failed").isEmpty(),
                 qPrintable(b.said().join('\n')));
        QVERIFY(!bar->retry_visible());
    }

    // Restore factory defaults; the board is busy and answers nothing until the test lets it go,
    // by which time the reset gave up and the reads of the board that went out after it gave up
    // too. Then it answers the reset OK and restarts. Only the reset can own that bare OK: the
    // reads answer with lines of their own. The line says the reset was done, and keeps saying so
    // once the board is back with its factory settings.
    void a_reset_answered_after_the_reads_gave_up_is_done()
    {
        FakeBoardState initial;
        initial.device_name = "Bench 4";
        FakeSourceOptions options;
        options.factory.device_name = "ZB310";
        options.restart_gate = "late";
        Bench b(initial, options);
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
                     return b.board.returns() == 1 && b.read() && b.panel()
                         && b.panel()->board_name_field()->text() == "ZB310"
                         && b.bar()->message_text().endsWith(line);
                 }),
                 qPrintable(b.said().join('\n')));
        b.shoot("late_reset_after_reads.png");
        QVERIFY2(b.bar()->history().last().endsWith(": " + line), qPrintable(b.said().join('\n')));
        QCOMPARE(first.commands().count("AT+CONFDEF"), 1);
    }
};

QTEST_MAIN(TestMainWindowDroppedAnswer)
#include "tst_main_window_dropped_answer.moc"
