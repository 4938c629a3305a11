// The main window's request handlers over real (fake) boards: every request of a panel, an
// explorer window and the status bar reaches the controller with its board's key; the USB
// identifier road with its current pair and its cancel; a board that is unplugged, or unplugged
// and dismissed, while a question or the USB identifier dialog is open; the re-reads that ask
// about a board the window has not drawn yet; and what the status bar says of a late start, of a
// late reset retried at once, and of a switch to Sink finished by its Retry.

#include "window_rig.h"

#include "ostravel/gui/explorer/details_dialog.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/status/vocabulary.h"
#include "support/fake_source_ops.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;
using window::UsbIdTexts;

namespace {

int asked_of(const QStringList& events, const QString& key)
{
    return events.filter(QStringLiteral(" — asked of ") + key + QStringLiteral(" on ")).size();
}

// The rig's one board, connected and selected in a window wide enough for the status bar's
// line; its panel, or none when the board does not connect.
BoardPanel* select_the_board(WindowRig<>& rig)
{
    rig.window->resize(1200, 800);
    rig.window->show();
    if (!rig.tick_until([&] { return rig.connected(0); }))
        return nullptr;
    rig.window->_select_board(rig.key(0));
    return rig.window->panel(rig.key(0));
}

OutcomePtr outcome_of(const window::MainWindow& window, const QString& key)
{
    const auto row = window.devices().get(key);
    return row ? row->runner->outcome() : nullptr;
}

}  // namespace

class TestMainWindowActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // Each request, sent as its source sends it, reaches the controller with the key: an
    // operation asked of the board, a question about it, or a refusal on its runner.
    void requests_reach_the_controller_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("seen");  // "asked of", "question", or an outcome's title
        QTest::newRow("start") << "start" << "asked of";
        QTest::newRow("role") << "role" << "asked of";
        QTest::newRow("USB ID") << "usb_id" << "question";
        QTest::newRow("scan, panel") << "scan" << "asked of";
        QTest::newRow("scan, explorer") << "explorer scan" << "asked of";
        QTest::newRow("explore, panel") << "explore" << "Explore a broadcast";
        QTest::newRow("explore, explorer") << "explorer explore" << "Explore a broadcast";
    }
    void requests_reach_the_controller()
    {
        QFETCH(QString, request);
        QFETCH(QString, seen);
        QStringList questions;
        window::MainWindowOptions options;
        options.confirm = [&](const QString& question) {
            questions << question;
            return false;
        };
        options.pick_usb_id = [](const QString&, const std::optional<UsbIdTexts>&) {
            return std::optional<UsbIdTexts>(UsbIdTexts{QStringLiteral("ABCD"), QStringLiteral("1234")});
        };
        WindowRig<> rig(2, options);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && rig.connected(1); }));
        // Asked of the board listed second, and checked that the one listed first (and so
        // selected) saw nothing: a handler that picked the selected or the first board is caught.
        // Which fake board is listed first is decided by their probes racing, so both are taken
        // from the sidebar.
        const QString other = rig.window->sidebar()->column().value(0);
        const QString key = rig.window->sidebar()->column().value(1);
        QCOMPARE(QSet<QString>({other, key}), QSet<QString>({rig.key(0), rig.key(1)}));
        QCOMPARE(rig.window->selected_board(), std::optional<QString>(other));
        BoardPanel* panel = rig.window->panel(key);
        const Broadcast heard(QStringLiteral("Hall"), QStringLiteral("12AB34"));
        if (request.startsWith(QLatin1String("explorer"))) {
            rig.window->_on_details(key);
            explorer::DetailsDialog* dialog = rig.window->details_dialog(key);
            QVERIFY(dialog);
            if (request == QLatin1String("explorer scan"))
                emit dialog->scan_requested(key);
            else
                emit dialog->explore_requested(key, heard);
        } else if (request == QLatin1String("start")) {
            emit panel->start_requested(panel->key, SourceConfig(QStringLiteral("Stage")));
        } else if (request == QLatin1String("role")) {
            emit panel->role_requested(panel->key, QStringLiteral("source"));
        } else if (request == QLatin1String("usb_id")) {
            emit panel->usb_id_requested(panel->key);
        } else if (request == QLatin1String("scan")) {
            emit panel->scan_requested(panel->key);
        } else if (request == QLatin1String("explore")) {
            emit panel->explore_requested(panel->key, heard);
        }

        if (seen == QLatin1String("asked of")) {
            QVERIFY2(asked_of(rig.events, key) == 1, qPrintable(rig.events.join('\n')));
        } else if (seen == QLatin1String("question")) {
            QCOMPARE(questions.size(), 1);
            QVERIFY2(questions[0].startsWith("Change the USB ID of ZB310 (" + key + ") to ABCD:1234?"),
                     qPrintable(questions[0]));
        } else {
            const OutcomePtr outcome = outcome_of(*rig.window, key);
            QVERIFY(outcome);
            QCOMPARE(outcome->title, seen);
            QVERIFY(!outcome->ok);
        }
        QCOMPARE(asked_of(rig.events, other), 0);
        QVERIFY(!outcome_of(*rig.window, other));
        QVERIFY(!rig.window->fault_line_shown());
    }

    // The status bar's Retry runs the board's failed operation again.
    void retry_from_the_status_bar()
    {
        WindowRig<> rig(1);
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        const QString key = rig.key(0);
        rig.boards[0]->on("AT+PBSRCDEL=0", Reply::ok());
        rig.boards[0]->on("AT+PBSRCCREATE", Reply::error());
        rig.window->_select_board(key);
        emit rig.window->panel(key)->role_requested(key, QStringLiteral("source"));
        QPushButton* retry = rig.window->status_bar()->retry_button();
        QVERIFY(rig.tick_until([&] { return !retry->isHidden(); }));
        QCOMPARE(rig.boards[0]->received_bytes().count("AT+PBSRCCREATE"), 1);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(rig.tick_until([&] { return rig.boards[0]->received_bytes().count("AT+PBSRCCREATE") == 2; }));
        QVERIFY(!rig.window->fault_line_shown());
    }

    // A start the board took but answered after its deadline leaves the broadcast on the air:
    // the window says the start may or may not have run, and offers no Retry that would send the
    // idle board's plan to a board on the air.
    void a_late_start_on_the_air_is_not_offered_again()
    {
        WindowRig<> rig(1);
        const FakeSourceOps source(*rig.models[0]);
        BoardPanel* panel = select_the_board(rig);
        QVERIFY(panel);
        const QString key = rig.key(0);
        QVERIFY(rig.tick_until([&] { return panel->start_button()->isEnabled(); }));
        FakeBoard& board = *rig.boards[0];
        board.once("AT+PBSRCSTART=0", Reply::ok().late(4500));
        emit panel->start_requested(key, SourceConfig(QStringLiteral("Hall A")));
        QVERIFY(rig.tick_until([&] { return board.commands().contains("AT+PBSRCSTART=0"); }));
        rig.models[0]->edit([](FakeBoardState& state) { state.instances[0].state = STREAMING_NUMBER; });

        window::StatusBar* bar = rig.window->status_bar();
        QVERIFY2(rig.tick_until([&] {
                     return bar->message_text().contains("may or may not be running") && panel->signal_word() == "STREAMING"
                         && rig.connected(0);
                 }),
                 qPrintable(bar->message_text()));
        QCoreApplication::processEvents();
        rig.window->grab().save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath())).filePath("late_start_on_the_air.png"));
        QVERIFY(bar->message_text().contains("may or may not be running"));
        QVERIFY(!bar->retry_button()->isVisible());
        QVERIFY(!panel->start_button()->isEnabled());
        QVERIFY(!rig.window->fault_line_shown());
    }

    // A factory reset the board answers after its deadline, and the status bar's Retry pressed as
    // soon as the failure shows: the board resets on the first command before anything of the
    // retry goes out. The status bar says so, and at no point calls the board unchanged. (The
    // read of the board that follows the failure hides Retry until it ends, perhaps on the very
    // redraw that shows the failure: the press is one that came before that redraw.)
    void a_reset_retried_at_once_after_its_late_answer_is_not_called_unchanged()
    {
        WindowRig<> rig(1);
        FakeSourceOptions options;
        options.restart_gate = "late";
        const FakeSourceOps source(*rig.models[0], options);
        BoardPanel* panel = select_the_board(rig);
        QVERIFY(panel);
        const QString key = rig.key(0);
        QVERIFY(rig.tick_until([&] { return panel->factory_reset_button()->isEnabled(); }));
        window::StatusBar* bar = rig.window->status_bar();
        QStringList shown;
        const auto watch = [&] {
            if (shown.isEmpty() || shown.back() != bar->message_text())
                shown << bar->message_text();
        };
        panel->factory_reset_button()->click();
        // The read's "reading the board…" may cover the failure on the very redraw that notes
        // it: the History keeps it.
        QVERIFY2(rig.tick_until([&] { return watch(), !bar->history().filter("did not answer").isEmpty(); }, 15000),
                 qPrintable(shown.join('\n')));
        bar->retry_button()->click();
        rig.boards[0]->release("late");  // the board answers the reset once the retry is under way
        // The board, reset, is read again: that read may cover the result as soon as it shows.
        QVERIFY2(rig.tick_until([&] { return watch(), !bar->history().filter("Nothing was sent this time").isEmpty(); }),
                 qPrintable(shown.join('\n')));
        QCoreApplication::processEvents();
        rig.window->grab().save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath()))
                                    .filePath("reset_taken_before.png"));
        QCOMPARE(bar->history().filter("Nothing was sent this time").value(0),
                 "ZB310 (" + key + "): Restore factory defaults: done. Nothing was sent this time: the board had taken the AT+CONFDEF sent "
                 "before, which it answered with OK after its time-out. "
                     + QString::fromUtf8(strings::FACTORY_RESET_DONE));
        QVERIFY(!bar->retry_button()->isVisible());
        QCOMPARE(rig.boards[0]->commands().count("AT+CONFDEF"), 1);
        QVERIFY2((shown + bar->history()).filter("unchanged").isEmpty(), qPrintable(shown.join('\n')));
    }

    // Sink is chosen for a Source on the air, and the board answers the stop after its deadline;
    // read again it reports the broadcast stopped. The status bar still offers Retry, and its
    // click ends the switch: the line says it is done, the role shown is Sink, Retry is gone.
    void a_late_stop_of_a_switch_to_sink_is_finished_from_the_status_bar()
    {
        WindowRig<> rig(1);
        const FakeSourceOps source(*rig.models[0]);
        rig.models[0]->edit([](FakeBoardState& state) { state.instances[0].state = STREAMING_NUMBER; });
        BoardPanel* panel = select_the_board(rig);
        QVERIFY(panel);
        QVERIFY(rig.tick_until([&] { return panel->signal_word() == "STREAMING" && rig.connected(0); }));
        FakeBoard& board = *rig.boards[0];
        board.once("AT+PBSRCSTOP=0", Reply::ok().late(3000));
        QComboBox* role = panel->role_selector();
        emit role->activated(role->findData(QString(LISTENER)));
        QVERIFY(rig.tick_until([&] { return board.commands().contains("AT+PBSRCSTOP=0"); }));
        rig.models[0]->edit([](FakeBoardState& state) { state.instances[0].state = STOPPED_NUMBER; });

        window::StatusBar* bar = rig.window->status_bar();
        QPushButton* retry = bar->retry_button();
        QVERIFY2(rig.tick_until([&] {
                     return bar->message_text().contains("may or may not still be running")
                         && panel->signal_word() == "STOPPED" && rig.connected(0);
                 }),
                 qPrintable(bar->message_text()));
        QVERIFY(retry->isVisible());
        QCOMPARE(role->currentText(), QString("Source"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY2(rig.tick_until([&] {
                     return bar->message_text().contains("Switch to Sink: done.") && role->currentText() == "Sink";
                 }),
                 qPrintable(bar->message_text()));
        QCoreApplication::processEvents();
        rig.window->grab().save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath()))
                                    .filePath("late_switch_to_sink_retried.png"));
        QVERIFY(!retry->isVisible());
        QCOMPARE(board.commands().count("AT+PBSRCSTOP=0"), 2);
        QVERIFY(!rig.window->fault_line_shown());
    }

    // The USB identifier dialog is offered the board's name and its identifiers as read; a
    // cancelled dialog sends nothing and asks nothing more.
    void usb_id_road_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("pid");
        QTest::addColumn<std::optional<UsbIdTexts>>("current");
        QTest::newRow("default") << true << 0x1915 << 0x530A << std::optional<UsbIdTexts>({"1915", "530A"});
        QTest::newRow("leading zeros") << true << 0x00AB << 0x0001 << std::optional<UsbIdTexts>({"00AB", "0001"});
        QTest::newRow("not read") << false << 0x1915 << 0x530A << std::optional<UsbIdTexts>();
    }
    void usb_id_road()
    {
        QFETCH(bool, readable);
        QFETCH(int, vid);
        QFETCH(int, pid);
        QFETCH(std::optional<UsbIdTexts>, current);
        QStringList names;
        QList<std::optional<UsbIdTexts>> offered;
        int questions = 0;
        window::MainWindowOptions options;
        options.confirm = [&](const QString&) { return ++questions, true; };
        options.pick_usb_id = [&](const QString& name, const std::optional<UsbIdTexts>& pair) {
            names << name;
            offered << pair;
            return std::optional<UsbIdTexts>();
        };
        WindowRig<> rig(1, options);
        rig.models[0]->edit([&](FakeBoardState& state) {
            state.vid = vid;
            state.pid = pid;
            if (!readable)
                state.unsupported.insert("USBID");
        });
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        const QString key = rig.key(0);

        rig.window->_on_usb_id(QStringLiteral("no-such-board"));
        QVERIFY(names.isEmpty());
        emit rig.window->panel(key)->usb_id_requested(key);
        QCOMPARE(names, QStringList{"ZB310 (" + key + ")"});
        QCOMPARE(offered, QList<std::optional<UsbIdTexts>>{current});
        QCOMPARE(questions, 0);
        QCOMPARE(asked_of(rig.events, key), 0);
        QVERIFY(!outcome_of(*rig.window, key));
        QVERIFY(!rig.window->fault_line_shown());
    }

    // A board unplugged while the user is asked is refused when the answer comes; one dismissed
    // too has lost its row and its panel (the sender of the request) and is left alone. Nothing
    // the handler held may dangle meanwhile.
    void a_board_that_goes_while_asked_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<QString>("title");
        const struct {
            const char* name;
            const char* title;
        } requests[] = {{"usb_id", "Change the USB ID"},
                        {"reboot", "Restart the board"},
                        {"factory_reset", "Restore factory defaults"}};
        for (const auto& r : requests) {
            QTest::addRow("%s, unplugged", r.name) << QString(r.name) << false << QString(r.title);
            QTest::addRow("%s, dismissed", r.name) << QString(r.name) << true << QString(r.title);
        }
    }
    void a_board_that_goes_while_asked()
    {
        QFETCH(QString, request);
        QFETCH(bool, dismissed);
        QFETCH(QString, title);
        std::function<void()> unplug;
        window::MainWindowOptions options;
        options.confirm = [&](const QString&) {
            if (request != QLatin1String("usb_id"))
                unplug();
            return true;
        };
        options.pick_usb_id = [&](const QString&, const std::optional<UsbIdTexts>&) {
            unplug();
            return std::optional<UsbIdTexts>(UsbIdTexts{QStringLiteral("ABCD"), QStringLiteral("1234")});
        };
        // A second board stays, so that looking the first one up compares keys.
        WindowRig<> rig(2, options);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && rig.connected(1); }));
        const QString key = rig.key(0);
        QPointer<BoardPanel> panel = rig.window->panel(key);
        bool gone = false;
        unplug = [&] {
            rig.list.list({rig.boards[1].get()});
            gone = rig.tick_until([&] { return !rig.window->devices().get(key)->connected(); });
            if (dismissed) {
                rig.window->_on_dismiss(key);
                gone = gone && rig.tick_until([&] { return panel.isNull(); });
            }
        };

        // Sent as the panel sends it: the key is the panel's own, deleted with it.
        if (request == QLatin1String("usb_id"))
            emit panel->usb_id_requested(panel->key);
        else if (request == QLatin1String("reboot"))
            emit panel->reboot_requested(panel->key);
        else
            emit panel->factory_reset_requested(panel->key);

        QVERIFY(gone);
        QVERIFY(!rig.window->fault_line_shown());
        if (dismissed) {
            QCOMPARE(asked_of(rig.events, key), 0);
            QVERIFY(!rig.window->devices().get(key));
            QVERIFY(!rig.window->panel(key));
            return;
        }
        const OutcomePtr outcome = outcome_of(*rig.window, key);
        QVERIFY(outcome);
        QCOMPARE(outcome->title, title);
        QCOMPARE(outcome->message, QStringLiteral("the board is disconnected — nothing was sent"));
    }

    // A board the supervisor has adopted but the window has not drawn yet: its explorer window
    // opens as no listener's, a re-read of an unknown key still redraws, and selecting a key
    // without a panel changes nothing.
    void a_board_not_drawn_yet()
    {
        WindowRig<> rig;
        rig.boards.push_back(std::make_unique<FakeBoard>());
        rig.list_all();
        const QString key = rig.key(0);
        const QDeadlineTimer deadline(15000);
        while (!rig.window->_record(key) && !deadline.hasExpired()) {
            rig.supervisor->tick();
            QTest::qWait(20);
        }
        QVERIFY(rig.window->_record(key));
        QVERIFY(!rig.window->devices().get(key));

        rig.window->_select_board(key);
        QVERIFY(!rig.window->panel(key));
        QCOMPARE(rig.window->selected_board(), std::nullopt);

        rig.window->_on_details(key);
        explorer::DetailsDialog* dialog = rig.window->details_dialog(key);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->parent(), rig.window.get());

        rig.window->_on_refresh(QStringLiteral("no-such-board"));
        QVERIFY(rig.window->panel(key));
        QVERIFY(!rig.window->fault_line_shown());
    }
};

QTEST_MAIN(TestMainWindowActions)
#include "tst_main_window_actions.moc"
