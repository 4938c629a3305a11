/*
 * Opens the documents that ship with the program and shows the About dialog. `open_notices`,
 * `open_guide` and `open_at_spec` each look up a path and pass it to `open_shipped_document`,
 * which calls the opener and turns a missing path or a failed opening into a message box. The
 * dialog keeps its own opener and environment and goes through `open_notices` too, so its button
 * reports trouble in the same way as a direct call.
 */
#include "ostravel/gui/window/about.h"

#include "ostravel/strings.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace ostravel::window {

namespace {

// A path may hold characters that a message box would take for markup, so the text is plain.
void tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Plain text keeps the label from guessing whether its content is markup.
QLabel* plain_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

bool open_with_default_app(const QString& path)
{
    // `fromLocalFile` keeps characters such as "#" part of the path. True means that the desktop
    // accepted the request, not that the document is already on screen.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void open_shipped_document(QWidget* parent, const QString& title, const QString& what,
                           const std::optional<QString>& path, const DocumentOpener& open_file)
{
    if (!path) {
        tell(parent, QMessageBox::Information, title, strings::fill(strings::DOC_MISSING, {{"what", what}}));
        return;
    }
    bool opened = false;
    try {
        // Calling an empty std::function would throw, so a missing opener is replaced before the
        // call.
        opened = open_file ? open_file(*path) : open_with_default_app(*path);
    } catch (const std::exception&) {
        // Called from menu and button slots, which no exception may leave: an opener that
        // fails this way has not opened the document either.
        opened = false;
    }
    if (!opened)
        tell(parent, QMessageBox::Warning, title, strings::fill(strings::DOC_UNOPENABLE, {{"what", what}, {"path", *path}}));
}

void open_notices(QWidget* parent, const DocumentOpener& open_file, const product::Environment& env)
{
    open_shipped_document(parent, strings::THIRD_PARTY_NOTICES, strings::DOC_NOTICES, product::notices_path(env),
                          open_file);
}

void open_guide(QWidget* parent, const DocumentOpener& open_file, const product::Environment& env)
{
    open_shipped_document(parent, strings::MENU_USER_GUIDE, strings::DOC_GUIDE, product::guide_path(env), open_file);
}

void open_at_spec(QWidget* parent, const DocumentOpener& open_file, const product::Environment& env)
{
    open_shipped_document(parent, strings::MENU_AT_SPEC, strings::DOC_AT_SPEC, product::at_spec_path(env), open_file);
}

// The fallback is settled here, so `_open_file` can be called as it stands. The body must read
// `_env`, since `env` has been moved from by then.
AboutDialog::AboutDialog(QWidget* parent, DocumentOpener open_file, product::Environment env)
    : QDialog(parent),
      _open_file(open_file ? std::move(open_file) : DocumentOpener(open_with_default_app)),
      _env(std::move(env))
{
    setWindowTitle(strings::fill(strings::MENU_ABOUT, {{"product", product::APP_SHORT_NAME}}));

    auto* layout = new QVBoxLayout(this);
    QLabel* name = plain_label(product::APP_NAME, this);
    QFont font = name->font();
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    name->setFont(font);
    layout->addWidget(name);

    // Without a version the whole line is left out; with a version but no pairing the shorter text
    // is used.
    if (const auto version = product::product_version(_env)) {
        const auto pairing = product::firmware_pairing(version);
        const QString line = pairing ? strings::fill(strings::ABOUT_VERSION_PAIRED,
                                                     {{"version", *version}, {"pairing", *pairing}})
                                     : strings::fill(strings::ABOUT_VERSION, {{"version", *version}});
        layout->addWidget(plain_label(line, this));
    }

    layout->addWidget(plain_label(product::COPYRIGHT, this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with the action role triggers neither `accepted` nor `rejected`, so pressing it
    // does not close the dialog. Close has the reject role, which the connection above turns into
    // closing.
    _notices_button = buttons->addButton(strings::THIRD_PARTY_NOTICES, QDialogButtonBox::ActionRole);
    connect(_notices_button, &QPushButton::clicked, this, &AboutDialog::_on_notices);
    layout->addWidget(buttons);
}

void AboutDialog::_on_notices()
{
    // The dialog itself is the parent, so a message box opens over it.
    open_notices(this, _open_file, _env);
}

}  // namespace ostravel::window
