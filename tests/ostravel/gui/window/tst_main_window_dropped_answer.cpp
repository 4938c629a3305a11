// What the status bar says of a command asked while the board leaves one answer out, through the
// real supervisor, worker, runner and window on a fake board: an Apply of the board name, a Save,
// a Start or a Stop pressed while a read of the board goes unanswered is done once the board
// answers it.

#include "board_window.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/strings.h"

#include <QLineEdit>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

const QByteArray STATE = "AT+PBSRCSTATE=0";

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
        QTest::newRow("Apply a name") << "apply" << false << QString::fromUtf8(strings::OP_SET_BOARD_NAME) + ": done.";
        QTest::newRow("Save") << "save" << false << QString::fromUtf8(strings::OP_SAVE) + ": done.";
        QTest::newRow("Start") << "start" << false << QString::fromUtf8(strings::OP_START_BROADCAST) + ": done.";
        QTest::newRow("Stop") << "stop" << true << QString::fromUtf8(strings::OP_STOP) + ": done.";
    }
    void a_command_pressed_while_a_read_goes_unanswered_is_done()
    {
        QFETCH(QString, action);
        QFETCH(bool, on_air);
        QFETCH(QString, done);
        BoardWindow b(on_air ? on_the_air() : FakeBoardState{}, FakeSourceOptions{});
        BoardPanel* panel = b.selected();
        QVERIFY(panel);
        FakeBoard& board = b.board.board();
        QPushButton* button = action == "apply"   ? panel->board_name_button()
                              : action == "save"  ? panel->save_button()
                              : action == "start" ? panel->start_button()
                                                  : panel->stop_button();
        if (action == "apply")
            panel->board_name_field()->setText("Bench 5");
        if (action == "start")
            panel->broadcast_name_field()->setText("Hall A");
        QVERIFY(b.until([&] { return button->isEnabled(); }));
        const qsizetype reads = board.commands().count(STATE);
        board.once(STATE, Reply::silent());
        QVERIFY(b.until([&] { return board.commands().count(STATE) > reads; }));
        button->click();
        QVERIFY2(b.until([&] { return b.idle() && b.read(); }), qPrintable(b.said().join('\n')));
        // A name applied is read back: Apply has nothing left to apply.
        if (action == "apply")
            QVERIFY(b.until([&] { return !button->isEnabled(); }));
        b.shoot("dropped_read_then_" + action + ".png");
        window::StatusBar* bar = b.bar();
        QVERIFY2(bar->message_text().contains(done), qPrintable(b.said().join('\n')));
        QVERIFY2(b.said().filter("could not be told").isEmpty() && b.said().filter("never answered").isEmpty()
                     && b.said().filter("failed").isEmpty(),
                 qPrintable(b.said().join('\n')));
        QVERIFY(!bar->retry_visible());
    }
};

QTEST_MAIN(TestMainWindowDroppedAnswer)
#include "tst_main_window_dropped_answer.moc"
