#pragma once
// The watermark: the mark, flattened to the theme's muted colour and drawn at 30 % opacity in
// the bottom-right corner of a page, while the active theme asks for one. Board panels call
// `paint` at the end of their own paint event (and keep RESERVE pixels free at their bottom);
// `QuietPage`, the empty board area, paints it by itself. The mark is decoded once and each
// tinted rendering (per colour, side and pixel ratio) is built once, so a repaint costs one
// pixmap draw. GUI thread only.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace ostravel::watermark {

// Lengths in device-independent pixels.
inline constexpr int SIDE = 46;     // the square the mark is fitted into
inline constexpr int MARGIN = 14;   // gap to the page's right and bottom edges
inline constexpr double OPACITY = 0.3;
inline constexpr int RESERVE = SIDE + MARGIN;  // the band a page keeps free for the mark

// The mark, decoded on the first call and kept for the rest of the run, also when it failed
// to decode (then null).
const QPixmap& pixmap();

// The mark in `colour` (any text QColor parses), `side` pixels square at `ratio` device
// pixels per pixel: built at device resolution and carrying `ratio`, so it draws sharp and
// unscaled. Nothing for a side of 0 or less, or when the mark could not be decoded.
std::optional<QPixmap> tinted(const QString& colour, int side, double ratio = 1.0);

// Draws the watermark on `widget` from inside its paint event, after its own painting: only
// while the active theme shows watermarks and when the widget is more than SIDE + 2 * MARGIN
// pixels in both directions.
void paint(QWidget* widget);

}  // namespace ostravel::watermark

// The empty-state page of the board area: nothing but the watermark beneath its children.
class QuietPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
