// A board panel driven by the real core over a fake board on a pseudo-terminal: the supervisor
// adopts it, the pollers read it, the runner carries out what the panel's requests ask, and the
// panel is refreshed from the board's row as the window does. Waits are conditions with
// deadlines.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "support/fake_sink_ops.h"
#include "support/port_list_file.h"
#include "support/restarting_board.h"
#include "support/windowless_core.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

constexpr int WAIT_MS = 20000;

const QString UNANSWERED_START = QString::fromUtf8(
    "\u26a0 Start the broadcast failed at Start (AT+PBSRCSTART=0): the board did not answer \u2014 the start was sent "
    "but never answered, so the broadcast may or may not be running.");

const QString UNANSWERED_SWITCH = QString::fromUtf8(
    "\u26a0 Switch to Sink failed at Stop (AT+PBSRCSTOP=0): the board did not answer \u2014 the stop was sent but "
    "never answered, so the broadcast may or may not still be running.");

struct World
{
    RestartingBoard board;
    FakeSinkOps sink{board.board(), board.model()};
    PortListFile list;
    WindowlessCore core{[this] { list.list({&board.board()}); }};
    QString key;
    BoardPanel panel{QStringLiteral("pending")};
    BoardPanel* view = nullptr;
    QTimer redraw;
    int refreshes = 0;
    bool saw_progress = false;
    QStringList operation_lines;  // every operation line the panel showed, in order

    explicit World(FakeBoardState initial = {}, FakeSourceOptions options = {})
        : board(std::move(initial), std::move(options))
    {
        key = board.board().port_info().serial.value_or(QString());
        view = new BoardPanel(key);
        view->attach_settings(new forms::ConfigDialog(key));
        view->attach_listener_settings(new forms::ListenerForm(key));
        // The window's redraw, on the test's event loop.
        QObject::connect(&redraw, &QTimer::timeout, [this] {
            if (const auto row = core.row(key)) {
                view->update_from(row);
                ++refreshes;
                saw_progress = saw_progress || view->operation_in_progress();
                if (operation_lines.isEmpty() || operation_lines.back() != view->operation_text())
                    operation_lines << view->operation_text();
            }
        });
        redraw.start(50);
        core.start();
    }
    ~World() { delete view; }

    // Start, as the window wires it: the panel's request carries what the controller starts.
    void start_on_click()
    {
        QObject::connect(view, &BoardPanel::start_requested, [this](const QString& key, const panel::RoleConfig& config) {
            core.controller.start(key, config);
        });
    }

    bool read() const
    {
        const auto row = core.row(key);
        const auto status = core.status(key);
        if (!row || !row->connected() || !status || status->refreshing || row->runner->busy() ||
            core.pollers.refreshing_keys().count(key) > 0)
            return false;
        return row->is_listener() ? !status->listener_pending() : !status->settings_pending();
    }
};

}  // namespace

class TestPanelLive : public QObject
{
    Q_OBJECT
private slots:
    void the_panel_follows_a_real_board()
    {
        World world;
        BoardPanel& panel = *world.view;
        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.state_text() == "Connected", WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(panel.board_name_field()->text(), QString("ZB310"), WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(panel.start_button()->isEnabled(), WAIT_MS);
        QCOMPARE(panel.signal_word(), QString("IDLE"));

        // Start, as the window wires it: the panel's request carries what the controller starts.
        QObject::connect(&panel, &BoardPanel::start_requested,
                         [&world](const QString& key, const panel::RoleConfig& config) {
                             world.core.controller.start(key, config);
                         });
        panel.broadcast_name_field()->setText("Hall A");
        panel.start_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(panel.signal_word() == "STREAMING" && world.read(), WAIT_MS);
        QVERIFY(world.saw_progress);
        QTRY_COMPARE_WITH_TIMEOUT(panel.state_detail_text(), QString::fromUtf8("\u201cHall A\u201d"), WAIT_MS);
        // Once the board is read again, Start says why it cannot go and Stop can.
        QTRY_COMPARE_WITH_TIMEOUT(panel.start_button()->toolTip(),
                                  QString("Unavailable: the board reports the broadcast is already on air"), WAIT_MS);
        QVERIFY(!panel.start_button()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(panel.stop_button()->isEnabled(), WAIT_MS);
        QVERIFY(panel.operation_text().startsWith("Start the broadcast"));
    }

    // The board takes a Start at once but answers it after the deadline: the failure says the
    // broadcast may or may not be running, which is true. Once the board reports it on the air,
    // Start is unavailable and so is Retry; a retry asked anyway sends nothing and says why.
    void a_start_answered_too_late_is_not_retried_on_the_air()
    {
        World world;
        BoardPanel& panel = *world.view;
        FakeBoard& board = world.board.board();
        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.start_button()->isEnabled(), WAIT_MS);
        world.start_on_click();
        board.once("AT+PBSRCSTART=0", Reply::ok().late(4500));
        panel.broadcast_name_field()->setText("Hall A");
        panel.start_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(board.commands().contains("AT+PBSRCSTART=0"), WAIT_MS);
        world.board.model().edit([](FakeBoardState& state) { state.instances[0].state = STREAMING_NUMBER; });
        QTRY_COMPARE_WITH_TIMEOUT(panel.operation_text(), UNANSWERED_START, WAIT_MS);

        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.signal_word() == "STREAMING", WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(panel.start_button()->toolTip(),
                                  QString("Unavailable: the board reports the broadcast is already on air"), WAIT_MS);
        QCOMPARE(panel.operation_text(), UNANSWERED_START);
        QVERIFY(!panel.retry_visible());

        // The window's Retry handler, as a press that came before the redraw would reach it.
        const qsizetype before = board.commands().size();
        world.core.controller.retry(world.key);
        const QString declined = QString::fromUtf8(
            "\u26a0 Start the broadcast failed at Start (AT+PBSRCSTART=0): the board reports the broadcast is "
            "already on air \u2014 nothing was sent this time \u2014 from the attempt that failed: the start was "
            "sent but never answered, so the broadcast may or may not be running.");
        QTRY_COMPARE_WITH_TIMEOUT(panel.operation_text(), declined, WAIT_MS);
        QVERIFY(!panel.retry_visible());
        // A whole read of the board later, neither the start's first command nor its last has
        // reached it.
        world.core.select(world.key);
        QTRY_VERIFY_WITH_TIMEOUT(board.commands().size() > before + 3 && world.read(), WAIT_MS);
        const QByteArrayList since = board.commands().mid(before);
        QVERIFY(!since.contains("AT+PBSRCCONF=0,\"NAME\",\"Hall A\""));
        QVERIFY(!since.contains("AT+PBSRCSTART=0"));
        QCOMPARE(panel.signal_word(), QString("STREAMING"));
        QVERIFY2(world.core.faults.isEmpty(), qPrintable(world.core.faults.join('\n')));
    }

    // A Start never answered while the board stays idle is still offered again, and the retry
    // puts the broadcast on the air: asked once a read of the board that the board answered in
    // its own right has come in, or at once, while the start's answer might still come (the
    // retry's first command then waits for it and finds out that it never will).
    void a_start_never_answered_is_retried_while_the_board_stays_idle_data()
    {
        QTest::addColumn<bool>("read_first");
        QTest::newRow("retried after a read") << true;
        QTest::newRow("retried at once") << false;
    }
    void a_start_never_answered_is_retried_while_the_board_stays_idle()
    {
        QFETCH(bool, read_first);
        World world;
        BoardPanel& panel = *world.view;
        FakeBoard& board = world.board.board();
        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.start_button()->isEnabled(), WAIT_MS);
        world.start_on_click();
        board.once("AT+PBSRCSTART=0", Reply::silent());
        panel.broadcast_name_field()->setText("Hall A");
        panel.start_button()->click();
        QTRY_COMPARE_WITH_TIMEOUT(panel.operation_text(), UNANSWERED_START, WAIT_MS);
        if (read_first) {
            QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.retry_visible(), WAIT_MS);
            QCOMPARE(panel.signal_word(), QString("IDLE"));
            const qsizetype before = board.commands().size();
            world.core.select(world.key);
            QTRY_VERIFY_WITH_TIMEOUT(board.commands().size() > before + 3 && world.read(), WAIT_MS);
        }

        world.core.controller.retry(world.key);
        QTRY_VERIFY_WITH_TIMEOUT(panel.signal_word() == "STREAMING" && world.read(), WAIT_MS);
        QVERIFY2(panel.operation_text().startsWith("Start the broadcast: done."), qPrintable(panel.operation_text()));
        QVERIFY(!panel.retry_visible());
        QCOMPARE(board.commands().count("AT+PBSRCSTART=0"), 2);
        QVERIFY2(world.operation_lines.filter("could not be told").isEmpty(),
                 qPrintable(world.operation_lines.join('\n')));
    }

    // The board takes a factory reset but answers it after the deadline; Retry is asked as soon as
    // the failure shows. The retry's command waits for that answer, and the board resets on the
    // first command before the retry's is written: the panel says so, never that the board is
    // unchanged, and the board comes back once, with its factory settings.
    void a_reset_retried_at_once_after_its_late_answer_is_not_called_unchanged()
    {
        FakeBoardState initial;
        initial.device_name = "Bench 4";
        FakeSourceOptions options;
        options.factory.device_name = "ZB310";
        options.restart_gate = "late";
        World world(initial, options);
        BoardPanel& panel = *world.view;
        FakeBoard& first = world.board.board();
        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.board_name_field()->text() == "Bench 4", WAIT_MS);
        world.core.controller.factory_reset(world.key);
        QTRY_COMPARE_WITH_TIMEOUT(
            panel.operation_text(),
            QString::fromUtf8("\u26a0 Restore factory defaults failed at Reset (AT+CONFDEF): the board did not answer "
                              "\u2014 the board neither answered the reset nor went away \u2014 its port stayed \u2014 "
                              "so whether it took it is unknown."),
            WAIT_MS);
        // The window's Retry handler, as a press that came before the read of the board that
        // follows the failure hid Retry; the board answers the reset once that is under way.
        world.core.controller.retry(world.key);
        first.release("late");
        const QString taken = "Restore factory defaults: done. Nothing was sent this time: the board had taken the "
                              "AT+CONFDEF sent before, which it answered with OK after its time-out. "
            + QString::fromUtf8(strings::FACTORY_RESET_DONE);
        // The board drops out as it resets, and the line goes when it is back: it is looked for
        // among every line the panel showed, which a loaded machine may show for one redraw only.
        QTRY_VERIFY2_WITH_TIMEOUT(world.operation_lines.contains(taken), qPrintable(world.operation_lines.join('\n')),
                                  WAIT_MS);
        QVERIFY(!panel.retry_visible());

        // Back with its factory settings, having reset once on the one command it received.
        QTRY_VERIFY_WITH_TIMEOUT(world.board.returns() == 1 && world.core.row(world.key)
                                     && world.core.row(world.key)->connected() && world.read()
                                     && panel.board_name_field()->text() == "ZB310",
                                 WAIT_MS);
        QCOMPARE(first.commands().count("AT+CONFDEF"), 1);
        QCOMPARE(world.board.ops().restarts(), 1);
        QVERIFY2(world.operation_lines.filter("unchanged").isEmpty(), qPrintable(world.operation_lines.join('\n')));
        QVERIFY2(world.core.faults.isEmpty(), qPrintable(world.core.faults.join('\n')));
    }

    // Sink is chosen for a Source on the air; the board stops the broadcast at once but answers
    // the stop after its deadline. The board is read again, stopped; Retry is still shown, as the
    // board's own answer to the stop decides, and the retry ends the switch: the board's word that
    // the broadcast is already stopped is what the switch needed.
    void a_switch_to_sink_whose_stop_came_too_late_is_finished_by_retry()
    {
        World world;
        BoardPanel& panel = *world.view;
        FakeBoard& board = world.board.board();
        world.board.model().edit([](FakeBoardState& state) { state.instances[0].state = STREAMING_NUMBER; });
        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.signal_word() == "STREAMING", WAIT_MS);
        board.once("AT+PBSRCSTOP=0", Reply::ok().late(3000));
        world.core.controller.set_role(world.key, QString(LISTENER));
        QTRY_VERIFY_WITH_TIMEOUT(board.commands().contains("AT+PBSRCSTOP=0"), WAIT_MS);
        world.board.model().edit([](FakeBoardState& state) { state.instances[0].state = STOPPED_NUMBER; });
        QTRY_COMPARE_WITH_TIMEOUT(panel.operation_text(), UNANSWERED_SWITCH, WAIT_MS);

        world.core.select(world.key);
        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.signal_word() == "STOPPED", WAIT_MS);
        QCOMPARE(panel.operation_text(), UNANSWERED_SWITCH);
        QCOMPARE(panel.role_selector()->currentText(), QString("Source"));
        QVERIFY(panel.retry_visible());

        // The window's Retry handler.
        world.core.controller.retry(world.key);
        QTRY_COMPARE_WITH_TIMEOUT(panel.operation_text(), QString("Switch to Sink: done."), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(panel.role_selector()->currentText(), QString("Sink"), WAIT_MS);
        QVERIFY(!panel.retry_visible());
        QCOMPARE(board.commands().count("AT+PBSRCSTOP=0"), 2);
        QVERIFY2(world.core.faults.isEmpty(), qPrintable(world.core.faults.join('\n')));
    }

    // The board's input and role change under the panel over many refreshes: the panel shows
    // each change and asks for none.
    void changes_of_the_board_raise_no_request()
    {
        World world;
        BoardPanel& panel = *world.view;
        QSignalSpy inputs(&panel, &BoardPanel::input_source_requested);
        QSignalSpy roles(&panel, &BoardPanel::role_requested);
        QTRY_VERIFY_WITH_TIMEOUT(world.read() && panel.input_selector()->currentText() == "USB", WAIT_MS);
        const int from = world.refreshes;

        world.board.model().edit([](FakeBoardState& state) { state.input = 1; });
        world.core.select(world.key);
        QTRY_COMPARE_WITH_TIMEOUT(panel.input_selector()->currentText(), QString("I2S"), WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(world.read(), WAIT_MS);  // a board being read refuses a new role
        world.core.controller.set_role(world.key, QString(LISTENER));
        QTRY_COMPARE_WITH_TIMEOUT(panel.role_selector()->currentText(), QString("Sink"), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(panel.audio_device_label(), QString("Output:"), WAIT_MS);
        world.board.model().edit([](FakeBoardState& state) { state.input = 0; });
        QTRY_VERIFY_WITH_TIMEOUT(world.read(), WAIT_MS);  // a read under way takes no second one
        world.core.select(world.key);
        QTRY_COMPARE_WITH_TIMEOUT(panel.input_selector()->currentText(), QString("USB"), WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(world.read(), WAIT_MS);
        world.core.controller.set_role(world.key, QString(SOURCE));
        QTRY_COMPARE_WITH_TIMEOUT(panel.role_selector()->currentText(), QString("Source"), WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(world.refreshes - from >= 10, WAIT_MS);

        QCOMPARE(inputs.size(), 0);
        QCOMPARE(roles.size(), 0);
        QVERIFY2(world.core.faults.isEmpty(), qPrintable(world.core.faults.join('\n')));
    }
};

QTEST_MAIN(TestPanelLive)
#include "tst_panel_live.moc"
