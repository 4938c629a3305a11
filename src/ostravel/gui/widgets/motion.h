#pragma once
// The window's small opacity animations: a panel fading in, a panel settling back to full
// opacity after its state changed, an indicator breathing while a board is busy, and the whole
// window easing back after a theme switch. Each runs only while the active theme is animated
// (read when the call is made); otherwise the call changes nothing. Every animation is a child
// of the widget or window it animates, and all but the pulse delete themselves, with their
// opacity effect, when they end. An endless animation is held while its widget is off screen
// (`in_view`, `hold`), so that a hidden page wakes nothing. GUI thread only; driven by the
// toolkit's animation timer.

class QAbstractAnimation;
class QPropertyAnimation;
class QTimeLine;
class QWidget;

namespace ostravel::motion {

// Fades `widget` in from transparent.
void fade_in(QWidget* widget, int duration_ms = 240);

// Brings `widget` back from 45 % to full opacity.
void settle(QWidget* widget, int duration_ms = 320);

// Starts an endless 1200 ms breathing of `widget` (full, 35 % half way, full) and returns its
// animation, which the caller keeps and hands to `stop_pulse`; null when the theme is not
// animated.
QPropertyAnimation* start_pulse(QWidget* widget);

// Ends a pulse under any theme and draws `widget` at full opacity again; a null `animation`
// leaves everything as it is.
void stop_pulse(QWidget* widget, QPropertyAnimation* animation);

// Eases the top-level `window` from 75 % back to full opacity.
void soften_switch(QWidget* window, int duration_ms = 180);

// Whether an endless animation of `widget` may run: while the widget is visible, or while it is
// a window of its own (not placed in any window, so nothing else hides it). A widget inside a
// window that keeps it hidden (a page of a stack that is not current, anything in a window not
// shown) is not in view.
bool in_view(const QWidget* widget);

// Pauses a running `animation` when `shown` is false and resumes a paused one when it is true,
// so that it goes on from where it stood; null or stopped, it is left alone. The same for a
// timeline (a slow endless motion that ticks on a timer of its own).
void hold(QAbstractAnimation* animation, bool shown);
void hold(QTimeLine* timeline, bool shown);

}  // namespace ostravel::motion
