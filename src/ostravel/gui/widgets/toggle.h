#pragma once
// `ToggleSwitch`: a small painted on/off switch, a rounded track with a round knob at its left
// end when off and at its right end when on. The state, clicks, keys and the `toggled` signal
// are the checkable button's own; the switch only paints, in the active theme's colours read
// at every paint ("joined" on, "muted" off, "hint" for the focus ring). No animation: the knob
// moves in one step.

#include <QAbstractButton>

namespace ostravel::toggle {

// Lengths in pixels.
inline constexpr int TRACK_WIDTH = 40;
inline constexpr int TRACK_HEIGHT = 20;
inline constexpr int KNOB = 14;
inline constexpr double KNOB_MARGIN = (TRACK_HEIGHT - KNOB) / 2.0;  // knob to track edge

}  // namespace ostravel::toggle

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    // The track's size; the minimum follows whatever `sizeHint` gives.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The track hugs the left edge, centred vertically; room beyond it stays unpainted.
    void paintEvent(QPaintEvent* event) override;
};
