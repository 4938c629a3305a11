/*
 * Applies a theme, shows a small window and reads single pixels from a grab of it, to check that
 * the style sheet really paints its colours. Scene builds the window after the theme is applied,
 * and its helpers turn widget positions into window pixels. The sheet picks widgets by class name,
 * flag property and state, so the scene holds one card and both kinds of flagged button, enabled
 * and disabled.
 */
#include "ostravel/gui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QtTest>

// Stands in for the board panel, which the sheet styles by its class name: the sheet's card
// rules must reach any widget of that class.
class BoardPanel : public QFrame
{
    Q_OBJECT
public:
    // Q_OBJECT gives the class its own name in the meta-object, which a type selector in the sheet
    // matches. Without it the widget would count as a plain QFrame.
    explicit BoardPanel(QWidget* parent = nullptr) : QFrame(parent)
    {
        setAttribute(Qt::WA_StyledBackground);
        setFixedSize(120, 90);
    }
};

namespace {

// The button has no text, so its centre pixel shows background and not a letter. The flag is set
// before the button is first polished, so it needs no re-polish.
QPushButton* flagged_button(const char* flag, bool enabled, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty(flag, true);
    button->setEnabled(enabled);
    button->setFixedSize(90, 32);
    return button;
}

// Sets a flag property on a shown widget the way its owners must: followed by a re-polish.
void set_flag(QWidget* widget, const char* flag, bool value)
{
    widget->setProperty(flag, value);
    // Rules that depend on a property are matched when a widget is polished, so the new value
    // alone would leave the old colours on screen.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace

class TestThemeScreenshot : public QObject
{
    Q_OBJECT

    struct Scene {
        // Owns everything else: the central widget becomes its child, and the card and buttons are
        // children of that. The plain pointers below therefore live as long as the scene.
        QMainWindow window;
        BoardPanel* card = nullptr;
        QPushButton* danger = nullptr;
        QPushButton* accent = nullptr;
        QPushButton* danger_off = nullptr;
        QPushButton* accent_off = nullptr;
        QWidget* central = nullptr;

        Scene()
        {
            central = new QWidget;
            auto* row = new QHBoxLayout(central);
            // The margin keeps the point (10, 10), which background() reads, clear of the card and
            // the buttons.
            row->setContentsMargins(40, 40, 40, 40);
            row->setSpacing(20);
            card = new BoardPanel(central);
            danger = flagged_button("danger", true, central);
            accent = flagged_button("accent", true, central);
            danger_off = flagged_button("danger", false, central);
            accent_off = flagged_button("accent", false, central);
            row->addWidget(card);
            for (QWidget* button : {danger, accent, danger_off, accent_off})
                row->addWidget(button);
            window.setCentralWidget(central);
            // The row needs 120 + 4 * 90 for the widgets, 4 * 20 between them and 2 * 40 at the
            // edges, 640 in all, so it fits the width without clipping.
            window.resize(760, 200);
        }

        QColor colour_at(QWidget* widget)
        {
            const QImage shot = window.grab().toImage();
            return shot.pixelColor(widget->mapTo(&window, widget->rect().center()));
        }
        QColor background()
        {
            const QImage shot = window.grab().toImage();
            return shot.pixelColor(central->mapTo(&window, QPoint(10, 10)));
        }
    };

private slots:
    // failOnWarning lasts for one test function, so it is set again before each. The pattern takes
    // "stylesheet" and "style sheet" in any case.
    void init()
    {
        // A sheet Qt cannot parse would only warn; here it fails the test.
        QTest::failOnWarning(QRegularExpression("style ?sheet", QRegularExpression::CaseInsensitiveOption));
    }
    // The theme belongs to the whole application, and cleanup also runs after a failed check has
    // left a test early.
    void cleanup() { ostravel::theme::apply("native"); }

    void theme_paints_its_colours_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("offline");
        QTest::addColumn<QString>("disabled");
        QTest::newRow("dark") << "mqt" << "#262626" << "#2f2f2f" << "#2a2a2a" << "#303030";
        QTest::newRow("light") << "mqt-light" << "#f4f5f7" << "#ffffff" << "#eef0f2" << "#f2f3f5";
    }
    void theme_paints_its_colours()
    {
        QFETCH(QString, key);
        QFETCH(QString, window);
        QFETCH(QString, card);
        QFETCH(QString, offline);
        QFETCH(QString, disabled);
        ostravel::theme::apply(key);
        Scene scene;
        scene.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));

        QCOMPARE(scene.background(), QColor(window));
        QCOMPARE(scene.colour_at(scene.card), QColor(card));
        QCOMPARE(scene.colour_at(scene.danger), QColor("#d64545"));
        QCOMPARE(scene.colour_at(scene.accent), QColor("#2582fc"));
        // Disabled wins over the flag: both buttons must show the same disabled colour, not red or
        // blue.
        QCOMPARE(scene.colour_at(scene.danger_off), QColor(disabled));
        QCOMPARE(scene.colour_at(scene.accent_off), QColor(disabled));

        set_flag(scene.card, "offline", true);
        QCOMPARE(scene.colour_at(scene.card), QColor(offline));
    }

    void pressed_buttons_follow_rule_order()
    {
        ostravel::theme::apply("mqt");
        Scene scene;
        scene.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        // No pressed rule of its own: a pressed danger button takes the plain pressed
        // background, which comes later in the sheet; a pressed accent button keeps its own.
        scene.danger->setDown(true);
        // setDown holds the button pressed without a mouse event, so it stays that way through the
        // grabs.
        scene.accent->setDown(true);
        QCOMPARE(scene.colour_at(scene.danger), QColor("#2c2c2c"));
        QCOMPARE(scene.colour_at(scene.accent), QColor("#2582fc"));
    }

    void native_theme_paints_no_sheet_colours()
    {
        // The dark theme goes on first so that there is a sheet for native to take off again.
        ostravel::theme::apply("mqt");
        ostravel::theme::apply("native");
        Scene scene;
        scene.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        // Native colours depend on the platform, so the test can only rule out those of the dark
        // sheet.
        QVERIFY(scene.colour_at(scene.danger) != QColor("#d64545"));
        QVERIFY(scene.background() != QColor("#262626"));
    }
};

QTEST_MAIN(TestThemeScreenshot)
#include "tst_theme_screenshot.moc"
