#pragma once
// A QR code symbol of a Broadcast Audio URI: encoded once, then drawn for the screen and
// turned into PNG or SVG file bytes in memory, which reach the disk in one replacing write;
// and the file name proposed for it.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace ostravel::gui {

// Quiet zone around the symbol, in modules, on screen and in both saved files.
inline constexpr int BORDER = 4;
// Pixels per module on screen.
inline constexpr int MODULE_PX = 6;
// Pixels per module in a saved PNG file.
inline constexpr int PNG_SCALE = 12;
// SVG units per module in a saved SVG file.
inline constexpr int SVG_SCALE = 4;

enum class QrFileKind { Png, Svg };

// The file extension of a kind, without its dot: "png" or "svg".
QString file_extension(QrFileKind kind);

// One immutable QR code symbol: n × n modules, the quiet zone not included.
class QrCode
{
public:
    // Side of the module matrix (n).
    int size() const { return _size; }
    // Whether the module at `row` (from the top) and `column` (from the left) is dark.
    bool dark(int row, int column) const;

    // The symbol as a complete file of `kind`, `scale` pixels (PNG) or units (SVG) per module
    // with a quiet zone of `border` modules: a PNG is black on white, an SVG paints the dark
    // modules black and leaves the rest transparent. Absent only when the image encoder fails.
    std::optional<QByteArray> file(QrFileKind kind, int scale, int border) const;

private:
    friend std::optional<QrCode> qr_for(const QString& uri);
    QrCode(int size, std::vector<bool> modules);

    QByteArray svg(int scale, int border) const;

    int _size = 0;
    std::vector<bool> _modules;  // row by row
};

// The QR code symbol (never Micro QR) of the whole text as one byte-mode segment at level Q,
// the smallest version that holds it, the mask chosen by the encoder. Absent when the encoder
// refuses the text (too long for any version) or runs out of memory.
std::optional<QrCode> qr_for(const QString& uri);

// The symbol drawn black on white in an RGB32 image of side (n + 2·border)·module_px.
QImage qr_image(const QrCode& qr, int module_px = MODULE_PX, int border = BORDER);

// "{name}-qr.{extension}" for a broadcast name: every code point that is not a letter, a
// number, "_", " ", "." or "-" becomes one "_" (so no path separator survives), spaces and
// full stops are trimmed from both ends, and "broadcast" stands in for nothing left.
QString suggested_file_name(const QString& name, const QString& extension);

// Writes `bytes` to `path` in one write that creates the file or replaces it whole; a file
// that already exists is left untouched on failure. Returns the system's description of
// the failure, or nothing when the file was written.
std::optional<QString> write_whole_file(const QString& path, const QByteArray& bytes);

}  // namespace ostravel::gui
