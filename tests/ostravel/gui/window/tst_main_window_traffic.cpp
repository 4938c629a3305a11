// The traffic console in the window, over a fake board: shown from Options ▸ AT traffic, it keeps
// the newest line whole at its bottom through a theme switch from the menu and when the window is
// made smaller, and goes on following the board's traffic after either. The pictures are saved for
// a look by eye.

#include "window_rig.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/gui/window/traffic_view.h"
#include "support/whole_program.h"

#include <QAction>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Whether the console's last line is on screen whole, at its bottom, with lines above it.
bool shows_newest_line(const gui::TrafficView& view)
{
    const QScrollBar* bar = view.verticalScrollBar();
    const QRect last = view.cursorRect(QTextCursor(view.document()->lastBlock()));
    return bar->maximum() > 0 && bar->value() == bar->maximum() && last.top() >= 0
           && last.bottom() < view.viewport()->height();
}

}  // namespace

class TestMainWindowTraffic : public QObject
{
    Q_OBJECT
private slots:
    void init() { theme::apply(QStringLiteral("mqt")); }
    void cleanupTestCase() { theme::apply(QStringLiteral("native")); }

    void console_follows_the_newest_line_data()
    {
        QTest::addColumn<bool>("theme_switch");  // else the window is made smaller
        QTest::addColumn<QString>("shot");
        QTest::newRow("theme switch") << true << "traffic-after-theme-switch.png";
        QTest::newRow("smaller window") << false << "traffic-after-smaller-window.png";
    }
    void console_follows_the_newest_line()
    {
        QFETCH(bool, theme_switch);
        QFETCH(QString, shot);
        WindowRig<> rig(1);
        window::MainWindow& window = *rig.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        window.monitor_action()->setChecked(true);
        gui::TrafficView& view = *window.traffic_monitor()->view();
        // Reading the board again sends its commands once more: traffic enough to scroll.
        const auto more_traffic = [&] {
            const int before = view.line_count();
            window._on_refresh(rig.key(0));
            return rig.tick_until([&] { return rig.connected(0) && view.line_count() > before; });
        };
        QVERIFY(more_traffic());
        QVERIFY(more_traffic());
        QVERIFY(shows_newest_line(view));

        if (theme_switch) {
            window.light_action()->setChecked(true);
        } else {
            const int strip = window.traffic_strip()->height();
            window.resize(window.width(), window.height() - 3 * view.fontMetrics().lineSpacing());
            QTRY_VERIFY(window.traffic_strip()->height() < strip);
        }
        QVERIFY(shows_newest_line(view));
        save_screenshot(window_shot(window), shot);
        QVERIFY(more_traffic());
        QVERIFY(shows_newest_line(view));
    }
};

QTEST_MAIN(TestMainWindowTraffic)
#include "tst_main_window_traffic.moc"
