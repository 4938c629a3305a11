/*
 * Encodes a text as a QR code matrix and turns that matrix into pictures and file bytes. qr_for
 * has libqrencode do the encoding and copies the modules into a QrCode, which from then on needs
 * nothing from the library. Drawing reads the modules through dark(): qr_image paints them, file()
 * reuses that painting for PNG, and svg() writes its own path text. The last two functions deal
 * with file names and plain bytes, and know nothing of symbols.
 */
#include "ostravel/gui/share/qr_code.h"

#include "ostravel/strings.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>

#include <qrencode.h>

#include <memory>

namespace ostravel::gui {

QString file_extension(QrFileKind kind)
{
    return kind == QrFileKind::Png ? QStringLiteral("png") : QStringLiteral("svg");
}

// The size is not checked against the vector: the caller must pass exactly size × size modules, as
// qr_for does.
QrCode::QrCode(int size, std::vector<bool> modules) : _size(size), _modules(std::move(modules)) {}

bool QrCode::dark(int row, int column) const
{
    // With 21 modules a side, row 2 and column 3 is index 2 × 21 + 3 = 45. There is no range
    // check, so both arguments must lie between 0 and size - 1.
    return _modules[std::size_t(row) * std::size_t(_size) + std::size_t(column)];
}

std::optional<QByteArray> QrCode::file(QrFileKind kind, int scale, int border) const
{
    if (kind == QrFileKind::Svg)
        return svg(scale, border);
    // Grey levels hold black and white exactly and keep the file small.
    const QImage image = qr_image(*this, scale, border).convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to tell it from.
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

QByteArray QrCode::svg(int scale, int border) const
{
    // 21 modules with a border of 4 at scale 4 give (21 + 8) × 4 = 116. The view box has the same
    // side, so one path unit is one unit of the picture.
    const QByteArray side = QByteArray::number((_size + 2 * border) * scale);
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
                     + side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + ' ' + side
                     + "\">\n<path fill=\"#000000\" shape-rendering=\"crispEdges\" d=\"";
    // Each horizontal run of dark modules is one rectangle; light modules are never painted.
    for (int row = 0; row < _size; ++row) {
        int column = 0;
        while (column < _size) {
            if (!dark(row, column)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < _size && dark(row, column))
                ++column;
            // Here `column` is one past the run. Dark columns 0 to 6 in row 0, with border 4 and
            // scale 4, become "M16,16h28v4h-28z": right, down, back left, closed.
            out += 'M' + QByteArray::number((start + border) * scale) + ','
                   + QByteArray::number((row + border) * scale) + 'h'
                   + QByteArray::number((column - start) * scale) + 'v'
                   + QByteArray::number(scale) + 'h' + QByteArray::number(-(column - start) * scale)
                   + 'z';
        }
    }
    return out + "\"/>\n</svg>\n";
}

std::optional<QrCode> qr_for(const QString& uri)
{
    const QByteArray bytes = uri.toUtf8();
    // One 8-bit segment of the whole text: the mixed-mode string call would split it into
    // alphanumeric and numeric runs. Version 0 asks for the smallest that holds the data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                          0, QR_ECLEVEL_Q),
        &QRcode_free);
    // The unique_ptr frees the library's symbol on this way out as well as on the last one.
    if (!code || code->width <= 0)
        return std::nullopt;
    const int n = code->width;
    // The library stores one byte per module, row by row, the same order dark() reads.
    std::vector<bool> modules(std::size_t(n) * std::size_t(n));
    for (std::size_t i = 0; i < modules.size(); ++i)
        modules[i] = (code->data[i] & 1) != 0;  // the low bit is the module's colour
    return QrCode(n, std::move(modules));
}

QImage qr_image(const QrCode& qr, int module_px, int border)
{
    const int side = (qr.size() + 2 * border) * module_px;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A pen would outline each square and spill one pixel into its neighbours.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int row = 0; row < qr.size(); ++row) {
        for (int column = 0; column < qr.size(); ++column) {
            if (qr.dark(row, column)) {
                painter.drawRect((column + border) * module_px, (row + border) * module_px,
                                 module_px, module_px);
            }
        }
    }
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

QString suggested_file_name(const QString& name, const QString& extension)
{
    std::vector<char32_t> kept;
    // Working on whole code points turns a character outside the basic plane into one "_" rather
    // than two. "a/b. " becomes "a_b. " here and "a_b" after trimming.
    for (const char32_t c : name.toUcs4()) {
        const bool word = c == U'_' || QChar::isLetterOrNumber(c);
        kept.push_back(word || c == U' ' || c == U'.' || c == U'-' ? c : U'_');
    }
    const auto trimmed = [](char32_t c) { return c == U' ' || c == U'.'; };
    qsizetype first = 0;
    auto end = qsizetype(kept.size());
    // For a name of only spaces and full stops `first` reaches `end`, the second loop stops at
    // once and the fallback name is used.
    while (first < end && trimmed(kept[first]))
        ++first;
    while (end > first && trimmed(kept[end - 1]))
        --end;
    QString cleaned = QString::fromUcs4(kept.data() + first, end - first);
    if (cleaned.isEmpty())
        cleaned = QString::fromUtf8(strings::SHARE_FALLBACK_NAME);
    return strings::fill(QString::fromUtf8(strings::SHARE_SUGGESTED_NAME),
                         {{QStringLiteral("name"), cleaned}, {QStringLiteral("extension"), extension}});
}

std::optional<QString> write_whole_file(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelling, so that the text describes the failed write.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // The bytes go to a temporary file until this point; only the commit puts them in place of the
    // destination.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

}  // namespace ostravel::gui
