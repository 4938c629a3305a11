#pragma once
// The contrast ratio of two colours as the screen-reading guidelines reckon it: relative
// luminances, each plus 0.05, the larger over the smaller (1:1 to 21:1).

#include <QColor>

#include <algorithm>
#include <cmath>

namespace ostravel::test {

inline double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double luminance(const QColor& c)
{
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

inline double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

}  // namespace ostravel::test
