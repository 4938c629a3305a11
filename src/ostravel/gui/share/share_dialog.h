#pragma once
// The dialog that shows a Source broadcast's Broadcast Audio URI as a QR code, saves the code
// as a PNG or SVG file and copies the link. An encrypted broadcast's code carries its
// passphrase, so it opens concealed behind a warning: nothing can be seen, saved or copied
// until Show code is pressed, and there is no way back. Return always presses Close.

#include "ostravel/gui/share/qr_code.h"
#include "ostravel/share/source_share.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace ostravel::gui {

// Asks where to save: given a suggested bare file name and a file filter, returns the chosen
// path, or nothing when the user cancels.
using PathPicker = std::function<std::optional<QString>(const QString& suggested, const QString& filter)>;

class ShareDialog : public QDialog
{
    Q_OBJECT
public:
    // Without `pick_path` the toolkit's save-file dialog asks.
    explicit ShareDialog(const bau::Share& share, QWidget* parent = nullptr, PathPicker pick_path = {});

    // Inspection: the code picture is not hidden (whether or not the dialog is on screen).
    bool code_visible() const;
    QImage code_image() const;
    // The warning's text while it is not hidden, else empty.
    QString warning_text() const;
    QString name_text() const;
    QString result_text() const;
    QPushButton* show_button() const { return _show; }
    QPushButton* save_png_button() const { return _save_png; }
    QPushButton* save_svg_button() const { return _save_svg; }
    QPushButton* copy_button() const { return _copy; }

private:
    void _reveal();
    void _set_revealed(bool revealed);
    std::optional<QString> _ask_path(const QString& suggested, const QString& file_filter);
    // The kind follows the button pressed, never the extension of the chosen path.
    void _save(QrFileKind kind, const QString& file_filter, int scale);
    void _copy_link();
    void _say(const QString& text, bool failed = false);

    const bau::Share _share;
    const std::optional<QrCode> _qr;  // absent only when the encoder refused the text
    PathPicker _pick_path;
    QLabel* _warning = nullptr;
    QPushButton* _show = nullptr;
    QLabel* _intro = nullptr;
    QLabel* _code = nullptr;
    QLabel* _name = nullptr;
    QPushButton* _save_png = nullptr;
    QPushButton* _save_svg = nullptr;
    QPushButton* _copy = nullptr;
    QLabel* _result = nullptr;
};

}  // namespace ostravel::gui
