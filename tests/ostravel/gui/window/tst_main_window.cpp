// The main window as built: its menus and chrome, the Advanced switch and its one setting, the
// traffic strip, the chrome that follows the theme, the first size, closing, and its look.

#include "window_rig.h"

#include "ostravel/gui/chrome/chrome.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/theme/theme_tables.h"
#include "ostravel/gui/widgets/toggle.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/settings_store.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/strings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;
using ostravel::window::MainWindow;

namespace {

// A settings store that counts its writes.
class CountingSettings : public window::RunOnlySettings
{
public:
    // Counts every call, even one that stores the value already there. A call that names
    // RunOnlySettings::setValue directly goes past the counter.
    void setValue(const QString& key, const QVariant& value) override
    {
        ++writes;
        RunOnlySettings::setValue(key, value);
    }
    int writes = 0;
};

// Finds the notice by its text, at any depth in the window, and returns null when no label has
// that text.
QLabel* empty_notice(const MainWindow& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == QString::fromUtf8(strings::NO_BOARDS))
            return label;
    }
    return nullptr;
}

// A style whose layouts leave the vertical spacing negative.
class NoSpacingStyle : public QProxyStyle
{
public:
    // By Qt's convention -1 means that the spacing depends on the controls involved. A box layout
    // without a spacing of its own then reports a negative number too. All other metrics come from
    // the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_LayoutVerticalSpacing)
            return -1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Reads the table of the "mqt" theme, whichever theme is active. The name must be in the table,
// because the result is dereferenced unchecked.
QColor token(const char* name)
{
    return QColor(*theme::lookup(theme::MQT_TOKENS(), QString::fromUtf8(name)));
}

void save_screenshot(const QImage& image, const QString& name)
{
    image.save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath())).filePath(name));
}

}  // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }
    // Runs before every test and every data row. The theme belongs to the whole process and some
    // tests change it, so without this the next one would start under the theme left behind.
    void init() { theme::apply(QStringLiteral("mqt")); }

    void menus_in_their_order()
    {
        WindowRig<> rig;
        // Deletes at once whatever was handed to deleteLater(), which would otherwise wait for an
        // event loop, so the searches below do not find objects on their way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The order of the menus and of their entries is compared as well as the texts. The "&"
        // marks the access key and is part of the title.
        const std::vector<std::pair<QString, QStringList>> expected{
            {"&File", {"Save AT session…"}},
            {"&Options", {"Light theme", "AT traffic", "Update a board in DFU mode…"}},
            {"&Help",
             {"ZB310 Config Tool User Guide", "Ostravel AT Command Specification", "Third-party notices",
              "About ZB310 Config Tool"}}};
        QCOMPARE(rig.window->menu_texts(), expected);
        // The bar lives on inside the chrome box, under the title bar.
        auto* bar = rig.window->chrome_box()->findChild<QMenuBar*>();
        QVERIFY(bar);
        QCOMPARE(rig.window->menuWidget(), rig.window->chrome_box());
        // On macOS Qt moves an action into the application menu by its role; setting the role
        // saves it from guessing by the text.
        QCOMPARE(rig.window->about_action()->menuRole(), QAction::AboutRole);
        // The search covers the whole window, so actions outside the menus may not have a shortcut
        // either.
        for (QAction* action : rig.window->findChildren<QAction*>())
            QVERIFY(action->shortcut().isEmpty());
        QVERIFY(!rig.window->light_action()->isChecked());
        QVERIFY(!rig.window->monitor_action()->isChecked());
    }

    void built_without_arguments()
    {
        PortListFile list;  // no port: the window's own supervisor lists nothing
        // Declared after the port list and so destroyed before it, which keeps the list in place
        // for as long as the window's supervisor may read it.
        MainWindow window;
        QVERIFY(window.is_running());
        QCOMPARE(window.fault_line_text(), QString());
        QCOMPARE(window.summary_text(), QStringLiteral("0 boards · 0 connected"));
        QVERIFY(window.empty_notice_visible());
        QVERIFY(!window.advanced_shown());
        // The window is not shown here, so isVisible() would be false for every child. isHidden()
        // tells whether this widget itself is hidden.
        QVERIFY(window.traffic_strip()->isHidden());
        QVERIFY(window.traffic_monitor()->isHidden());
        QCOMPARE(window.windowTitle(), QStringLiteral("Ostravel ZB310 AT Configuration Tool"));
        // The check that follows has no wait before it, so closing must have stopped the window by
        // the time close() returns.
        window.close();
        QVERIFY(!window.is_running());
    }

    void the_advanced_setting_is_read_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");
        // An invalid QVariant stands for a setting that was never stored; the test then leaves the
        // store empty.
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // Blanks around the text and its case do not matter, so " Yes " counts as "yes". Of the
        // texts in this table "yes", "true" and "1" turn the switch on, while "on" does not.
        QTest::newRow("yes, blanks and capitals") << QVariant(" Yes ") << true;
        QTest::newRow("TRUE") << QVariant("TRUE") << true;
        QTest::newRow("1") << QVariant("1") << true;
        QTest::newRow("on") << QVariant("on") << false;
        QTest::newRow("no") << QVariant("no") << false;
        QTest::newRow("empty text") << QVariant("") << false;
    }
    void the_advanced_setting_is_read()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        auto settings = std::make_shared<CountingSettings>();
        // Goes past the counting override, so that `writes` holds only what the window itself
        // stores.
        if (stored.isValid())
            settings->RunOnlySettings::setValue(QString::fromUtf8(window::ADVANCED_KEY), stored);
        window::MainWindowOptions options;
        options.settings = settings;
        WindowRig<> rig(0, options);
        QCOMPARE(rig.window->advanced_shown(), shown);
        QCOMPARE(rig.window->advanced_toggle()->isChecked(), shown);
        QCOMPARE(rig.window->advanced_toggle()->accessibleName(), QStringLiteral("Advanced settings"));
        // Reading must not write back, not even to store " Yes " in a tidier form.
        QCOMPARE(settings->writes, 0);
    }

    // Setting the switch to its own state stores and redraws nothing; the other state is
    // stored once and redrawn, as a click would.
    void set_advanced_stores_changes_only()
    {
        auto settings = std::make_shared<CountingSettings>();
        window::MainWindowOptions options;
        options.settings = settings;
        WindowRig<> rig(0, options);
        QLabel* notice = empty_notice(*rig.window);
        QVERIFY(notice);
        notice->setStyleSheet(QString());  // every redraw colours it again
        // The store is empty, so the switch starts off and this call asks for the state it already
        // has.
        rig.window->set_advanced(false);
        QCOMPARE(settings->writes, 0);
        QCOMPARE(notice->styleSheet(), QString());
        rig.window->set_advanced(true);
        QCOMPARE(settings->writes, 1);
        QCOMPARE(settings->value(QString::fromUtf8(window::ADVANCED_KEY)), QVariant(true));
        // The style sheet emptied above is filled again, which shows that the change caused a
        // redraw.
        QVERIFY(!notice->styleSheet().isEmpty());
        QVERIFY(rig.window->advanced_shown());
    }

    // The first showing gives the strip its height, the boards area the rest; later showings
    // keep the user's sizes. Under a theme whose sheet borders the handle, the handle is larger
    // than its width.
    void the_traffic_strip_gets_its_first_height_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("page");
        // Of the 700 pixels the splitter is given, the strip takes 200 and the handle 6, leaving
        // 494. Under "mqt" the border makes the handle 7, leaving 493.
        QTest::newRow("native") << "native" << 494;
        QTest::newRow("mqt") << "mqt" << 493;
    }
    void the_traffic_strip_gets_its_first_height()
    {
        QFETCH(QString, key);
        QFETCH(int, page);
        theme::apply(key);
        WindowRig<> rig;
        MainWindow& window = *rig.window;
        // A fixed handle width keeps the expected numbers independent of the platform's style.
        window.splitter()->setHandleWidth(6);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Adds to the window what the splitter lacks to reach 700: with a window of 800 and a
        // splitter of 650, the new height is 850. The layout may follow later, hence the polling
        // below.
        window.resize(900, window.height() + 700 - window.splitter()->height());
        QTRY_COMPARE(window.splitter()->height(), 700);
        window.monitor_action()->setChecked(true);
        QVERIFY(!window.traffic_strip()->isHidden());
        QCOMPARE(window.splitter()->sizes(), (QList<int>{page, 200}));
        // The term (494 - page) is the handle's extra border, 0 or 1, so the strip is asked to
        // take 294 under "native" and 293 under "mqt".
        window.splitter()->setSizes({400, 700 - 400 - (494 - page) - 6});
        // Reads back what the splitter made of the request, since it may adjust sizes to fit its
        // children's limits.
        const QList<int> dragged = window.splitter()->sizes();
        window.monitor_action()->setChecked(false);
        QVERIFY(window.traffic_strip()->isHidden());
        QVERIFY(window.traffic_monitor()->isHidden());
        window.monitor_action()->setChecked(true);
        QTRY_COMPARE(window.splitter()->sizes(), dragged);
        // Growing the window grows the strip; the boards area keeps its height.
        window.resize(900, window.height() + 50);
        // From 400 and 294, for example, the 50 extra pixels give 400 and 344.
        QTRY_COMPARE(window.splitter()->sizes(), (QList<int>{dragged[0], dragged[1] + 50}));
    }

    // The monitor takes in traffic only while shown; showing it brings in what came meanwhile.
    void the_hidden_monitor_is_left_alone()
    {
        WindowRig<> rig(1);
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        // The board has connected by now, yet none of that traffic has reached the hidden monitor.
        QCOMPARE(rig.window->traffic_monitor()->text(), QString());
        rig.window->monitor_action()->setChecked(true);
        // The text is checked right after the switch, so showing the monitor must bring in the
        // earlier traffic at once.
        QVERIFY(rig.window->traffic_monitor()->text().contains(QLatin1String("AT+CGMR")));
        rig.window->monitor_action()->setChecked(false);
        // Emptied while hidden, so that any text found at the end must have come in afterwards.
        rig.window->traffic_monitor()->clear();
        rig.window->_on_refresh(rig.key(0));
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        QCOMPARE(rig.window->traffic_monitor()->text(), QString());
    }

    void the_chrome_follows_the_theme_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("frameless");
        QTest::newRow("mqt") << "mqt" << true;
        QTest::newRow("mqt-light") << "mqt-light" << true;
        QTest::newRow("native") << "native" << false;
    }
    void the_chrome_follows_the_theme()
    {
        QFETCH(QString, key);
        QFETCH(bool, frameless);
        WindowRig<> rig;
        MainWindow& window = *rig.window;
        // init() applied "mqt", so every row starts without a frame, and the "native" row has to
        // bring the frame back.
        QVERIFY(window.frameless());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window._on_theme(key);
        QCOMPARE(window.frameless(), frameless);
        QCOMPARE(bool(window.windowFlags() & Qt::FramelessWindowHint), frameless);
        QCOMPARE(window.title_bar()->isHidden(), !frameless);
        // Without a system frame the window has to offer resizing at its edges itself; with one,
        // that must be off.
        QCOMPARE(window.findChild<EdgeResizer*>()->active(), frameless);
        // Qt hides a shown window when its flags change, so the window must show itself again
        // after the switch.
        QVERIFY(window.isVisible());
    }

    void the_light_theme_entry_switches_themes()
    {
        WindowRig<> rig;
        rig.window->light_action()->setChecked(true);
        QCOMPARE(theme::active().key, QStringLiteral("mqt-light"));
        rig.window->light_action()->setChecked(false);
        QCOMPARE(theme::active().key, QStringLiteral("mqt"));
        // Both themes the entry switches between are frameless, so the frame must not have come
        // back on the way.
        QVERIFY(rig.window->frameless());
    }

    void vertical_spacing_data()
    {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("negative_style");
        QTest::addColumn<int>("expected");
        QTest::newRow("explicit 6") << 6 << false << 6;
        QTest::newRow("explicit 0") << 0 << false << 0;
        // A spacing of -1 leaves the choice to the style, which here answers -1 as well. The
        // result must then be 0, because a negative spacing would make a computed height too
        // small.
        QTest::newRow("left to a style without spacing") << -1 << true << 0;
    }
    void vertical_spacing()
    {
        QFETCH(int, spacing);
        QFETCH(bool, negative_style);
        QFETCH(int, expected);
        WindowRig<> rig;
        NoSpacingStyle style;
        // The style is set on the window and on the layout's host, so a negative spacing results
        // whichever of the two is asked.
        if (negative_style)
            rig.window->setStyle(&style);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setSpacing(spacing);
        if (negative_style)
            host.setStyle(&style);
        QCOMPARE(rig.window->_vertical_spacing(layout), expected);
        // A widget does not own the style set on it, and `style`, declared after the rig, is
        // destroyed first. Taking it off here keeps the window from pointing to a style that is
        // gone. `host` needs no such step, as it is destroyed before the style.
        rig.window->setStyle(nullptr);
    }

    // The first size is the computed one, within the screen's available area.
    void the_first_size_fits_the_screen()
    {
        WindowRig<> rig;
        const QSize size = rig.window->_default_size();
        // The size is computed anew here, so it must come out the same after construction as it
        // did during it.
        QCOMPARE(rig.window->size(), size);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(size.width() <= available.width() && size.height() <= available.height());
        // Some width has to remain beside the sidebar for the boards area.
        QVERIFY(size.width() > window::SIDEBAR_WIDTH);
    }

    // The empty window as the user first sees it.
    void screenshot_of_the_empty_window()
    {
        WindowRig<> rig;
        MainWindow& window = *rig.window;
        window.resize(1000, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage();
        save_screenshot(image, QStringLiteral("main-window-empty.png"));
        // The image is measured in device pixels and the window in logical ones: at a ratio of 2,
        // 1000 by 640 gives 2000 by 1280.
        QCOMPARE(image.size(), window.size() * image.devicePixelRatio());
        QVERIFY(!window.title_bar()->isHidden());
        QVERIFY(window.empty_notice_visible());
        QCOMPARE(window.sidebar()->heading(), QStringLiteral("BOARDS"));
        // Near the bottom left corner of the sidebar, where with no boards there is only
        // background. The point is translated because the image covers the whole window.
        const QPoint in_sidebar = window.sidebar()->mapTo(&window, QPoint(4, window.sidebar()->height() - 4));
        QCOMPARE(image.pixelColor(in_sidebar), token("sidebar"));
        QLabel* notice = empty_notice(window);
        // The whole style sheet is compared, so the notice may carry the theme's hint colour and
        // nothing else.
        QCOMPARE(notice->styleSheet(), "color: " + theme::colour("hint") + ";");
        QCOMPARE(window.status_bar()->message_text(), QString());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
