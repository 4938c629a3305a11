// A hidden page is left out of a theme switch and takes the new theme afterwards, looking
// exactly as a page made after the switch: the same pixels, palettes, fonts and sizes, whichever
// road brings it on screen. The pages are made of the kinds of widgets a board's page holds, under
// the real themes.

#include "ostravel/gui/theme/restyle.h"
#include "ostravel/gui/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

using namespace ostravel;

namespace {

const QString DARK = QStringLiteral("mqt");
const QString LIGHT = QStringLiteral("mqt-light");

// Named widgets the sheet styles, a widget with a sheet of its own (unless `own_sheet` is
// false), the controls the sheet draws, and a scroll area with its bar.
QWidget* make_page(bool own_sheet = true)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Board ZB310"));
    title->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(title);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("deviceBox"));
    auto* inside = new QVBoxLayout(box);
    auto* caption = new QLabel(QStringLiteral("DEVICE"));
    caption->setObjectName(QStringLiteral("boxCaption"));
    inside->addWidget(caption);
    auto* state = new QLabel(QStringLiteral("Connected"));
    state->setObjectName(QStringLiteral("state"));
    if (own_sheet)
        theme::style(state, QStringLiteral("color: #c03535; font-weight: 600;"));
    inside->addWidget(state);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Any"), QStringLiteral("Left"), QStringLiteral("Right")});
    inside->addWidget(combo);
    inside->addWidget(new QLineEdit(QStringLiteral("Bench A")));
    auto* check = new QCheckBox(QStringLiteral("Encrypted"));
    check->setChecked(true);
    inside->addWidget(check);
    inside->addWidget(new QPushButton(QStringLiteral("Start")));
    layout->addWidget(box);
    auto* chip = new QWidget;
    chip->setObjectName(QStringLiteral("statusChip"));
    auto* chip_layout = new QVBoxLayout(chip);
    chip_layout->addWidget(new QLabel(QStringLiteral("Streaming")));
    layout->addWidget(chip);
    auto* scroll = new QScrollArea;
    auto* tall = new QLabel(QStringLiteral("line\n").repeated(30));
    scroll->setWidget(tall);
    scroll->setFixedHeight(60);
    layout->addWidget(scroll);
    return page;
}

// What a person would compare, widget by widget, in the tree's order; a combo box's list, a
// window of its own that Qt makes when it first needs it, is not on the page.
QStringList describe(QWidget* page, bool sizes = true)
{
    QStringList lines;
    QList<QWidget*> widgets{page};
    widgets += page->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->window() != page->window())
            continue;
        const QPalette& p = widget->palette();
        QString line = QStringLiteral("%1#%2 %3x%4 %5").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                           widget->objectName())
                           .arg(sizes ? widget->width() : 0)
                           .arg(sizes ? widget->height() : 0)
                           .arg(widget->font().toString());
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                               QPalette::Button, QPalette::ButtonText, QPalette::Highlight})
            line += QLatin1Char(' ') + p.color(QPalette::Active, role).name();
        line += widget->testAttribute(Qt::WA_WState_Polished) ? QStringLiteral(" polished") : QStringLiteral(" raw");
        lines << line;
    }
    return lines;
}

// A window whose stack holds the shown page and the page that will be hidden.
struct Host {
    QWidget window;
    QStackedWidget* stack = new QStackedWidget;
    QWidget* shown;
    QWidget* hidden;

    explicit Host(bool own_sheets = true)
        : shown(make_page(own_sheets))
        , hidden(make_page(own_sheets))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(stack);
        stack->addWidget(shown);
        stack->addWidget(hidden);
        window.resize(420, 420);
    }

    // Both pages on screen once under the theme in force, as a user who looked at each.
    bool show_both()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        stack->setCurrentWidget(hidden);
        QCoreApplication::processEvents();
        stack->setCurrentWidget(shown);
        QCoreApplication::processEvents();
        return true;
    }

    QImage picture(QWidget* page)
    {
        stack->setCurrentWidget(page);
        QCoreApplication::processEvents();
        return page->grab().toImage();
    }
};

enum class Road { Finished, ByTheStack, AfterIdle, SwitchedTwice, SheetMeanwhile, RenamedMeanwhile };

}  // namespace

Q_DECLARE_METATYPE(Road)

class TestRestyle : public QObject
{
    Q_OBJECT
private slots:
    void init() { theme::apply(DARK); }
    void cleanupTestCase() { theme::apply(QStringLiteral("native")); }

    void a_hidden_page_looks_as_one_made_after_the_switch_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("finished before it is shown") << Road::Finished;
        QTest::newRow("shown by the stack alone") << Road::ByTheStack;
        QTest::newRow("finished by the event loop") << Road::AfterIdle;
        QTest::newRow("switched back before it was finished") << Road::SwitchedTwice;
        QTest::newRow("its own sheet set while it waited") << Road::SheetMeanwhile;
        QTest::newRow("a rule stopped matching while it waited") << Road::RenamedMeanwhile;
    }
    void a_hidden_page_looks_as_one_made_after_the_switch()
    {
        QFETCH(Road, road);
        Host host;
        QVERIFY(host.show_both());
        theme::Restyle restyle;

        restyle.apply({host.hidden, host.shown}, LIGHT);
        // Only the hidden page waits: the switch itself left it alone.
        QCOMPARE(restyle.waiting(), 1);
        QVERIFY(!host.hidden->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(host.shown->testAttribute(Qt::WA_WState_Polished));
        for (QWidget* widget : host.hidden->findChildren<QWidget*>())
            QVERIFY(!widget->testAttribute(Qt::WA_SetStyle));

        const QString sheet = QStringLiteral("color: #1a7f37; font-weight: 400;");
        const QString plain = QStringLiteral("plainTitle");
        QString expected = LIGHT;
        switch (road) {
        case Road::Finished:
            restyle.finish(host.hidden);
            QCOMPARE(restyle.waiting(), 0);
            break;
        case Road::ByTheStack:
            // Finished as it is shown, before any event could be handled.
            host.stack->setCurrentWidget(host.hidden);
            QCOMPARE(restyle.waiting(), 0);
            break;
        case Road::AfterIdle:
            QTRY_COMPARE(restyle.waiting(), 0);
            break;
        case Road::SwitchedTwice:
            restyle.apply({host.hidden}, DARK);
            QCOMPARE(restyle.waiting(), 1);
            expected = DARK;
            break;
        case Road::SheetMeanwhile:
            theme::style(host.hidden->findChild<QLabel*>(QStringLiteral("state")), sheet);
            break;
        case Road::RenamedMeanwhile:
            host.hidden->findChild<QLabel*>(QStringLiteral("pageTitle"))->setObjectName(plain);
            break;
        }
        QCOMPARE(theme::active().key, expected);
        const QImage restyled = host.picture(host.hidden);
        QCOMPARE(restyle.waiting(), 0);
        const QStringList restyled_widgets = describe(host.hidden);

        QWidget* fresh = make_page();
        if (road == Road::SheetMeanwhile)
            theme::style(fresh->findChild<QLabel*>(QStringLiteral("state")), sheet);
        if (road == Road::RenamedMeanwhile)
            fresh->findChild<QLabel*>(QStringLiteral("pageTitle"))->setObjectName(plain);
        host.stack->addWidget(fresh);
        const QImage made_after = host.picture(fresh);
        QCOMPARE(restyled_widgets, describe(fresh));
        QVERIFY(restyled == made_after);
    }

    // Only a sheet's style can undo what a sheet did, so a switch to the platform's look, which
    // has none, gives waiting pages the sheet in force first and then leaves nothing waiting.
    // What the first sheet changed is still known then, also when no widget anywhere has a sheet
    // of its own to keep a sheet's style alive through the switches.
    void a_switch_to_no_sheet_leaves_nothing_waiting_data()
    {
        QTest::addColumn<bool>("own_sheets");
        QTest::newRow("a widget with a sheet of its own") << true;
        QTest::newRow("no widget with a sheet of its own") << false;
    }
    void a_switch_to_no_sheet_leaves_nothing_waiting()
    {
        QFETCH(bool, own_sheets);
        Host host(own_sheets);
        QVERIFY(host.show_both());
        theme::Restyle restyle;
        restyle.apply({host.hidden}, LIGHT);
        QCOMPARE(restyle.waiting(), 1);
        restyle.apply({host.hidden}, QStringLiteral("native"));
        QCOMPARE(restyle.waiting(), 0);
        QCOMPARE(theme::active().key, QStringLiteral("native"));
        // Each widget's colours and font as the page that was on screen has them.
        QCOMPARE(describe(host.hidden, false), describe(host.shown, false));
    }

    void shown_and_unpolished_pages_stay_in_the_switch()
    {
        Host host;
        QVERIFY(host.show_both());
        QWidget* never_shown = make_page();
        host.stack->addWidget(never_shown);
        theme::Restyle restyle;
        restyle.apply({host.shown, never_shown}, LIGHT);
        QCOMPARE(restyle.waiting(), 0);
    }

    void an_unknown_theme_changes_nothing()
    {
        Host host;
        QVERIFY(host.show_both());
        const QStringList before = describe(host.hidden);
        theme::Restyle restyle;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, restyle.apply({host.hidden}, QStringLiteral("sepia")));
        QCOMPARE(restyle.waiting(), 0);
        QCOMPARE(theme::active().key, DARK);
        QCOMPARE(describe(host.hidden), before);
    }
};

QTEST_MAIN(TestRestyle)
#include "tst_restyle.moc"
