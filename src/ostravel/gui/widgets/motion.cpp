/*
 * Runs short opacity animations on widgets and lets endless ones be paused. The fades and the
 * pulse work through a graphics effect installed on the widget, while the window easing drives the
 * window's own opacity property and needs no effect. One-shot animations clean up after
 * themselves; a pulse has no end, so whoever started it must pass it to stop_pulse.
 */
#include "ostravel/gui/widgets/motion.h"

#include "ostravel/gui/theme/theme.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimeLine>
#include <QWidget>

namespace ostravel::motion {

namespace {

bool animated()
{
    return theme::active().animated;
}

// A new opacity effect on `widget` (replacing, and so deleting, the one it held) with an
// animation of its opacity; both are children of the widget.
QPropertyAnimation* animate_opacity(QWidget* widget, int duration_ms)
{
    // A widget holds one effect at a time, so starting a fade during a pulse, or the reverse,
    // takes away the effect the earlier animation was driving.
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(duration_ms);
    return animation;
}

// Opacity from `start` to full, easing out; at the end the widget is drawn without any effect
// again, whatever effect it holds by then.
void rise(QWidget* widget, double start, int duration_ms)
{
    if (!animated())
        return;
    QPropertyAnimation* animation = animate_opacity(widget, duration_ms);
    animation->setStartValue(start);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

void fade_in(QWidget* widget, int duration_ms)
{
    rise(widget, 0.0, duration_ms);
}

void settle(QWidget* widget, int duration_ms)
{
    rise(widget, 0.45, duration_ms);
}

QPropertyAnimation* start_pulse(QWidget* widget)
{
    if (!animated())
        return nullptr;
    QPropertyAnimation* animation = animate_opacity(widget, 1200);
    // The first and last values are equal, so the loop restarts without a jump. Between the keys
    // the change is linear: 300 ms into a cycle the opacity is 0.675.
    animation->setKeyValueAt(0.0, 1.0);
    animation->setKeyValueAt(0.5, 0.35);
    animation->setKeyValueAt(1.0, 1.0);
    animation->setLoopCount(-1);
    // Started without DeleteWhenStopped, so the returned pointer outlives a stop; the animation
    // remains a child of the widget and dies with it.
    animation->start();
    return animation;
}

void stop_pulse(QWidget* widget, QPropertyAnimation* animation)
{
    if (!animation)
        return;
    // Stopped first, because clearing the effect below deletes the object this animation is
    // writing to.
    animation->stop();
    animation->deleteLater();
    widget->setGraphicsEffect(nullptr);
}

void soften_switch(QWidget* window, int duration_ms)
{
    if (!animated())
        return;
    auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
    animation->setDuration(duration_ms);
    animation->setStartValue(0.75);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool in_view(const QWidget* widget)
{
    return widget->isVisible() || widget->isWindow();
}

// Checking the state makes repeated calls harmless: a second call with the same flag finds nothing
// to change, and a stopped animation is never started from here.
void hold(QAbstractAnimation* animation, bool shown)
{
    if (!animation)
        return;
    if (!shown && animation->state() == QAbstractAnimation::Running)
        animation->pause();
    else if (shown && animation->state() == QAbstractAnimation::Paused)
        animation->resume();
}

void hold(QTimeLine* timeline, bool shown)
{
    if (!timeline)
        return;
    if (!shown && timeline->state() == QTimeLine::Running)
        timeline->setPaused(true);
    else if (shown && timeline->state() == QTimeLine::Paused)
        timeline->setPaused(false);
}

}  // namespace ostravel::motion
