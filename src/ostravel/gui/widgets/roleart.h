#pragma once
// `RoleBadge`: a 46-pixel square picture of a board's role for the board panel: a mast with a
// knob for a Source, headphones for a Sink ("listener"). A live board (a Source on the air, a
// Sink joined to a broadcast) gets three arcs around the figure; while it is also connected
// and the theme is animated, a brightness wave runs through the arcs from the innermost
// outwards, once every WAVE_MS. A board that is not connected has its figure faded. Colours are
// read from the active theme at every paint. `show_role` is cheap to call on every refresh: it
// repaints only on a change and keeps a running wave, and its phase, undisturbed. The wave
// moves in whole frames (WAVE_FRAMES a cycle), the arcs painted as they stand at the start of
// the current frame; it repaints the badge only when a new frame changes an arc's alpha, and it
// pauses while the badge is not on screen.

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;
class QTimeLine;

namespace ostravel::roleart {

inline constexpr int SIZE = 46;
// Radii of the three arcs, innermost first, as fractions of the picture's arc reach.
inline constexpr std::array<double, 3> WAVE_RADII{0.42, 0.66, 0.9};
inline constexpr int WAVE_MS = 2000;
// Pictures per wave cycle: nine a second, enough for a slow change of brightness; the wave's
// timeline ticks once a picture. A multiple of six, so that a frame falls on each arc's peak.
inline constexpr int WAVE_FRAMES = 18;

}  // namespace ostravel::roleart

class RoleBadge : public QWidget
{
    Q_OBJECT
public:
    // A new badge has no role: it paints nothing and has no tooltip.
    explicit RoleBadge(QWidget* parent = nullptr);

    // `role` is "source" or "listener" (any other word draws headphones with no tooltip); an
    // absent role clears the badge and its tooltip. Repaints only when the three values change
    // or a running wave stops; starts the wave while live, connected and the theme animated.
    void show_role(const std::optional<QString>& role, bool live, bool connected);

    const std::optional<QString>& role() const { return _role; }
    bool live() const { return _live; }
    bool connected() const { return _connected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void _on_phase(qreal value);

private:
    struct Colours {
        QColor figure;
        QColor wave;
    };
    Colours _colours() const;
    // The alpha arc `index` (0 innermost) is painted with: 230 while no wave runs; otherwise,
    // at the start of the current frame, 255 where the wave's peak passes the arc, falling
    // linearly to 90 a third of a cycle away.
    int _wave_alpha(int index) const;
    // Starts the wave when it is wanted and stops it when not; holds it while off screen.
    void _sync_wave();
    void _paint_source(QPainter& painter, const Colours& colours) const;
    void _paint_listener(QPainter& painter, const Colours& colours) const;
    void _paint_arcs(QPainter& painter, const QColor& wave, const QPointF& centre, double reach,
                     int start_angle) const;

    std::optional<QString> _role;
    bool _live = false;
    bool _connected = false;
    QTimeLine* _motion = nullptr;  // present exactly while the wave runs
    int _frame = 0;                // the wave's current frame; 0 whenever no wave runs
};
