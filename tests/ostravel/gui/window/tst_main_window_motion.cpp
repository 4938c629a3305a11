// While the window waits, only what is on screen moves: a board panel that is not the shown page
// runs no animation, whether its board was identifying when the panel was made (its pulse) or it
// was shown on the air and then left (its badge's wave); shown again, it waves again. Boards are
// fake boards on pseudo-terminals, all on the air.

#include "window_rig.h"

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/status/vocabulary.h"
#include "support/running_motion.h"

#include <QTimeLine>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

bool waving(const BoardPanel* panel)
{
    const auto* wave = panel->findChild<RoleBadge*>()->findChild<QTimeLine*>();
    return wave && wave->state() == QTimeLine::Running;
}

}  // namespace

class TestMainWindowMotion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    void hidden_panels_run_no_animation()
    {
        constexpr int BOARDS = 3;
        WindowRig<> rig(BOARDS);
        for (auto& model : rig.models)
            model->edit([](FakeBoardState& state) { state.instances[0].state = STREAMING_NUMBER; });
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QVERIFY(rig.tick_until([&] { return rig.all_connected(); }));
        // The panels as the window holds them, without the catch-up that asking for one by key does.
        const QList<BoardPanel*> panels = rig.window->findChildren<BoardPanel*>();
        QCOMPARE(panels.size(), BOARDS);
        const QStringList listed = rig.window->sidebar()->column();
        const auto panel_of = [&](const QString& key) {
            for (BoardPanel* panel : panels) {
                if (panel->key == key)
                    return panel;
            }
            return static_cast<BoardPanel*>(nullptr);
        };

        // The second listed board shown on the air, then left for the first.
        rig.window->_select_board(listed[1]);
        QVERIFY(panel_of(listed[1])->isVisible());
        // Selecting a board reads it again: it waves once it is read on the air.
        QVERIFY(rig.tick_until([&] { return waving(panel_of(listed[1])); }));
        rig.window->_select_board(listed[0]);
        QVERIFY(panel_of(listed[0])->isVisible());
        QVERIFY(rig.tick_until([&] { return waving(panel_of(listed[0])); }));

        for (BoardPanel* panel : panels) {
            if (panel->isVisible())
                continue;
            QTRY_VERIFY_WITH_TIMEOUT(!panel->graphicsEffect(), 5000);  // the fade-in ends by itself
            QVERIFY2(running_motion(panel) == 0, qPrintable(panel->key));
        }

        // Shown again, it waves again; the page it replaced stops.
        rig.window->_select_board(listed[1]);
        QVERIFY(rig.tick_until([&] { return waving(panel_of(listed[1])); }));
        QCOMPARE(running_motion(panel_of(listed[0])), 0);
    }
};

QTEST_MAIN(TestMainWindowMotion)
#include "tst_main_window_motion.moc"
