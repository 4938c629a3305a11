// Sharing a Source board's broadcast from the main window: the share dialog, opened window-modal
// for a board whose broadcast can be shared, and forgotten and deleted when it finishes. A
// request the panel would refuse is ignored here without a word: the panel's disabled Share
// button already carries the reason.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/gui/panel/share_refusal.h"
#include "ostravel/gui/share/share_dialog.h"
#include "ostravel/share/source_share.h"

namespace ostravel::window {

void MainWindow::_on_share(const QString& key)
{
    _handled([&] {
        const DevicePtr row = _devices.get(key);
        if (!row)
            return;
        if (panel::share_refusal(*row->runner, *row->record, row->status.get()))
            return;
        const bau::ShareAnswer answer = bau::source_share(row->status.get(), row->record->firmware);
        if (!answer.share)
            return;
        auto* dialog = new gui::ShareDialog(*answer.share, this, _pick_share_path);
        // Bound now: whichever dialog finishes is the one forgotten and deleted.
        connect(dialog, &QDialog::finished, this, [this, dialog] { _share_finished(dialog); });
        _share_dialog = dialog;
        dialog->open();
    });
}

void MainWindow::_share_finished(gui::ShareDialog* dialog)
{
    if (_share_dialog == dialog)
        _share_dialog = nullptr;
    dialog->deleteLater();
}

gui::ShareDialog* MainWindow::share_dialog() const
{
    return _share_dialog;
}

}  // namespace ostravel::window
