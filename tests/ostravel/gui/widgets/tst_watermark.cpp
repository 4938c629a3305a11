/*
 * Checks the mark that QuietPage paints in its lower right corner and the tinted stamps it is
 * compared with. A grabbed page is searched for pixels that differ from its background, then one
 * fully opaque stamp pixel is checked against the colour that blending at wm::OPACITY gives. The
 * other tests call wm::tinted() directly, for its size at several device ratios, its colour, its
 * reuse and its empty result for a side of zero or less.
 */
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/watermark.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>

namespace wm = ostravel::watermark;
namespace theme = ostravel::theme;

namespace {

bool close_to(const QColor& got, const QColor& expected, int tolerance = 2)
{
    return std::abs(got.red() - expected.red()) <= tolerance &&
           std::abs(got.green() - expected.green()) <= tolerance &&
           std::abs(got.blue() - expected.blue()) <= tolerance;
}

// The smallest rectangle holding every pixel that differs from the top-left one.
QRect marked_area(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel, so an unmarked
    // image returns a null rectangle.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// A point where the mark is fully opaque, in the stamp's own pixels.
QPoint opaque_point(const QImage& stamp)
{
    // Goes row by row and the first hit wins; {-1, -1} means there is no such pixel, so callers
    // test x before using the point.
    for (int y = 0; y < stamp.height(); ++y) {
        for (int x = 0; x < stamp.width(); ++x) {
            if (qAlpha(stamp.pixel(x, y)) == 255)
                return {x, y};
        }
    }
    return {-1, -1};
}

QColor blend(const QColor& under, const QColor& over, double opacity)
{
    // Moves from a towards b by the opacity: 100 towards 200 at 0.25 gives 125.
    const auto mix = [opacity](int a, int b) { return int(std::lround(a + (b - a) * opacity)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

}  // namespace

class TestWatermark : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row too, so a theme set by one row does not reach the next.
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void page_shows_the_mark_in_its_corner_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("square");  // null: no mark at all
        // The 46 px square ends 14 px from the right and bottom edges: 800 - 14 - 46 = 740 and 600
        // - 14 - 46 = 540.
        QTest::newRow("800 x 600") << "mqt" << QSize(800, 600) << QRect(740, 540, 46, 46);
        QTest::newRow("light theme") << "mqt-light" << QSize(800, 600) << QRect(740, 540, 46, 46);
        QTest::newRow("75 x 75") << "mqt" << QSize(75, 75) << QRect(15, 15, 46, 46);
        // One side of 74 is enough to drop the mark, even with the other at 200.
        QTest::newRow("74 wide") << "mqt" << QSize(74, 200) << QRect();
        QTest::newRow("74 high") << "mqt" << QSize(200, 74) << QRect();
        QTest::newRow("theme without watermark") << "native" << QSize(800, 600) << QRect();
    }
    void page_shows_the_mark_in_its_corner()
    {
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(QRect, square);
        // The local variable hides the namespace alias, but a name before :: is looked up without
        // regard to variables, so both can stand here.
        theme::apply(theme);
        QuietPage page;
        page.resize(size);
        const QImage image = page.grab().toImage();
        const QRect area = marked_area(image);
        if (square.isNull()) {
            QVERIFY2(area.isNull(), "a mark was painted");
            return;
        }
        // The artwork leaves some clear rows and columns, so the mark lies within its square
        // and reaches well into it.
        QVERIFY(square.contains(area));
        QVERIFY(area.width() > 30 && area.height() > 30);

        const QColor muted(theme::colour(QStringLiteral("muted")));
        const QImage stamp = wm::tinted(muted.name(), wm::SIDE)->toImage();
        const QPoint opaque = opaque_point(stamp);
        QVERIFY(opaque.x() >= 0);
        const QColor got = image.pixelColor(square.topLeft() + opaque);
        // The corner pixel stands for the background under the mark. At a fully opaque stamp pixel
        // the opacity is the sole weight in the mix.
        const QColor expected = blend(image.pixelColor(0, 0), muted, wm::OPACITY);
        QVERIFY2(close_to(got, expected), qPrintable(got.name() + " != " + expected.name()));
    }

    void stamp_is_built_at_device_resolution_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("device_side");
        QTest::newRow("1.0") << 1.0 << 46;
        QTest::newRow("1.25: 57.5 rounds to 58") << 1.25 << 58;
        QTest::newRow("1.75: 80.5 rounds to the even 80") << 1.75 << 80;
        QTest::newRow("2.0") << 2.0 << 92;
    }
    void stamp_is_built_at_device_resolution()
    {
        QFETCH(double, ratio);
        QFETCH(int, device_side);
        const auto stamp = wm::tinted(QStringLiteral("#336699"), wm::SIDE, ratio);
        QVERIFY(stamp);
        QCOMPARE(stamp->size(), QSize(device_side, device_side));
        QCOMPARE(stamp->devicePixelRatio(), ratio);
        // Drawn at 46 logical pixels, up to the rounding.
        QCOMPARE(int(std::nearbyint(device_side / ratio)), wm::SIDE);
    }

    void stamp_takes_the_colour_and_keeps_the_shape()
    {
        QVERIFY(!wm::pixmap().isNull());
        const QImage stamp = wm::tinted(QStringLiteral("#336699"), wm::SIDE)->toImage();
        const QPoint opaque = opaque_point(stamp);
        QVERIFY(opaque.x() >= 0);
        QCOMPARE(stamp.pixelColor(opaque), QColor("#336699"));
        // A clear corner shows that the tint did not fill the whole square.
        QCOMPARE(qAlpha(stamp.pixel(0, 0)), 0);
    }

    void stamps_are_built_once_per_key()
    {
        const QString first = QStringLiteral("#9aa1ab");
        const QString second = QStringLiteral("#57606a");
        const qint64 made = wm::tinted(first, wm::SIDE)->cacheKey();
        // Copies of a pixmap share its cacheKey(), while one painted anew gets another, so equal
        // keys mean the stamp was reused.
        QCOMPARE(wm::tinted(first, wm::SIDE)->cacheKey(), made);
        // Another colour, as after a theme switch, gets its own stamp; the first one stays.
        QVERIFY(wm::tinted(second, wm::SIDE)->cacheKey() != made);
        // Asked again after the second colour, since a cache with room for one stamp would have
        // had to rebuild it.
        QCOMPARE(wm::tinted(first, wm::SIDE)->cacheKey(), made);
        QVERIFY(wm::tinted(first, wm::SIDE, 2.0)->cacheKey() != made);
    }

    void no_stamp_without_a_side_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
    }
    void no_stamp_without_a_side()
    {
        QFETCH(int, side);
        QVERIFY(!wm::tinted(QStringLiteral("#336699"), side));
    }
};

QTEST_MAIN(TestWatermark)
#include "tst_watermark.moc"
