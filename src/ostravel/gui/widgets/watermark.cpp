/*
 * Recolours the application's mark and draws it in a widget's bottom-right corner. `paint` checks
 * the theme and the room, asks `tinted` for the recoloured mark and places it by the size it
 * really has. `tinted` scales and colours the mark that `pixmap` decodes. The decoded mark and the
 * finished renderings stay in one shared store that nothing here empties.
 */
#include "ostravel/gui/widgets/watermark.h"

#include "ostravel/gui/theme/appicon.h"
#include "ostravel/gui/theme/theme.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ostravel::watermark {

namespace {

using Key = std::tuple<QString, int, double>;

struct Caches {
    std::optional<QPixmap> mark;
    std::map<Key, QPixmap> tinted;
};

// Made once and never destroyed: pixmaps must not outlive the application object, and a
// static destructor would run after it.
Caches& caches()
{
    static Caches* const made = new Caches;
    return *made;
}

// Rounds as the layout arithmetic expects: halves go to the even neighbour.
int round_half_even(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

const QPixmap& pixmap()
{
    std::optional<QPixmap>& mark = caches().mark;
    if (!mark) {
        // Filled before decoding, so that a failed load leaves a null pixmap in place and is not
        // tried again.
        mark.emplace();
        mark->loadFromData(appicon::mark_png());
    }
    return *mark;
}

std::optional<QPixmap> tinted(const QString& colour, int side, double ratio)
{
    if (side <= 0)
        return std::nullopt;
    auto& cache = caches().tinted;
    const Key key{colour, side, ratio};
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    const QPixmap& mark = pixmap();
    if (mark.isNull())
        return std::nullopt;

    // Side 46 at ratio 1.25 is 57.5, rounded to 58; the floor of 1 keeps a tiny ratio from asking
    // for an empty pixmap.
    const int device_side = std::max(1, round_half_even(side * ratio));
    const QPixmap source = mark.scaled(device_side, device_side, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    QPixmap stamp(source.size());
    stamp.fill(Qt::transparent);
    QPainter painter(&stamp);
    painter.drawPixmap(0, 0, source);
    // Keep the mark's alpha, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(stamp.rect(), QColor(colour));
    painter.end();
    // Set after the painting, so that the drawing above works in plain device pixels.
    stamp.setDevicePixelRatio(ratio);
    cache.emplace(key, stamp);
    return stamp;
}

void paint(QWidget* widget)
{
    if (!theme::active().watermark)
        return;
    // The limit is 46 + 2 * 14 = 74: a widget 74 pixels wide or high gets no mark, one of 75 by 75
    // does.
    if (widget->width() <= SIDE + 2 * MARGIN || widget->height() <= SIDE + 2 * MARGIN)
        return;
    const auto stamp = tinted(theme::colour(QStringLiteral("muted")), SIDE,
                              widget->devicePixelRatioF());
    if (!stamp)
        return;
    const double ratio = stamp->devicePixelRatio();
    // Back to logical pixels: 58 / 1.25 is 46.4, so 46. The stamp is measured because a mark that
    // is not square falls short of SIDE in one direction.
    const int width = round_half_even(stamp->width() / ratio);
    const int height = round_half_even(stamp->height() / ratio);
    QPainter painter(widget);
    painter.setOpacity(OPACITY);
    painter.drawPixmap(widget->width() - width - MARGIN, widget->height() - height - MARGIN,
                       *stamp);
    painter.end();
}

}  // namespace ostravel::watermark

void QuietPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    ostravel::watermark::paint(this);
}
