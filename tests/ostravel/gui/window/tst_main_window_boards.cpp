// The redraw over real boards: what the window shows with no board, one board through its life
// (adopted, read, unplugged, dismissed) with its Stream Explorer window, and the sidebar's order
// when a board comes back. Boards are fake boards on pseudo-terminals, ticked by refresh().

#include "window_rig.h"

#include "ostravel/gui/explorer/details_dialog.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/status_bar.h"

#include <QAction>
#include <QLineEdit>
#include <QSet>
#include <QStackedWidget>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

class TestMainWindowBoards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    void no_boards()
    {
        WindowRig<> rig;
        rig.window->refresh();
        QCOMPARE(rig.window->summary_text(), QStringLiteral("0 boards · 0 connected"));
        QVERIFY(rig.window->empty_notice_visible());
        QCOMPARE(rig.window->sidebar()->heading(), QStringLiteral("BOARDS"));
        QCOMPARE(rig.window->sidebar()->column(), QStringList{});
        QCOMPARE(rig.window->selected_board(), std::nullopt);
        QVERIFY(!rig.stepper->isActive());
        QCOMPARE(rig.window->status_bar()->message_text(), QString());
        QVERIFY(!rig.window->status_bar()->unsaved_visible());
        QCOMPARE(rig.window->update_line_text(), QString());
        QCOMPARE(rig.window->update_line_style(), "color: " + theme::colour("muted") + ";");
        QVERIFY(rig.window->recovery_action()->isEnabled());
    }

    void one_board_through_its_life()
    {
        WindowRig<> rig(1);
        const QString key = rig.key(0);
        const QString reading = QStringLiteral("ZB310 (%1): reading the board…").arg(key);
        // While the selected board is read, the status bar says so; then the note goes.
        QVERIFY(rig.tick_until([&] { return rig.window->status_bar()->message_text() == reading; }));
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        rig.window->refresh();
        QVERIFY(rig.window->status_bar()->message_text() != reading);
        QCOMPARE(rig.window->summary_text(), QStringLiteral("1 boards · 1 connected"));
        QCOMPARE(rig.window->sidebar()->column(), QStringList{key});
        QCOMPARE(rig.window->selected_board(), std::optional<QString>(key));
        QVERIFY(rig.window->sidebar()->entry(key)->marked());
        QCOMPARE(rig.window->sidebar()->entry(key)->accessibleDescription().section('\n', 0, 0),
                 QStringLiteral("ZB310 (%1)").arg(key));

        // The Stream Explorer window, closed by the user, is still fed while its board is known.
        rig.window->_on_details(key);
        explorer::DetailsDialog* dialog = rig.window->details_dialog(key);
        QVERIFY(dialog && dialog->isVisible());
        dialog->close();
        rig.boards.clear();
        rig.models.clear();
        rig.list_all();
        QVERIFY(rig.tick_until([&] { return rig.window->summary_text() == QStringLiteral("1 boards · 0 connected"); }));
        QCOMPARE(rig.window->details_dialog(key), dialog);
        QCOMPARE(dialog->state_text(), QStringLiteral("Disconnected"));
        QCOMPARE(rig.window->sidebar()->column(), QStringList{key});

        // Dismissed, it loses its entry and its window in the same pass.
        QPointer<explorer::DetailsDialog> watched(dialog);
        QPointer<BoardPanel> panel(rig.window->panel(key));
        QVERIFY(panel);
        rig.window->_on_dismiss(key);
        QCOMPARE(rig.window->details_dialog(key), nullptr);
        QCOMPARE(rig.window->panel(key), nullptr);
        QCOMPARE(rig.window->config_dialog(key), nullptr);
        QCOMPARE(rig.window->listener_form(key), nullptr);
        QCOMPARE(rig.window->sidebar()->column(), QStringList{});
        QVERIFY(rig.window->empty_notice_visible());
        QTRY_VERIFY(watched.isNull() && panel.isNull());
    }

    // A board dismissed and plugged in again is new: it goes below the boards already listed.
    void a_board_that_comes_back_goes_to_the_bottom()
    {
        WindowRig<> rig(2);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && rig.connected(1); }));
        // The boards are listed in the order they were adopted, which two probes racing decide.
        const QString a = rig.window->sidebar()->column().value(0);
        const QString b = rig.window->sidebar()->column().value(1);
        QCOMPARE(QSet<QString>({a, b}), QSet<QString>({rig.key(0), rig.key(1)}));
        const int ia = a == rig.key(0) ? 0 : 1;
        rig.list.list({rig.boards[1 - ia].get()});
        QVERIFY(rig.tick_until([&] { return !rig.window->devices().get(a)->connected(); }));
        rig.window->_on_dismiss(a);
        QCOMPARE(rig.window->sidebar()->column(), (QStringList{b}));
        rig.list_all();
        QVERIFY(rig.tick_until([&] { return rig.connected(ia); }));
        QCOMPARE(rig.window->sidebar()->column(), (QStringList{b, a}));
        QCOMPARE(rig.window->sidebar()->heading(), QStringLiteral("BOARDS · 2"));
    }

    // Each board gets one panel with its two forms inside, made in the pass that first lists it.
    void each_board_gets_a_panel_with_its_forms()
    {
        WindowRig<> rig(2);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && rig.connected(1); }));
        for (int i = 0; i < 2; ++i) {
            BoardPanel* panel = rig.window->panel(rig.key(i));
            QVERIFY(panel);
            QCOMPARE(panel->key, rig.key(i));
            QVERIFY(panel->isAncestorOf(rig.window->config_dialog(rig.key(i))));
            QVERIFY(panel->isAncestorOf(rig.window->listener_form(rig.key(i))));
        }
        // The board listed first is selected and its panel shown; pressing the other shows its own.
        const QString top = rig.window->sidebar()->column().value(0);
        const QString other = rig.window->sidebar()->column().value(1);
        QVERIFY(!rig.window->empty_notice_visible());
        auto* stack = rig.window->panel(top)->parentWidget();
        QCOMPARE(static_cast<QStackedWidget*>(stack)->currentWidget(), rig.window->panel(top));
        QTest::mouseClick(rig.window->sidebar()->entry(other), Qt::LeftButton);
        QCOMPARE(rig.window->selected_board(), std::optional<QString>(other));
        QCOMPARE(static_cast<QStackedWidget*>(stack)->currentWidget(), rig.window->panel(other));
        QVERIFY(rig.window->sidebar()->entry(other)->marked());
        QVERIFY(!rig.window->sidebar()->entry(top)->marked());
        const BoardPanel* first = rig.window->panel(top);
        rig.window->refresh();
        QCOMPARE(rig.window->panel(top), first);
    }

    // Choosing a board in the sidebar reads it afresh, so that its panel shows the board as it
    // is now; the board left behind is not read.
    void choosing_a_board_reads_it_again()
    {
        WindowRig<> rig(2);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && rig.connected(1); }));
        const QString top = rig.window->sidebar()->column().value(0);
        const QString other = rig.window->sidebar()->column().value(1);
        QCOMPARE(rig.window->selected_board(), std::optional<QString>(top));
        const int index = other == rig.key(0) ? 0 : 1;
        const auto being_read = [&](const QString& key) { return rig.window->devices().get(key)->status->refreshing; };
        QVERIFY(!being_read(top) && !being_read(other));

        // Renamed behind the window's back: only a read shows it.
        rig.models[index]->edit([](FakeBoardState& state) { state.device_name = "Stage left"; });
        QTest::mouseClick(rig.window->sidebar()->entry(other), Qt::LeftButton);
        QCOMPARE(rig.window->selected_board(), std::optional<QString>(other));
        QVERIFY(being_read(other));
        QVERIFY(!being_read(top));
        QVERIFY(rig.tick_until([&] { return rig.connected(index); }));
        QCOMPARE(rig.window->panel(other)->board_name_field()->text(), QStringLiteral("Stage left"));
    }

    // Only the selected board's panel is on screen. Another board's news reaches its panel by the
    // time the panel is shown, or when the panel is asked for; meanwhile its operation line still
    // feeds the status bar.
    void a_panel_off_screen_catches_up()
    {
        WindowRig<> rig(2);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && rig.connected(1); }));
        // Board `on` is listed first and so selected; board `off` is not on screen.
        const int on = rig.window->sidebar()->column().value(0) == rig.key(0) ? 0 : 1;
        const int off = 1 - on;
        QCOMPARE(rig.window->selected_board(), std::optional<QString>(rig.key(on)));
        auto* stack = static_cast<QStackedWidget*>(rig.window->panel(rig.key(on))->parentWidget());
        const auto renamed = [&](int index, const QByteArray& name) {
            rig.models[index]->edit([&](FakeBoardState& state) { state.device_name = name; });
            rig.window->_reread(rig.key(index));
            return rig.tick_until([&] {
                const auto row = rig.window->devices().get(rig.key(index));
                return row && row->status && !row->status->refreshing &&
                       row->status->device_name.text == QString::fromUtf8(name);
            });
        };

        QVERIFY(renamed(off, "Stage left"));
        QTest::mouseClick(rig.window->sidebar()->entry(rig.key(off)), Qt::LeftButton);
        auto* shown = static_cast<BoardPanel*>(stack->currentWidget());
        QCOMPARE(shown->key, rig.key(off));
        QCOMPARE(shown->board_name_field()->text(), QStringLiteral("Stage left"));

        QVERIFY(renamed(on, "Stage right"));
        QCOMPARE(rig.window->panel(rig.key(on))->board_name_field()->text(), QStringLiteral("Stage right"));

        // A save on the board off screen shows on the status bar under its name.
        emit rig.window->panel(rig.key(on))->save_requested(rig.key(on));
        QVERIFY2(rig.tick_until([&] { return rig.window->status_bar()->message_text().startsWith(QStringLiteral("Stage right")); }),
                 qPrintable(rig.window->status_bar()->message_text()));
        QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(shown));
        QVERIFY(!rig.window->fault_line_shown());
    }

    // A panel's request reaches the window's handler for it, which hands it on.
    void a_panel_request_is_handled_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("seen");  // "question", "asked of" (an operation was handed over), "dialog", "read"
        QTest::newRow("board name") << "board_name" << "asked of";
        QTest::newRow("save") << "save" << "asked of";
        QTest::newRow("input") << "input_source" << "asked of";
        QTest::newRow("stop") << "stop" << "asked of";
        QTest::newRow("restart") << "reboot" << "question";
        QTest::newRow("factory reset") << "factory_reset" << "question";
        QTest::newRow("details") << "details" << "dialog";
        QTest::newRow("refresh") << "refresh" << "read";
    }
    void a_panel_request_is_handled()
    {
        QFETCH(QString, request);
        QFETCH(QString, seen);
        QStringList questions;
        window::MainWindowOptions options;
        options.confirm = [&](const QString& question) {
            questions << question;
            return false;
        };
        WindowRig<> rig(1, options);
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        const QString key = rig.key(0);
        BoardPanel* panel = rig.window->panel(key);
        if (request == QLatin1String("board_name"))
            emit panel->board_name_requested(key, QStringLiteral("Stage left"));
        else if (request == QLatin1String("save"))
            emit panel->save_requested(key);
        else if (request == QLatin1String("input_source"))
            emit panel->input_source_requested(key, 1);
        else if (request == QLatin1String("stop"))
            emit panel->stop_requested(key);
        else if (request == QLatin1String("reboot"))
            emit panel->reboot_requested(key);
        else if (request == QLatin1String("factory_reset"))
            emit panel->factory_reset_requested(key);
        else if (request == QLatin1String("details"))
            emit panel->details_requested(key);
        else if (request == QLatin1String("refresh"))
            emit panel->refresh_requested(key);

        if (seen == QLatin1String("question"))
            QCOMPARE(questions.size(), 1);
        else if (seen == QLatin1String("asked of"))
            QVERIFY2(rig.events.filter(QStringLiteral(" — asked of ") + key).size() == 1, qPrintable(rig.events.join('\n')));
        else if (seen == QLatin1String("dialog"))
            QVERIFY(rig.window->details_dialog(key) && rig.window->details_dialog(key)->isVisible());
        else
            QVERIFY(rig.window->devices().get(key)->status->refreshing);
        QVERIFY(!rig.window->fault_line_shown());
    }
};

QTEST_MAIN(TestMainWindowBoards)
#include "tst_main_window_boards.moc"
