// Every control the custom themes draw can be seen: in the window as the user has it, with the
// traffic strip open, a check box's square and its tick, a scroll handle, the title-bar mark
// and a combo box's arrow stand out at least 3:1 from what lies behind them, and text at least
// 4.5:1 (the contrast ratio of relative luminances); a disabled check box looks disabled. The
// light theme is reached through the window's own switch, as a user reaches it.

#include "ostravel/gui/window/window_rig.h"

#include "support/contrast.h"

#include "ostravel/gui/chrome/chrome.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/gui/window/traffic_view.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>

using namespace ostravel;
using namespace ostravel::test;
using ostravel::window::MainWindow;

namespace {

constexpr double PART_FLOOR = 3.0;
constexpr double TEXT_FLOOR = 4.5;

// A window grab with the widgets' rectangles mapped into it.
struct Shot {
    QImage image;
    const QWidget* window = nullptr;

    QRect area(const QWidget* widget, const QRect& local) const
    {
        const QRect logical(widget->mapTo(window, local.topLeft()), local.size());
        const qreal scale = image.devicePixelRatio();
        return QRect(QPoint(qFloor(logical.left() * scale), qFloor(logical.top() * scale)),
                     QSize(qCeil(logical.width() * scale), qCeil(logical.height() * scale)))
            .intersected(image.rect());
    }
    QRect area(const QWidget* widget) const { return area(widget, widget->rect()); }
    QColor at(const QWidget* widget, const QPoint& local) const
    {
        return image.pixelColor(area(widget, QRect(local, QSize(1, 1))).topLeft());
    }
};

// The contrast against `behind` that the `pixels` strongest pixels of `area` all reach: a part
// counts as seen when enough of it stands out, not when one stray anti-aliased pixel does.
double reached(const QImage& image, const QRect& area, const QColor& behind, int pixels)
{
    std::vector<double> ratios;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ratios.push_back(contrast(image.pixelColor(x, y), behind));
    }
    if (ratios.size() < size_t(pixels))
        return 0.0;
    std::nth_element(ratios.begin(), ratios.begin() + (pixels - 1), ratios.end(), std::greater<>());
    return ratios[size_t(pixels - 1)];
}

// The colour most pixels of `area` have: the fill of a check box's square.
QColor commonest(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor::fromRgb(most->first);
}

// The pixel of `area` furthest from `behind`: the ink of a text.
QColor ink(const QImage& image, const QRect& area, const QColor& behind)
{
    QColor best = behind;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (contrast(c, behind) > contrast(best, behind))
                best = c;
        }
    }
    return best;
}

QRect indicator_of(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
}

// The check box's text: right of its square.
QRect label_of(QCheckBox* box)
{
    const QRect square = indicator_of(box);
    return QRect(QPoint(square.right() + 2, 0), QPoint(box->width() - 1, box->height() - 1));
}

QRect arrow_of(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.subControls = QStyle::SC_All;
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
}

struct Part {
    const char* name;
    QRect area;
    QColor behind;
    double floor;
    int pixels;
};

// Checks every part and names each that falls short, so that one run shows them all.
QStringList short_of_floor(const QImage& image, const std::vector<Part>& parts)
{
    QStringList faults;
    for (const Part& part : parts) {
        const double got = reached(image, part.area, part.behind, part.pixels);
        if (got < part.floor) {
            faults << QStringLiteral("%1: %2:1 against %3, below %4:1")
                          .arg(QString::fromLatin1(part.name))
                          .arg(got, 0, 'f', 2)
                          .arg(part.behind.name())
                          .arg(part.floor);
        }
    }
    return faults;
}

void save_screenshot(const QImage& image, const QString& name)
{
    image.save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath())).filePath(name));
}

}  // namespace

class TestThemeContrast : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void every_control_stands_out_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("mqt") << false;
        QTest::newRow("mqt-light") << true;
    }
    void every_control_stands_out()
    {
        QFETCH(bool, light);
        theme::apply(QStringLiteral("mqt"));
        WindowRig<> rig(1);
        MainWindow& window = *rig.window;
        const QString key = rig.key(0);
        window.resize(1100, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));

        // A board's message on the status bar, noted before any switch of theme.
        emit window.panel(key)->save_requested(key);
        auto* bar = window.status_bar();
        QVERIFY(rig.tick_until([&] {
            return rig.connected(0) && !bar->history().isEmpty() && bar->message_text() == bar->history().last();
        }));
        window.monitor_action()->setChecked(true);
        if (light)
            window.light_action()->setChecked(true);
        QCOMPARE(theme::active().key, light ? QStringLiteral("mqt-light") : QStringLiteral("mqt"));

        gui::TrafficMonitor* monitor = window.traffic_monitor();
        QCheckBox* polls = monitor->hide_polls_box();
        QCheckBox* bare = monitor->bare_box();
        QComboBox* boards = monitor->board_box();
        QScrollBar* scroll = monitor->view()->verticalScrollBar();
        QVERIFY(rig.tick_until([&] { return scroll->maximum() > 0 && boards->count() > 1; }));
        rig.window->refresh();
        QVERIFY(!bare->isEnabled());

        const QWidget* strip = window.traffic_strip();
        // Pending layouts first, so that the parts sit where the grab shows them.
        const auto grab = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            return Shot{window.grab().toImage(), &window};
        };
        Shot all = grab();
        const QString theme_name = light ? QStringLiteral("light") : QStringLiteral("dark");
        save_screenshot(all.image, QStringLiteral("theme-contrast-%1-all-boards.png").arg(theme_name));
        const QColor strip_bg = all.at(strip, QPoint(2, 2));

        // "Hide timestamps & board" is disabled while every board is shown, and must look it.
        QStringList faults;
        const QColor enabled_ink = ink(all.image, all.area(polls, label_of(polls)), strip_bg);
        const QColor disabled_ink = ink(all.image, all.area(bare, label_of(bare)), strip_bg);
        if (contrast(disabled_ink, strip_bg) > contrast(enabled_ink, strip_bg) / 1.3) {
            faults << QStringLiteral("disabled check box text %1 as strong as the enabled %2 on %3")
                          .arg(disabled_ink.name(), enabled_ink.name(), strip_bg.name());
        }

        boards->setCurrentIndex(1);
        bare->setChecked(true);
        QVERIFY(bare->isEnabled() && bare->isChecked() && !polls->isChecked());
        QVERIFY(rig.tick_until([&] { return scroll->maximum() > 0; }));
        Shot shot = grab();
        save_screenshot(shot.image, QStringLiteral("theme-contrast-%1.png").arg(theme_name));

        const QRect ticked = shot.area(bare, indicator_of(bare));
        const QRect unticked = shot.area(polls, indicator_of(polls));
        const QRect ticked_inside = ticked.adjusted(3, 3, -3, -3);
        const QRect unticked_inside = unticked.adjusted(3, 3, -3, -3);
        const QColor ticked_fill = commonest(shot.image, ticked_inside);

        TitleBar* title = window.title_bar();
        const auto* mark = title->findChild<QLabel*>(QStringLiteral("titleIcon"));
        const auto* title_text = title->findChild<QLabel*>(QStringLiteral("titleText"));
        const QColor title_bg = shot.at(title, QPoint(3, 3));
        const QColor field = shot.at(boards, QPoint(4, boards->height() / 2));
        auto* message = bar->findChildren<QLabel*>().value(0);
        QVERIFY(message && message->text() == bar->message_text());
        const QColor bar_bg = shot.at(bar, QPoint(1, bar->height() - 2));

        const std::vector<Part> parts = {
            {"unticked square", unticked, strip_bg, PART_FLOOR, 12},
            {"ticked square", ticked, strip_bg, PART_FLOOR, 12},
            {"tick", ticked_inside, ticked_fill, PART_FLOOR, 6},
            {"scroll handle", shot.area(scroll), strip_bg, PART_FLOOR, 20},
            {"title-bar mark", shot.area(mark), title_bg, PART_FLOOR, 6},
            {"combo arrow", shot.area(boards, arrow_of(boards)), field, PART_FLOOR, 4},
            {"check box text", shot.area(polls, label_of(polls)), strip_bg, TEXT_FLOOR, 5},
            {"title text", shot.area(title_text), title_bg, TEXT_FLOOR, 5},
            {"status message", shot.area(message), bar_bg, TEXT_FLOOR, 5},
        };
        faults << short_of_floor(shot.image, parts);

        // The field's right end, where the arrow sits, is as round as its left end: no frame
        // of the arrow's own cuts the field's border.
        const int right = boards->width() - 1;
        const int bottom = boards->height() - 1;
        for (const auto& [left_end, right_end] : {std::pair{QPoint(0, 0), QPoint(right, 0)},
                                                  std::pair{QPoint(0, bottom), QPoint(right, bottom)},
                                                  std::pair{QPoint(1, bottom - 1), QPoint(right - 1, bottom - 1)}}) {
            const QColor l = shot.at(boards, left_end);
            const QColor r = shot.at(boards, right_end);
            if (contrast(l, r) > 1.1) {
                faults << QStringLiteral("combo corner at (%1, %2) is %3, its left twin %4")
                              .arg(right_end.x()).arg(right_end.y()).arg(r.name(), l.name());
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

        // An unticked square shows no tick.
        QVERIFY(reached(shot.image, unticked_inside, commonest(shot.image, unticked_inside), 6) < 1.5);
    }
};

QTEST_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"
