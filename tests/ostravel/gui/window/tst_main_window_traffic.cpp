// The traffic console in the window, over a fake board: shown from Options ▸ AT traffic, it keeps
// the newest line whole at its bottom through a theme switch from the menu and when the window is
// made smaller, and goes on following the board's traffic after either; scrolled up a little and
// then made taller than the lines below, it follows again. The pictures are saved for a look by
// eye.

#include "window_rig.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/gui/window/traffic_view.h"
#include "support/whole_program.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QWheelEvent>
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

// One board's window with the traffic console shown.
struct Console {
    WindowRig<> rig{1};

    gui::TrafficView& view() const { return *rig.window->traffic_monitor()->view(); }

    // Shows the window and the console, with traffic enough to scroll and the newest line shown.
    bool open()
    {
        rig.window->show();
        if (!QTest::qWaitForWindowExposed(rig.window.get()) || !rig.tick_until([&] { return rig.connected(0); }))
            return false;
        rig.window->monitor_action()->setChecked(true);
        return more_traffic() && more_traffic() && shows_newest_line(view());
    }

    // Reading the board again sends its commands once more.
    bool more_traffic()
    {
        const int before = view().line_count();
        rig.window->_on_refresh(rig.key(0));
        return rig.tick_until([&] { return rig.connected(0) && view().line_count() > before; });
    }
};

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
        Console console;
        QVERIFY(console.open());
        window::MainWindow& window = *console.rig.window;
        gui::TrafficView& view = console.view();

        if (theme_switch) {
            window.light_action()->setChecked(true);
        } else {
            const int strip = window.traffic_strip()->height();
            window.resize(window.width(), window.height() - 3 * view.fontMetrics().lineSpacing());
            QTRY_VERIFY(window.traffic_strip()->height() < strip);
        }
        QVERIFY(shows_newest_line(view));
        save_screenshot(window_shot(window), shot);
        QVERIFY(console.more_traffic());
        QVERIFY(shows_newest_line(view));
    }

    // A reader who turned the wheel one notch up over the console (three lines), then made the
    // console taller by more than that: the newest line shows at its bottom, and the board's
    // traffic goes on there.
    void console_made_taller_follows_again_data()
    {
        QTest::addColumn<bool>("by_splitter");  // else the window is made taller
        QTest::addColumn<QString>("shot");
        QTest::newRow("taller by the splitter") << true << "traffic-taller-by-the-splitter.png";
        QTest::newRow("taller window") << false << "traffic-taller-window.png";
    }
    void console_made_taller_follows_again()
    {
        QFETCH(bool, by_splitter);
        QFETCH(QString, shot);
        Console console;
        QVERIFY(console.open());
        window::MainWindow& window = *console.rig.window;
        gui::TrafficView& view = console.view();

        const QPoint at = view.viewport()->rect().center();
        QWheelEvent notch(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &notch);
        QVERIFY(!shows_newest_line(view));

        const int grow = 5 * view.fontMetrics().lineSpacing();
        const int strip = window.traffic_strip()->height();
        if (by_splitter) {
            auto* split = qobject_cast<QSplitter*>(window.traffic_strip()->parentWidget());
            QVERIFY(split);
            const QList<int> sizes = split->sizes();
            QCOMPARE(sizes.size(), 2);
            split->setSizes({sizes[0] - grow, sizes[1] + grow});
        } else {
            window.resize(window.width(), window.height() + grow);
        }
        QTRY_VERIFY(window.traffic_strip()->height() >= strip + grow - 1);
        QVERIFY(shows_newest_line(view));
        QVERIFY(console.more_traffic());
        QVERIFY(shows_newest_line(view));
        save_screenshot(window_shot(window), shot);
    }
};

QTEST_MAIN(TestMainWindowTraffic)
#include "tst_main_window_traffic.moc"
