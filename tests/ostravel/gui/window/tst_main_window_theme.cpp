// A theme switch through the window gives every board's page the new look at once, the hidden
// ones included: a page hidden during the switch, shown right after it or once the window has
// been idle, looks like the page that was on screen. Boards are fake boards on pseudo-terminals.

#include "window_rig.h"

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

QColor light_token(const QString& name)
{
    return QColor(*theme::lookup(theme::MQT_LIGHT_TOKENS(), name));
}

// The card's own background, inside its border, where no child is.
QColor card_colour(QWidget* panel)
{
    return panel->grab().toImage().pixelColor(panel->width() / 2, 2);
}

}  // namespace

class TestMainWindowTheme : public QObject
{
    Q_OBJECT
private slots:
    void init() { theme::apply(QStringLiteral("mqt")); }
    void cleanupTestCase() { theme::apply(QStringLiteral("native")); }

    void a_hidden_page_shows_the_new_theme_data()
    {
        QTest::addColumn<bool>("idle_first");
        QTest::newRow("shown right after the switch") << false;
        QTest::newRow("shown after the window was idle") << true;
    }
    void a_hidden_page_shows_the_new_theme()
    {
        QFETCH(bool, idle_first);
        constexpr int BOARDS = 3;
        WindowRig<> rig(BOARDS);
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QVERIFY(rig.tick_until([&] { return rig.all_connected(); }));
        // Every page shown once under the dark theme, so each was polished by it.
        const QStringList listed = rig.window->sidebar()->column();
        for (const QString& key : listed)
            rig.window->_select_board(key);
        QCoreApplication::processEvents();
        const QList<BoardPanel*> panels = rig.window->findChildren<BoardPanel*>();
        QCOMPARE(panels.size(), BOARDS);
        const auto panel_of = [&](const QString& key) {
            for (BoardPanel* panel : panels) {
                if (panel->key == key)
                    return panel;
            }
            return static_cast<BoardPanel*>(nullptr);
        };
        BoardPanel* on_screen = panel_of(listed.back());
        BoardPanel* page = panel_of(listed.front());
        QVERIFY(card_colour(page) != light_token(QStringLiteral("card")));

        rig.window->light_action()->setChecked(true);
        QCOMPARE(theme::active().key, QStringLiteral("mqt-light"));
        // The switch itself restyled every page, shown or not.
        for (BoardPanel* panel : panels)
            QCOMPARE(card_colour(panel), light_token(QStringLiteral("card")));
        if (idle_first)
            QCoreApplication::processEvents();

        rig.window->_select_board(listed.front());
        QVERIFY(page->isVisible());
        QCOMPARE(card_colour(page), light_token(QStringLiteral("card")));
        // Label by label as on the page that was on screen during the switch, whose board is
        // alike: the same colours and fonts.
        const QList<QLabel*> labels = page->findChildren<QLabel*>();
        const QList<QLabel*> seen = on_screen->findChildren<QLabel*>();
        QCOMPARE(labels.size(), seen.size());
        QVERIFY(!labels.isEmpty());
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i]->objectName(), seen[i]->objectName());
            // A page just selected reads its board again and says so in its own colours.
            if (labels[i]->styleSheet() != seen[i]->styleSheet() || labels[i]->isEnabled() != seen[i]->isEnabled())
                continue;
            QCOMPARE(labels[i]->palette().color(QPalette::WindowText), seen[i]->palette().color(QPalette::WindowText));
            QCOMPARE(labels[i]->font(), seen[i]->font());
        }
    }
};

QTEST_MAIN(TestMainWindowTheme)
#include "tst_main_window_theme.moc"
