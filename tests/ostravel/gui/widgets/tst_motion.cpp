/*
 * Checks the animations of the motion functions and what they leave behind on a widget. Each test
 * starts under the animated theme "mqt" and ends under "native". The usual path is to call a
 * function, find the QPropertyAnimation it left as a child of the widget, set its time by hand,
 * and read the opacity from the graphics effect or the window. Finished and stopped animations
 * must clear their effect at once, while their own deletion may wait for the event loop.
 */
#include "ostravel/gui/widgets/motion.h"
#include "ostravel/gui/theme/theme.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace motion = ostravel::motion;
namespace theme = ostravel::theme;

using Call = std::function<void(QWidget*)>;
// Lets a callable be stored in a test column. The rows wrap their lambdas in Call because the
// streamed type has to match the column's.
Q_DECLARE_METATYPE(Call)

namespace {

// Gives -1.0 when there is no opacity effect, a value that no real opacity can have.
double opacity_of(QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : -1.0;
}

// Every animation is driven by its own clock here: setCurrentTime, never the wall clock.
QPointer<QPropertyAnimation> animation_of(QObject* owner)
{
    // The search goes through the children, so it relies on the animation having the widget as an
    // ancestor. The QPointer turns null when the animation is deleted, which the tests wait for.
    return owner->findChild<QPropertyAnimation*>();
}

}  // namespace

class TestMotion : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every row, so a test that switches the theme does not affect the next one.
    void init() { theme::apply(QStringLiteral("mqt")); }
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void rise_ends_at_full_opacity_without_an_effect_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("duration");
        QTest::addColumn<double>("start");
        QTest::newRow("fade in") << Call([](QWidget* w) { motion::fade_in(w); }) << 240 << 0.0;
        QTest::newRow("fade in, 100 ms") << Call([](QWidget* w) { motion::fade_in(w, 100); }) << 100
                                         << 0.0;
        // Settle starts at 0.45 and not at 0, so at half time it stands at 0.45 + 0.55 * 0.875 =
        // 0.93125.
        QTest::newRow("settle") << Call([](QWidget* w) { motion::settle(w); }) << 320 << 0.45;
    }
    void rise_ends_at_full_opacity_without_an_effect()
    {
        QFETCH(Call, call);
        QFETCH(int, duration);
        QFETCH(double, start);
        QWidget widget;
        call(&widget);
        auto* effect = widget.graphicsEffect();
        QVERIFY(effect);
        QCOMPARE(effect->parent(), &widget);
        const QPointer<QPropertyAnimation> animation = animation_of(&widget);
        QVERIFY(animation);
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(animation->duration(), duration);
        QCOMPARE(opacity_of(&widget), start);  // drawn at the start value from the call on
        animation->setCurrentTime(duration / 2);
        // Cubic ease-out: seven eighths of the way at half time.
        QCOMPARE(opacity_of(&widget), start + (1.0 - start) * 0.875);

        QSignalSpy finished(animation.data(), &QAbstractAnimation::finished);
        // Reaching the full duration finishes the animation inside this call, so the signal and
        // the removal of the effect can be checked right away.
        animation->setCurrentTime(duration);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!widget.graphicsEffect());
        // Needs a running event loop, which QTRY_VERIFY provides while it waits for the pointer to
        // become null.
        QTRY_VERIFY(!animation);
    }

    void pulse_breathes_without_end_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<double>("opacity");
        QTest::newRow("start") << 0 << 1.0;
        // A cycle lasts 1200 ms, falling from 1.0 to 0.35 and rising again. A quarter of the way
        // through, the opacity is midway: (1.0 + 0.35) / 2 = 0.675.
        QTest::newRow("falling") << 300 << 0.675;
        QTest::newRow("half way") << 600 << 0.35;
        QTest::newRow("rising") << 900 << 0.675;
        QTest::newRow("full cycle") << 1200 << 1.0;
        // 1800 is one full cycle and 600 ms, the low point again.
        QTest::newRow("second cycle") << 1800 << 0.35;
        QTest::newRow("tenth cycle") << 12000 << 1.0;
    }
    void pulse_breathes_without_end()
    {
        QFETCH(int, time);
        QFETCH(double, opacity);
        QWidget dot;
        QPropertyAnimation* pulse = motion::start_pulse(&dot);
        QVERIFY(pulse);
        QCOMPARE(pulse->parent(), &dot);
        // -1 means endless in Qt, so the pulse runs until someone stops it.
        QCOMPARE(pulse->loopCount(), -1);
        pulse->setCurrentTime(time);
        QCOMPARE(pulse->state(), QAbstractAnimation::Running);
        QVERIFY(qFuzzyCompare(opacity_of(&dot), opacity));
    }

    void stop_pulse_clears_the_effect_under_any_theme_data()
    {
        QTest::addColumn<QString>("theme_at_stop");
        QTest::newRow("same theme") << "mqt";
        QTest::newRow("after a switch to one without animation") << "native";
    }
    void stop_pulse_clears_the_effect_under_any_theme()
    {
        QFETCH(QString, theme_at_stop);
        QWidget dot;
        const QPointer<QPropertyAnimation> pulse = motion::start_pulse(&dot);
        pulse->setCurrentTime(600);
        // The pulse began under an animated theme. Stopping must not depend on the present theme,
        // or the dot would stay dimmed at 0.35 after the switch.
        theme::apply(theme_at_stop);
        motion::stop_pulse(&dot, pulse);
        QVERIFY(!dot.graphicsEffect());
        // Reads the animation after the stop, so it must not be deleted within stop_pulse itself;
        // the next line waits for that.
        QCOMPARE(pulse->state(), QAbstractAnimation::Stopped);
        QTRY_VERIFY(!pulse);
    }

    void stop_pulse_without_an_animation_touches_nothing()
    {
        QWidget dot;
        motion::fade_in(&dot);
        QGraphicsEffect* effect = dot.graphicsEffect();
        // With no pulse given, the effect on the widget belongs to something else, here a fade,
        // and has to stay.
        motion::stop_pulse(&dot, nullptr);
        QCOMPARE(dot.graphicsEffect(), effect);
    }

    void fade_replaces_a_pulse_and_clears_at_its_end()
    {
        QWidget dot;
        QPropertyAnimation* pulse = motion::start_pulse(&dot);
        const QPointer<QGraphicsEffect> pulse_effect = dot.graphicsEffect();
        motion::fade_in(&dot);
        QVERIFY(!pulse_effect);  // replaced, and so deleted
        QVERIFY(dot.graphicsEffect());
        QCOMPARE(opacity_of(&dot), 0.0);
        // Children are listed in the order they were added, so the fade comes after the pulse,
        // whose animation outlives its replaced effect.
        const QPointer<QPropertyAnimation> fade = dot.findChildren<QPropertyAnimation*>().last();
        QVERIFY(fade != pulse);
        fade->setCurrentTime(fade->duration());
        QVERIFY(!dot.graphicsEffect());
        // A caller may still hold the pulse after the fade has taken its place; stopping it then
        // has to work without its effect.
        motion::stop_pulse(&dot, pulse);
    }

    void soften_switch_eases_the_window_back()
    {
        QWidget window;
        motion::soften_switch(&window);
        const QPointer<QPropertyAnimation> animation = animation_of(&window);
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 180);
        // The switch goes through the opacity of the window itself, so no graphics effect is
        // involved.
        QVERIFY(!window.graphicsEffect());
        // The window stores its opacity in 255 steps.
        QVERIFY(qAbs(window.windowOpacity() - 0.75) < 0.005);
        animation->setCurrentTime(180);
        QCOMPARE(window.windowOpacity(), 1.0);
        QTRY_VERIFY(!animation);
    }

    void nothing_moves_under_a_theme_without_animation_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("fade in") << Call([](QWidget* w) { motion::fade_in(w); });
        QTest::newRow("settle") << Call([](QWidget* w) { motion::settle(w); });
        QTest::newRow("soften") << Call([](QWidget* w) { motion::soften_switch(w); });
        // A failing QVERIFY leaves only the lambda, but the failure is still recorded for the row.
        QTest::newRow("pulse") << Call([](QWidget* w) { QVERIFY(!motion::start_pulse(w)); });
    }
    void nothing_moves_under_a_theme_without_animation()
    {
        QFETCH(Call, call);
        theme::apply(QStringLiteral("native"));
        QWidget widget;
        call(&widget);
        // The calls work by different means, an effect or the window opacity, so all three traces
        // are checked for each.
        QVERIFY(!widget.graphicsEffect());
        QVERIFY(!animation_of(&widget));
        QCOMPARE(widget.windowOpacity(), 1.0);
    }
};

QTEST_MAIN(TestMotion)
#include "tst_motion.moc"
