#pragma once
// The About dialog and the opening of the three documents that ship beside the program: the
// third-party notices, the user guide and the AT command specification. A document is handed
// to the desktop's default application; when this copy of the program has no such file, or the
// desktop cannot open it, a message box says so and nothing else happens.
//
// Two seams serve tests and callers alike: the opener (what hands a path to an application)
// and the environment in which the shipped files and the version are looked up. Every call
// looks its document up afresh, so a file added or removed while the program runs is found or
// missed the next time. GUI thread only; the message boxes and the dialog are modal.

#include "ostravel/product.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;

namespace ostravel::window {

// Hands a document's path to an application: true when it was taken, false otherwise.
using DocumentOpener = std::function<bool(const QString& path)>;

// Asks the desktop to open the local file at `path` with its default application.
bool open_with_default_app(const QString& path);

// Opens the document at `path` with `open_file` (the desktop's default application when none).
// No path: an information box titled `title` says this run has no `what`. The opener answers
// false (or throws): a warning box titled `title` names the `what` and gives the full path.
void open_shipped_document(QWidget* parent, const QString& title, const QString& what,
                           const std::optional<QString>& path, const DocumentOpener& open_file = {});

// The three documents, each looked up in `env` at the moment of the call.
void open_notices(QWidget* parent, const DocumentOpener& open_file = {},
                  const product::Environment& env = product::running_environment());
void open_guide(QWidget* parent, const DocumentOpener& open_file = {},
                const product::Environment& env = product::running_environment());
void open_at_spec(QWidget* parent, const DocumentOpener& open_file = {},
                  const product::Environment& env = product::running_environment());

// The product's name, its version (when one is found, paired with the firmware it was made
// for), the maker's notice, and the buttons Third-party notices (which leaves the dialog open)
// and Close. The version is read when the dialog is built.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr, DocumentOpener open_file = {},
                         product::Environment env = product::running_environment());

    QPushButton* notices_button() const { return _notices_button; }

private:
    void _on_notices();

    DocumentOpener _open_file;
    product::Environment _env;
    QPushButton* _notices_button = nullptr;
};

}  // namespace ostravel::window
