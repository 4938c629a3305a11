/*
 * Checks the embedded icon and mark pictures, both as PNG bytes and as the QIcons made from them.
 * One shared table hands the tests pointers to the functions, so each test does its own decoding
 * when it runs. The last test feeds unusable bytes to icon_from and expects a null icon without a
 * warning.
 */
#include "ostravel/gui/theme/appicon.h"

#include <QPixmap>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

using namespace ostravel::appicon;

using BytesOf = const QByteArray& (*)();
using IconOf = QIcon (*)();
// QTest's data columns need a declared metatype, which plain function pointer types lack.
Q_DECLARE_METATYPE(BytesOf)
Q_DECLARE_METATYPE(IconOf)

namespace {

// The image header that leads every PNG file, after its eight-byte signature.
struct PngHeader {
    quint32 width = 0;
    quint32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
};

std::optional<PngHeader> header_of(const QByteArray& png)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes are the signature (8), chunk length (4), chunk type (4), header data (13) and
    // checksum (4). The type therefore starts at 12 and the width at 16, and the size check keeps
    // every read below inside the array.
    if (png.size() < 33 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(png.constData());
    return PngHeader{qFromBigEndian<quint32>(p + 16), qFromBigEndian<quint32>(p + 20), p[24], p[25],
                     p[28]};
}

}  // namespace

class TestAppIcon : public QObject
{
    Q_OBJECT
private slots:
    void pictures_data()
    {
        QTest::addColumn<BytesOf>("bytes");
        QTest::addColumn<IconOf>("make");
        QTest::newRow("icon") << BytesOf(&icon_png) << IconOf(&icon);
        QTest::newRow("mark") << BytesOf(&mark_png) << IconOf(&mark);
    }

    // QTest finds a test's rows by the _data suffix, so each test sharing the table needs a
    // forwarder of its own.
    void pictures_are_square_rgba_pngs_data() { pictures_data(); }
    void pictures_are_square_rgba_pngs()
    {
        QFETCH(BytesOf, bytes);
        const auto header = header_of(bytes());
        QVERIFY(header);
        QCOMPARE(header->width, 256u);
        QCOMPARE(header->height, 256u);
        QCOMPARE(header->bit_depth, 8);
        QCOMPARE(header->colour_type, 6);  // truecolour with alpha
        QCOMPARE(header->interlace, 0);
        // The alpha channel carries the shape: clear corners, an opaque centre.
        const QImage image = QImage::fromData(bytes());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(128, 110)), 255);
    }

    void icons_have_one_size_data() { pictures_data(); }
    void icons_have_one_size()
    {
        QFETCH(IconOf, make);
        const QIcon made = make();
        QVERIFY(!made.isNull());
        QCOMPARE(made.availableSizes(), QList<QSize>{QSize(256, 256)});
    }

    void every_call_decodes_afresh_data() { pictures_data(); }
    void every_call_decodes_afresh()
    {
        QFETCH(IconOf, make);
        const QIcon first = make();
        const QIcon second = make();
        // Differing cache keys show that nothing is shared between the calls; the image comparison
        // below shows that the content is still equal.
        QVERIFY(first.cacheKey() != second.cacheKey());
        const QPixmap a = first.pixmap(256, 256);
        const QPixmap b = second.pixmap(256, 256);
        QVERIFY(a.cacheKey() != b.cacheKey());
        QCOMPARE(a.toImage(), b.toImage());
    }

    void small_mark_is_the_artwork_scaled_down()
    {
        // Both sides are brought to one pixel format, so that a difference in storage cannot fail
        // the comparison.
        const QImage expected = QImage::fromData(mark_png())
                                    .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        const QImage got = mark().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(got.size(), QSize(16, 16));
        QCOMPARE(got, expected);
    }

    void garbage_gives_a_null_icon_quietly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("not an image at all");
        QTest::newRow("empty") << QByteArray();
        // 40 bytes keep the signature and the whole image header, so the data looks like a PNG
        // until decoding goes further.
        QTest::newRow("truncated png") << icon_png().left(40);
    }
    void garbage_gives_a_null_icon_quietly()
    {
        QFETCH(QByteArray, bytes);
        // Must be set before icon_from runs: from here on, any warning logged fails the test.
        QTest::failOnWarning(QRegularExpression(".*"));
        QVERIFY(icon_from(bytes).isNull());
    }
};

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
