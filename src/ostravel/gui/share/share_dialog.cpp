/*
 * Builds the whole dialog in the constructor, then lets _set_revealed decide what can be seen and
 * pressed. It runs once at the end of construction and again from _reveal when the code was
 * concealed. Saving runs from a button through _save, which gets a path from _pick_path, the bytes
 * from the symbol and the outcome from write_whole_file. Saving and copying both report on the
 * result line through _say. The symbol is encoded once, before any widget is made, and may be
 * absent, in which case the dialog still opens and offers the link.
 */
#include "ostravel/gui/share/share_dialog.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/room.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostravel::gui {

namespace {

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

QPushButton* button(const char* label, QWidget* parent)
{
    return new QPushButton(text(label), parent);
}

}  // namespace

ShareDialog::ShareDialog(const bau::Share& share, QWidget* parent, PathPicker pick_path)
    : QDialog(parent), _share(share), _qr(qr_for(share.uri)), _pick_path(std::move(pick_path))
{
    // The member is tested, not the parameter, which has been moved from. A caller's own picker
    // replaces the file dialog entirely.
    if (!_pick_path) {
        _pick_path = [this](const QString& suggested, const QString& file_filter) {
            return _ask_path(suggested, file_filter);
        };
    }
    // The name came from the board: escaped for the screen, while the URI and the file name
    // keep it as the board holds it.
    const QString shown_name = shown_text(_share.name);
    setObjectName(QStringLiteral("shareDialog"));
    setWindowTitle(strings::fill(text(strings::SHARE_TITLE), {{QStringLiteral("name"), shown_name}}));

    _warning = new QLabel(text(strings::SHARE_PASSPHRASE_WARNING), this);
    _warning->setWordWrap(true);
    theme::style(_warning, QStringLiteral("color: ") + theme::colour(QStringLiteral("caution")) + u';');
    // Pressing Show code hides only the button, so the warning stays beside the revealed code.
    _warning->setVisible(_share.encrypted);

    _show = button(strings::SHARE_SHOW, this);
    _show->setObjectName(QStringLiteral("showCodeButton"));
    connect(_show, &QPushButton::clicked, this, &ShareDialog::_reveal);
    _show->setVisible(_share.encrypted);

    _intro = new QLabel(text(strings::SHARE_INTRO), this);
    _code = new QLabel(this);
    _code->setObjectName(QStringLiteral("shareCode"));
    // Without a symbol the label simply stays empty. The picture is set even when concealed;
    // revealing only changes visibility.
    if (_qr)
        _code->setPixmap(QPixmap::fromImage(qr_image(*_qr)));
    _code->setAlignment(Qt::AlignCenter);
    _name = new QLabel(this);
    // The name comes from the board, and a label left to guess the format could render it as
    // markup.
    _name->setTextFormat(Qt::PlainText);
    _name->setText(shown_name);
    _name->setAlignment(Qt::AlignCenter);
    QFont bold = _name->font();
    bold.setBold(true);
    _name->setFont(bold);

    _save_png = button(strings::SHARE_SAVE_PNG, this);
    _save_png->setObjectName(QStringLiteral("savePngButton"));
    // Kind, filter and scale must match: PNG_SCALE is in pixels, so 21 modules and two borders of
    // 4 give 29 × 12 = 348 pixels a side, while SVG_SCALE is in units.
    connect(_save_png, &QPushButton::clicked, this,
            [this] { _save(QrFileKind::Png, text(strings::SHARE_PNG_FILTER), PNG_SCALE); });
    _save_svg = button(strings::SHARE_SAVE_SVG, this);
    _save_svg->setObjectName(QStringLiteral("saveSvgButton"));
    connect(_save_svg, &QPushButton::clicked, this,
            [this] { _save(QrFileKind::Svg, text(strings::SHARE_SVG_FILTER), SVG_SCALE); });
    _copy = button(strings::SHARE_COPY_LINK, this);
    _copy->setObjectName(QStringLiteral("copyLinkButton"));
    _copy->setToolTip(text(strings::SHARE_COPY_LINK_TIP));
    connect(_copy, &QPushButton::clicked, this, &ShareDialog::_copy_link);
    QPushButton* close = button(strings::SHARE_CLOSE, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Return must never save or copy by accident: only Close answers it.
    for (QPushButton* b : {_show, _save_png, _save_svg, _copy})
        b->setAutoDefault(false);
    // Buttons in a QDialog are auto-default from the start, so without the loop above one that had
    // the focus would take Return in place of Close.
    close->setDefault(true);

    _result = new QLabel(this);
    _result->setObjectName(QStringLiteral("shareResult"));
    _result->setWordWrap(true);
    // The line holds a path the user typed and the system's error text, shown as they are.
    _result->setTextFormat(Qt::PlainText);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_save_png);
    buttons->addWidget(_save_svg);
    buttons->addWidget(_copy);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(_warning);
    layout->addWidget(_show, 0, Qt::AlignLeft);
    layout->addWidget(_intro);
    layout->addWidget(_code);
    layout->addWidget(_name);
    layout->addLayout(buttons);
    layout->addWidget(_result);

    // Must follow the creation of the labels and buttons it changes, since it uses them without
    // checking for null.
    _set_revealed(!_share.encrypted);
    // The code is revealed and the result line wraps after the dialog has opened.
    keep_room(this);
}

bool ShareDialog::code_visible() const
{
    // isHidden looks at the label's own state; isVisible would be false until the dialog itself
    // was shown.
    return !_code->isHidden();
}

QImage ShareDialog::code_image() const
{
    // A null image when there is no symbol.
    return _code->pixmap().toImage();
}

QString ShareDialog::warning_text() const
{
    return _warning->isHidden() ? QString() : _warning->text();
}

QString ShareDialog::name_text() const
{
    return _name->text();
}

QString ShareDialog::result_text() const
{
    return _result->text();
}

void ShareDialog::_reveal()
{
    // Nothing shows this button again, which makes revealing final.
    _show->hide();
    _set_revealed(true);
}

void ShareDialog::_set_revealed(bool revealed)
{
    // The name label is not touched here, so the broadcast's name can be read while its code is
    // concealed.
    _intro->setVisible(revealed);
    _code->setVisible(revealed);
    // Without a symbol there is nothing to save, but the link can still be copied.
    _save_png->setEnabled(revealed && _qr);
    _save_svg->setEnabled(revealed && _qr);
    _copy->setEnabled(revealed);
}

std::optional<QString> ShareDialog::_ask_path(const QString& suggested, const QString& file_filter)
{
    // Blocks until the user answers. The toolkit reports a cancel as an empty path, which becomes
    // nothing here, as PathPicker promises.
    const QString path = QFileDialog::getSaveFileName(this, text(strings::SHARE_SAVE_TITLE), suggested, file_filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void ShareDialog::_save(QrFileKind kind, const QString& file_filter, int scale)
{
    // The save buttons are disabled without a symbol; this also guards the dereference below.
    if (!_qr)
        return;
    const auto destination = _pick_path(suggested_file_name(_share.name, file_extension(kind)), file_filter);
    // An empty path from a supplied picker counts as a cancel too. The result line then keeps its
    // earlier message.
    if (!destination || destination->isEmpty())
        return;
    // Encoded only after a path was chosen, so a cancel costs no work. The chosen path is used as
    // given, even if its extension names another format.
    const auto bytes = _qr->file(kind, scale, BORDER);
    // Three outcomes meet in `error`: no bytes gives the fixed text and leaves the disk alone, a
    // failed write gives the system's text, and success gives nothing.
    const auto error = bytes ? write_whole_file(*destination, *bytes)
                             : std::optional<QString>(QStringLiteral("the image could not be encoded"));
    if (error) {
        _say(strings::fill(text(strings::SHARE_SAVE_FAILED),
                           {{QStringLiteral("destination"), *destination}, {QStringLiteral("error"), *error}}),
             true);
        return;
    }
    _say(strings::fill(text(strings::SHARE_SAVED), {{QStringLiteral("destination"), *destination}}));
}

void ShareDialog::_copy_link()
{
    // The link goes out unescaped, exactly as it was encoded, unlike the name shown on screen.
    QGuiApplication::clipboard()->setText(_share.uri);
    _say(text(strings::SHARE_COPIED));
}

void ShareDialog::_say(const QString& line, bool failed)
{
    _result->setText(line);
    // The empty sheet on success matters: it clears the alert colour left by an earlier failure.
    theme::style(_result, failed ? QStringLiteral("color: ") + theme::colour(QStringLiteral("alert")) + u';' : QString());
}

}  // namespace ostravel::gui
