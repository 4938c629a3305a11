/*
 * Checks QR symbols from the module matrix up to the file on disk. Texts go through qr_for, and
 * the matrix it gives is read back by the external zbarimg program, decoded by hand from its
 * format bits, measured, or compared module by module with a drawn image. The PNG and SVG tests
 * turn the file bytes back into an image and give it to the same pixel check as the direct
 * drawing. The last tests cover write_whole_file, where an empty optional means success and a text
 * gives the reason for a failure.
 */
#include "ostravel/share/bau.h"
#include "ostravel/gui/share/qr_code.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel::gui;

namespace {

const QByteArray PNG_SIGNATURE = QByteArray::fromHex("89504e470d0a1a0a");

// The longest URI a share can make: 32 astral characters, a 16-octet code, two languages.
QString longest_share()
{
    // Each name character is 4 octets in UTF-8, so 32 of them make 128 octets, while
    // uri.name.size() is 64 because QString stores each as a surrogate pair.
    ostravel::bau::BroadcastAudioUri uri;
    for (int i = 0; i < 32; ++i)
        uri.name += QString::fromUtf8("\xF0\x9F\x8E\xB5");
    uri.broadcast_id = 0xFFFFFF;
    uri.code = QString(16, u'p');
    uri.standard_quality = true;
    const QByteArray eng = ostravel::bau::language_ltv("eng");
    uri.subgroups = {{{}, {}, eng}, {{}, {}, eng}};
    return uri.text();
}

void add_uris()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("lobby") << "BLUETOOTH:UUID:184F;BN:TG9iYnk=;SQ:1;BI:1A2B3C;;";
    QTest::newRow("encrypted, two languages")
        << "BLUETOOTH:UUID:184F;BN:SGFsbCBC;HQ:1;BI:00ABCD;BC:c2VjcmV0MTIz;NS:2;SM:BARlbmc=;SM:;;";
    QTest::newRow("longest share") << longest_share();
}

// The 15 format bits next to the top-left finder, unmasked, as ISO/IEC 18004 places them.
int format_bits(const QrCode& qr)
{
    // Bits 0 to 5 run down column 8 from row 0. Row 6 and column 6 belong to the timing patterns
    // and are stepped over, so bit 6 sits at row 7, bit 7 at the corner (8, 8) and bit 8 at column
    // 7. Bits 9 to 14 then run left along row 8 from column 5 to column 0.
    int bits = 0;
    const auto put = [&](int bit, int row, int column) {
        if (qr.dark(row, column))
            bits |= 1 << bit;
    };
    for (int i = 0; i <= 5; ++i)
        put(i, i, 8);
    put(6, 7, 8);
    put(7, 8, 8);
    put(8, 8, 7);
    for (int i = 9; i < 15; ++i)
        put(i, 8, 14 - i);
    // The symbol stores the bits XORed with 0x5412, and applying the same value again undoes it.
    // The top two bits are then the error correction level.
    return bits ^ 0x5412;
}

// The same bits from the second copy, split between the other two finders.
int second_format_bits(const QrCode& qr)
{
    // Bits 0 to 7 run left along row 8 from the right edge, and bits 8 to 14 run down column 8 to
    // the bottom edge. With n = 25 that is columns 24 to 17 and rows 18 to 24.
    const int n = qr.size();
    int bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= int(qr.dark(8, n - 1 - i)) << i;
    for (int i = 8; i < 15; ++i)
        bits |= int(qr.dark(n - 15 + i, 8)) << i;
    return bits ^ 0x5412;
}

// Every module's centre in `image` has the module's colour; the quiet zone is `light`.
void check_drawn(const QImage& image, const QrCode& qr, int px, int border, QRgb light)
{
    const int side = (qr.size() + 2 * border) * px;
    // A failed check leaves only this helper, so the calling slot carries on, although Qt Test has
    // already recorded the failure.
    QCOMPARE(image.size(), QSize(side, side));
    for (int row = -border; row < qr.size() + border; ++row) {
        for (int column = -border; column < qr.size() + border; ++column) {
            // Negative positions and those from size() up are the quiet zone. The && below asks
            // dark only when inside holds, so it gets no index outside the matrix.
            const bool inside = row >= 0 && column >= 0 && row < qr.size() && column < qr.size();
            const QRgb expected = inside && qr.dark(row, column) ? qRgba(0, 0, 0, 255) : light;
            const int x = (column + border) * px;
            const int y = (row + border) * px;
            // Centre and both far corners: a rectangle one pixel off shows at an edge.
            for (const QPoint p : {QPoint(x + px / 2, y + px / 2), QPoint(x, y), QPoint(x + px - 1, y + px - 1)}) {
                if (image.pixel(p) != expected) {
                    QFAIL(qPrintable(QStringLiteral("module %1,%2 at %3,%4 is %5")
                                         .arg(row).arg(column).arg(p.x()).arg(p.y())
                                         .arg(image.pixel(p), 8, 16)));
                }
            }
        }
    }
}

}  // namespace

class TestQrCode : public QObject
{
    Q_OBJECT
private slots:
    void saved_png_decodes_to_the_uri_data() { add_uris(); }
    void saved_png_decodes_to_the_uri()
    {
        QFETCH(QString, uri);
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        if (zbarimg.isEmpty())
            QFAIL("zbarimg (zbar-tools) is not installed; scripts/setup installs it");
        const auto qr = qr_for(uri);
        QVERIFY(qr);
        const auto png = qr->file(QrFileKind::Png, PNG_SCALE, BORDER);
        QVERIFY(png);
        QTemporaryDir dir;
        const QString path = dir.filePath("code.png");
        QCOMPARE(write_whole_file(path, *png), std::nullopt);

        QProcess zbar;
        zbar.start(zbarimg, {"--raw", "-q", path});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(zbar.exitCode(), 0);
        // With --raw the program prints the text without a symbology prefix and ends it with a
        // newline, hence the one added to the expected text.
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()), uri + '\n');
    }

    void format_bits_carry_level_q_data() { add_uris(); }
    void format_bits_carry_level_q()
    {
        QFETCH(QString, uri);
        const auto qr = qr_for(uri);
        QVERIFY(qr);
        const int bits = format_bits(*qr);
        QCOMPARE(second_format_bits(*qr), bits);
        QCOMPARE(bits >> 13, 0b11);  // the level indicator of Q
    }

    void smallest_version_in_byte_mode_data()
    {
        QTest::addColumn<QString>("text");
        // A symbol of version v has 17 + 4v modules a side, so 25, 29 and 33 stand for versions 2,
        // 3 and 4.
        QTest::addColumn<int>("size");
        // Byte mode holds 32 octets at Q in version 3 and 46 in version 4; alphanumeric mode
        // would fit 33 upper-case characters in version 3, and level H would take version 4
        // for 33 octets too, so 33 × 33 at level Q shows byte mode and no raised level.
        QTest::newRow("32 upper-case") << QString(32, u'A') << 29;
        QTest::newRow("33 upper-case") << QString(33, u'A') << 33;
        QTest::newRow("16 octets") << "HELLO WORLD 1234" << 25;
    }
    void smallest_version_in_byte_mode()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        const auto qr = qr_for(text);
        QVERIFY(qr);
        QCOMPARE(qr->size(), size);
        QCOMPARE(format_bits(*qr) >> 13, 0b11);
    }

    void text_beyond_every_version_gives_no_symbol()
    {
        QCOMPARE(qr_for(QString(3000, u'a')).has_value(), false);
    }

    void drawn_image_data()
    {
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("side");  // of a 25 × 25 matrix
        // The side is (25 + 2 × border) × px: 33 × 6 = 198 at a border of 4, then 25 × 6 = 150 and
        // 29 × 1 = 29.
        QTest::newRow("defaults") << MODULE_PX << BORDER << 198;
        QTest::newRow("no border") << 6 << 0 << 150;
        QTest::newRow("one pixel") << 1 << 2 << 29;
    }
    void drawn_image()
    {
        QFETCH(int, px);
        QFETCH(int, border);
        QFETCH(int, side);
        const auto qr = qr_for("HELLO WORLD 1234");
        QVERIFY(qr);
        const QImage image = qr_image(*qr, px, border);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(image.width(), side);
        check_drawn(image, *qr, px, border, qRgba(255, 255, 255, 255));
        QCOMPARE(qr_image(*qr).size(), QSize(198, 198));
    }

    void png_file()
    {
        const auto qr = qr_for("HELLO WORLD 1234");
        QVERIFY(qr);
        const auto bytes = qr->file(QrFileKind::Png, PNG_SCALE, BORDER);
        QVERIFY(bytes);
        QVERIFY(bytes->startsWith(PNG_SIGNATURE));
        const QImage image = QImage::fromData(*bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
        // 33 modules with the quiet zone, at 12 pixels each; the 132 of the SVG test is the same
        // 33 at 4.
        QCOMPARE(image.size(), QSize(396, 396));
        check_drawn(image, *qr, PNG_SCALE, BORDER, qRgba(255, 255, 255, 255));
    }

    void svg_file()
    {
        const auto qr = qr_for("HELLO WORLD 1234");
        QVERIFY(qr);
        const auto bytes = qr->file(QrFileKind::Svg, SVG_SCALE, BORDER);
        QVERIFY(bytes);
        QVERIFY(bytes->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QSvgRenderer renderer(*bytes);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.defaultSize(), QSize(132, 132));
        QCOMPARE(renderer.viewBox(), QRect(0, 0, 132, 132));
        QImage image(132, 132, QImage::Format_ARGB32);
        // The symbol is expected to have no background of its own, so light modules and the quiet
        // zone keep this fill, and check_drawn gets transparent as its light colour. Without the
        // fill the image would start with undefined pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        check_drawn(image, *qr, SVG_SCALE, BORDER, qRgba(0, 0, 0, 0));
    }

    void whole_file_written_and_replaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("code.svg");
        // The longer text goes first, so bytes left over from it would show after "second" if the
        // file were overwritten without being cut.
        QCOMPARE(write_whole_file(path, "first, longer text"), std::nullopt);
        QCOMPARE(write_whole_file(path, "second"), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        // Hidden files are listed too, so a temporary file left beside the target would show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"code.svg"});
    }

    void failed_write_says_why_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << "missing/code.png";
        QTest::newRow("a folder") << "folder";
    }
    void failed_write_says_why()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const auto error = write_whole_file(dir.filePath(relative), "bytes");
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    }
};

QTEST_MAIN(TestQrCode)
#include "tst_qr_code.moc"
