// The panel's endless animations (the indicator's pulse, the role badge's wave) run only while
// the panel is on screen: a page of a shown stack that is not current runs none, and gets what
// its board needs when it is shown. The wave repaints the badge once a frame, not once an
// animation tick.

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/status/vocabulary.h"
#include "support/counted_badge.h"
#include "support/painted_badge.h"
#include "support/panel_board.h"
#include "support/running_motion.h"
#include "support/status_fixtures.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QStackedWidget>
#include <QTimeLine>
#include <QVBoxLayout>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;

Q_DECLARE_METATYPE(BoardState)

namespace {

// A board in `state` whose Source is on the air, so that a connected one has a live badge.
Board on_air(BoardState state)
{
    Board board;
    board.record->state = state;
    board.status->broadcast = test::value("STREAMING");
    board.status->broadcast_number = STREAMING_NUMBER;
    return board;
}

// A shown window holding a stack of two pages: a blank one, current, and the panel.
struct Stacked {
    QWidget window;
    QStackedWidget* stack = new QStackedWidget;
    QWidget* blank = new QWidget;
    BoardPanel* panel = new BoardPanel(QStringLiteral("SER1"));

    Stacked()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(stack);
        stack->addWidget(blank);
        stack->addWidget(panel);
        window.show();
    }
};

}  // namespace

class TestPanelMotion : public QObject
{
    Q_OBJECT
private slots:
    void init() { theme::apply(QStringLiteral("mqt")); }
    void cleanup() { theme::apply(QStringLiteral("native")); }

    // Pulse (identifying) and wave (a Source on the air) alike.
    void a_hidden_page_runs_nothing_until_shown_data()
    {
        QTest::addColumn<BoardState>("state");
        QTest::newRow("pulse") << BoardState::Identifying;
        QTest::newRow("wave") << BoardState::Connected;
    }
    void a_hidden_page_runs_nothing_until_shown()
    {
        QFETCH(BoardState, state);
        Stacked scene;
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        Board board = on_air(state);
        board.refresh(*scene.panel);
        board.refresh(*scene.panel);
        QVERIFY(!scene.panel->isVisible());
        QCOMPARE(test::running_motion(scene.panel), 0);

        scene.stack->setCurrentWidget(scene.panel);
        QCOMPARE(test::running_motion(scene.panel), 1);
        board.refresh(*scene.panel);  // a refresh on screen keeps the one animation
        QCOMPARE(test::running_motion(scene.panel), 1);

        scene.stack->setCurrentWidget(scene.blank);
        QCOMPARE(test::running_motion(scene.panel), 0);
        board.refresh(*scene.panel);
        QCOMPARE(test::running_motion(scene.panel), 0);

        // Shown again, it goes on from where it stood.
        scene.stack->setCurrentWidget(scene.panel);
        QCOMPARE(test::running_motion(scene.panel), 1);
        QCOMPARE(scene.panel->findChildren<QAbstractAnimation*>().size() +
                     scene.panel->findChildren<QTimeLine*>().size(),
                 1);
    }

    // A board that left the pulsing state while its panel was hidden gets no pulse when shown.
    void a_pulse_no_longer_needed_is_stopped_by_the_refresh_while_hidden()
    {
        Stacked scene;
        scene.stack->setCurrentWidget(scene.panel);
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        Board board;
        board.record->state = BoardState::Identifying;
        board.refresh(*scene.panel);
        QCOMPARE(test::running_motion(scene.panel), 1);
        scene.stack->setCurrentWidget(scene.blank);
        board.record->state = BoardState::Connected;
        board.refresh(*scene.panel);
        scene.stack->setCurrentWidget(scene.panel);
        QCOMPARE(test::running_motion(scene.panel), 0);
    }

    // Driven through a whole cycle at the animation timer's pace, the wave paints a picture per
    // frame at most, and the peak still passes each arc.
    void the_wave_paints_once_a_frame()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* badge = new ostravel::test::CountedBadge;
        layout->addWidget(badge);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        badge->show_role(QStringLiteral("source"), true, true);
        auto* wave = badge->findChild<QTimeLine*>();
        QVERIFY(wave);
        wave->setPaused(true);  // the test sets the time itself
        QCoreApplication::processEvents();
        int paints = 0;
        QList<int> peaks{0, 0, 0};
        for (int time = 0; time <= roleart::WAVE_MS; time += 16) {
            wave->setCurrentTime(time);
            const int before = badge->paints;
            QCoreApplication::processEvents();
            paints += badge->paints - before;
            // Read after the count: reading renders the badge, which paints it once more.
            const QList<int> alphas = test::painted_arc_alphas(*badge);
            for (int arc = 0; arc < 3; ++arc)
                peaks[arc] = std::max(peaks[arc], alphas[arc]);
        }
        QVERIFY2(paints >= roleart::WAVE_FRAMES / 2 && paints <= roleart::WAVE_FRAMES + 1,
                 qPrintable(QString::number(paints)));
        // Full brightness but for the rounding of reading it from the blend with the card.
        for (const int peak : peaks)
            QVERIFY2(peak >= 252, qPrintable(QString::number(peak)));
    }
};

QTEST_MAIN(TestPanelMotion)
#include "tst_panel_motion.moc"
