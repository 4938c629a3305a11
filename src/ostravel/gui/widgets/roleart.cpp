#include "ostravel/gui/widgets/roleart.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/motion.h"
#include "ostravel/strings.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTimeLine>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace ostravel::roleart;
namespace strings = ostravel::strings;
namespace theme = ostravel::theme;

namespace {

constexpr double PEN_WIDTH = 2.2;
constexpr int STILL_ALPHA = 230;      // arcs while no wave runs
constexpr int OFFLINE_ALPHA = 90;     // the figure of a board that is not connected
constexpr int ARC_SPAN = 120 * 16;    // every arc is a third of its circle
const char* const FALLBACK_LIVE_COLOUR = "#2e9e4f";

QPen figure_pen(const QColor& colour)
{
    QPen pen(colour, PEN_WIDTH, Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

}  // namespace

RoleBadge::RoleBadge(QWidget* parent) : QWidget(parent)
{
    setFixedSize(SIZE, SIZE);
}

void RoleBadge::show_role(const std::optional<QString>& role, bool live, bool connected)
{
    const bool changed = std::tie(role, live, connected) != std::tie(_role, _live, _connected);
    _role = role;
    _live = live;
    _connected = connected;

    // Every redraw passes here: a tooltip set again costs a change event for nothing.
    const QString tip = role == QStringLiteral("source")     ? QString::fromUtf8(strings::BADGE_SOURCE_TIP)
                        : role == QStringLiteral("listener") ? QString::fromUtf8(strings::BADGE_LISTENER_TIP)
                                                             : QString();
    if (toolTip() != tip)
        setToolTip(tip);

    // A theme switch reaches a running wave only here (or when the badge is shown again).
    _sync_wave();
    if (changed)
        update();
}

void RoleBadge::_sync_wave()
{
    const bool should_animate = _live && _connected && theme::active().animated;
    const bool shown = ostravel::motion::in_view(this);
    if (should_animate && !_motion) {
        // A badge off screen gets its wave when it is shown.
        if (!shown)
            return;
        // A timeline of its own, ticking once a frame: an animation would be driven by the
        // toolkit's shared timer, which wakes the program sixty times a second for as long as
        // any animation runs.
        _motion = new QTimeLine(WAVE_MS, this);
        _motion->setLoopCount(0);  // endless
        _motion->setEasingCurve(QEasingCurve::Linear);
        _motion->setUpdateInterval(WAVE_MS / WAVE_FRAMES);
        connect(_motion, &QTimeLine::valueChanged, this, &RoleBadge::_on_phase);
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        _motion->start();
        update();  // the first frame's arcs replace the still ones
    } else if (!should_animate && _motion) {
        _motion->stop();
        _motion->deleteLater();
        _motion = nullptr;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        _frame = 0;
        update();
    }
    ostravel::motion::hold(_motion, shown);
}

void RoleBadge::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _sync_wave();
}

void RoleBadge::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    _sync_wave();
}

void RoleBadge::_on_phase(qreal value)
{
    // Whole frames only, so that every cycle shows the same few pictures, each drawn once and
    // then kept: a picture drawn anew costs many times a kept one.
    const int frame = static_cast<int>(value * WAVE_FRAMES);
    if (frame == _frame)
        return;
    const auto arcs = [this] { return std::array{_wave_alpha(0), _wave_alpha(1), _wave_alpha(2)}; };
    const std::array<int, 3> before = arcs();
    _frame = frame;
    // Only a new frame whose arcs look different is painted.
    if (arcs() != before)
        update();
}

int RoleBadge::_wave_alpha(int index) const
{
    if (!_motion)
        return STILL_ALPHA;
    const double phase = double(_frame) / WAVE_FRAMES;
    const double position = (index + 0.5) / double(WAVE_RADII.size());
    double distance = std::abs(position - phase);
    // Around a loop of length 1, so the wrap from one cycle to the next shows no seam.
    distance = std::min(distance, 1.0 - distance);
    return static_cast<int>(90 + 165 * std::max(0.0, 1.0 - 3.0 * distance));
}

RoleBadge::Colours RoleBadge::_colours() const
{
    QColor figure(theme::colour(QStringLiteral("muted")));
    if (!_connected)
        figure.setAlpha(OFFLINE_ALPHA);
    QColor wave;
    if (_live && _role == QStringLiteral("listener"))
        wave = QColor(theme::colour(QStringLiteral("joined")));
    else if (_live)
        wave = QColor(theme::state_colour(QStringLiteral("connected"),
                                          QString::fromLatin1(FALLBACK_LIVE_COLOUR)));
    return {figure, wave};
}

void RoleBadge::paintEvent(QPaintEvent*)
{
    if (!_role)
        return;
    // A wave shows the same few pictures every cycle. Drawing one anew costs far more than the
    // copy of a kept one: the toolkit hands an antialiased figure's many small spans to its
    // worker threads, and waking them costs more than the drawing itself.
    const Colours colours = _colours();
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("roleart:%1:%2:%3:%4:%5:%6:%7:%8")
                            .arg(*_role, colours.figure.name(QColor::HexArgb),
                                 colours.wave.name(QColor::HexArgb))
                            .arg(_wave_alpha(0))
                            .arg(_wave_alpha(1))
                            .arg(_wave_alpha(2))
                            .arg(_live)
                            .arg(ratio);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter drawing(&picture);
        drawing.setRenderHint(QPainter::Antialiasing);
        if (*_role == QStringLiteral("source"))
            _paint_source(drawing, colours);
        else
            _paint_listener(drawing, colours);
        drawing.end();
        QPixmapCache::insert(key, picture);
    }
    QPainter painter(this);
    // While it waves, the badge paints the panel's card under itself instead of having every
    // widget behind it repaint at each frame (the dearer part of a frame by far). The animated
    // themes' palettes carry the card colour as the alternate base.
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
    painter.drawPixmap(0, 0, picture);
}

void RoleBadge::_paint_arcs(QPainter& painter, const QColor& wave, const QPointF& centre,
                            double reach, int start_angle) const
{
    for (int i = 0; i < int(WAVE_RADII.size()); ++i) {
        QColor colour = wave;
        colour.setAlpha(_wave_alpha(i));
        painter.setPen(QPen(colour, PEN_WIDTH, Qt::SolidLine));
        painter.setBrush(QColor(0, 0, 0, 0));
        const double r = WAVE_RADII[i] * reach;
        painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start_angle,
                        ARC_SPAN);
    }
}

void RoleBadge::_paint_source(QPainter& painter, const Colours& colours) const
{
    const double w = width();
    const double h = height();
    const QPointF tip(w / 2, 0.58 * h);
    painter.setPen(figure_pen(colours.figure));
    painter.drawLine(QPointF(w / 2, 0.92 * h), tip);                   // mast
    painter.drawLine(QPointF(0.32 * w, 0.92 * h), QPointF(0.68 * w, 0.92 * h));  // base
    painter.setBrush(colours.figure);
    painter.drawEllipse(tip, 3.0, 3.0);  // knob
    if (_live)
        _paint_arcs(painter, colours.wave, tip, 0.52 * h, 30 * 16);  // bulging upward
}

void RoleBadge::_paint_listener(QPainter& painter, const Colours& colours) const
{
    const double w = width();
    const double h = height();
    const QPointF centre(w / 2, 0.74 * h);
    const double band = 0.26 * h;
    painter.setPen(figure_pen(colours.figure));
    painter.setBrush(QColor(0, 0, 0, 0));
    painter.drawArc(QRectF(centre.x() - band, centre.y() - band, 2 * band, 2 * band), 0,
                    180 * 16);  // headband
    painter.setBrush(colours.figure);
    const double cup_w = 0.1 * w;
    const double cup_h = 0.16 * h;
    for (const int side : {-1, 1}) {
        const double x = centre.x() + side * band - cup_w / 2;
        painter.drawRoundedRect(QRectF(x, centre.y() - cup_h / 2, cup_w, cup_h), 2.0, 2.0);
    }
    if (_live)
        _paint_arcs(painter, colours.wave, QPointF(centre.x(), 0.3 * h), 0.4 * h,
                    210 * 16);  // bulging downward, towards the headphones
}
