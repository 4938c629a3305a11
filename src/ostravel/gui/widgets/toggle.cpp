/*
 * Paints a checkable button as a sliding switch: a rounded track, a ring while focused, and a knob
 * at one end. The button base class keeps the checked state and handles clicks and keys, so the
 * code here only sets it up and draws it. State and theme colours are read at each paint, and
 * nothing is cached.
 */
#include "ostravel/gui/widgets/toggle.h"

#include "ostravel/gui/theme/theme.h"

#include <QPainter>

using namespace ostravel::toggle;

namespace {

// The knob is the same light grey under every theme.
const char* const KNOB_COLOUR = "#f4f4f4";
// A disabled switch shows its track faded to this alpha (of 255).
constexpr int DISABLED_ALPHA = 110;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    // Without this the base class ignores attempts to check the button, and the switch would stay
    // off.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    return {TRACK_WIDTH, TRACK_HEIGHT};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return sizeHint();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    namespace theme = ostravel::theme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the track vertically: a widget 10 pixels taller than the track starts it at 5.
    const double top = (height() - TRACK_HEIGHT) / 2.0;
    const QRectF track(0, top, TRACK_WIDTH, TRACK_HEIGHT);
    const bool on = isChecked();
    QColor fill(theme::colour(on ? QStringLiteral("joined") : QStringLiteral("muted")));
    if (!isEnabled())
        fill.setAlpha(DISABLED_ALPHA);

    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const double radius = TRACK_HEIGHT / 2.0;
    painter.drawRoundedRect(track, radius, radius);

    if (hasFocus()) {
        // Concentric with the track's ends, 2 px outside it.
        painter.setPen(QPen(QColor(theme::colour(QStringLiteral("hint"))), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
        // Otherwise the knob would be outlined in the ring's colour.
        painter.setPen(Qt::NoPen);
    }

    // For a QRectF, right() is exactly left plus width, so both ends leave the same margin with no
    // one-pixel correction.
    const double knob_left = on ? track.right() - KNOB_MARGIN - KNOB : track.left() + KNOB_MARGIN;
    painter.setBrush(QColor(KNOB_COLOUR));
    painter.drawEllipse(QRectF(knob_left, top + KNOB_MARGIN, KNOB, KNOB));
    painter.end();
}
