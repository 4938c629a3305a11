#pragma once
// A role badge as the user sees it: rendered into an image, and the alphas of a live Source's
// three arcs read back from its pixels.

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/roleart.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <array>
#include <cmath>

namespace ostravel::test {

// The badge painted over nothing, so that every pixel it leaves alone stays transparent.
inline QImage painted(RoleBadge& badge)
{
    QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    badge.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The alphas of a live Source's arcs, innermost first, in the active theme's colours. Each arc
// is read straight above the mast's tip, at a pixel its stroke covers whole. A still badge
// paints over nothing there, so the pixel's alpha is the arc's; a waving one first lays the
// card under itself, and the arc's alpha is then read from its blend with the card, in the
// channel where the two differ most.
inline QList<int> painted_arc_alphas(RoleBadge& badge)
{
    const auto premultiplied = [](const QColor& colour) {
        const double a = colour.alphaF();
        return std::array<double, 4>{a, colour.redF() * a, colour.greenF() * a, colour.blueF() * a};
    };
    const QImage image = painted(badge);
    // No part of the figure reaches the corner.
    const auto under = premultiplied(image.pixelColor(0, 0));
    const auto arc = premultiplied(
        QColor(theme::state_colour(QStringLiteral("connected"), QStringLiteral("#2e9e4f"))));
    int channel = 0;
    for (int c = 1; c < int(arc.size()); ++c) {
        if (std::abs(arc[c] - under[c]) > std::abs(arc[channel] - under[channel]))
            channel = c;
    }
    QList<int> alphas;
    for (const int y : {16, 10, 5}) {
        const auto seen = premultiplied(image.pixelColor(23, y));
        alphas << int(std::lround(255 * (seen[channel] - under[channel]) /
                                  (arc[channel] - under[channel])));
    }
    return alphas;
}

}  // namespace ostravel::test
