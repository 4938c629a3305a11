// The redraw over real boards: what the window shows with no board, one board through its life
// (adopted, read, unplugged, dismissed) with its Stream Explorer window, and the sidebar's order
// when a board comes back. Boards are fake boards on pseudo-terminals, ticked by refresh().

#include "window_rig.h"

#include "ostravel/gui/explorer/details_dialog.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/status_bar.h"

#include <QAction>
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
        rig.window->_on_dismiss(key);
        QCOMPARE(rig.window->details_dialog(key), nullptr);
        QCOMPARE(rig.window->sidebar()->column(), QStringList{});
        QVERIFY(rig.window->empty_notice_visible());
        QTRY_VERIFY(watched.isNull());
    }

    // A board dismissed and plugged in again is new: it goes below the boards already listed.
    void a_board_that_comes_back_goes_to_the_bottom()
    {
        WindowRig<> rig(2);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && rig.connected(1); }));
        const QString a = rig.key(0);
        const QString b = rig.key(1);
        QCOMPARE(rig.window->sidebar()->column(), (QStringList{a, b}));
        rig.list.list({rig.boards[1].get()});
        QVERIFY(rig.tick_until([&] { return !rig.window->devices().get(a)->connected(); }));
        rig.window->_on_dismiss(a);
        QCOMPARE(rig.window->sidebar()->column(), (QStringList{b}));
        rig.list_all();
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        QCOMPARE(rig.window->sidebar()->column(), (QStringList{b, a}));
        QCOMPARE(rig.window->sidebar()->heading(), QStringLiteral("BOARDS · 2"));
    }
};

QTEST_MAIN(TestMainWindowBoards)
#include "tst_main_window_boards.moc"
