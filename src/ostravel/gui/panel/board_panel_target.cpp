// The Sink's target in the board panel: a broadcast picked from the found box, or, where the
// firmware allows it, a name typed into the same box. These keep the choice coherent: the box
// turned editable or pick-only, typing over a picked entry turning it into a typed name, the
// Exact-name box and the Sink passphrase row following the target, and the sentence for an
// empty list.
//
// A typed name equal to an entry's text is never silently turned into a pick: the editable
// box inserts nothing, completes nothing and ignores its line edit's end of editing. Changes
// made by code never reach the slots of the user's choices.

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tips.h"

#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace strings = ostravel::strings;
namespace versions = ostravel::versions;

using ostravel::panel::unavailable;
using ostravel::panel::set_tip;

void BoardPanel::_offer_typed(bool offered)
{
    if (_found->isEditable() == offered)
        return;
    const QSignalBlocker quiet(_found);
    _found->setEditable(offered);
    if (!offered)
        return;
    // Each time the box becomes editable it has a new line edit, set up afresh.
    QLineEdit* edit = _found->lineEdit();
    edit->setPlaceholderText(QString::fromUtf8(strings::FOUND_PLACEHOLDER));
    _found->setInsertPolicy(QComboBox::NoInsert);
    _found->setCompleter(nullptr);
    disconnect(edit, &QLineEdit::editingFinished, nullptr, nullptr);
    connect(edit, &QLineEdit::textEdited, this, &BoardPanel::_target_typed);
    if (_found->currentIndex() >= 0)
        _found->setEditText(_found->itemText(_found->currentIndex()));
}

void BoardPanel::_target_typed(const QString& text)
{
    _user_chose();
    if (_found->currentIndex() < 0)
        return;  // the box's own edit-text signal brings the change
    QLineEdit* edit = _found->lineEdit();
    const int cursor = edit->cursorPosition();
    {
        const QSignalBlocker quiet(_found);
        _found->setCurrentIndex(-1);
        _found->setEditText(text);
    }
    edit->setCursorPosition(cursor);
    _target_changed();
}

void BoardPanel::_target_changed()
{
    _sync_target();
    _revalidate();
}

void BoardPanel::_user_chose()
{
    _field_at_stop.reset();
}

void BoardPanel::_sync_target()
{
    if (!_device)
        return;
    const bool listener = _device->is_listener();
    const versions::Firmware& firmware = _device->record->firmware;
    const bool picked = _picked().has_value();

    _exact->setVisible(listener && _found->isEditable());
    _exact->setEnabled(_editable && !picked);
    set_tip(_exact, _lock_reason ? unavailable(*_lock_reason)
                    : !picked    ? QString::fromUtf8(strings::EXACT_NAME_TIP)
                                 : unavailable(QString::fromUtf8(strings::EXACT_NAME_PICKED)));

    const bool offered = _code_offered();
    _sink_code_caption->setVisible(offered);
    _sink_code->setVisible(offered);
    _sink_code->setEnabled(_editable);
    const ostravel::panel::FirmwareGates& gates = _gates.get(firmware, ostravel::panel::firmware_gates);
    const QString& placeholder = picked ? gates.code_placeholder_picked : gates.code_placeholder_typed;
    if (_sink_code->placeholderText() != placeholder)
        _sink_code->setPlaceholderText(placeholder);
    set_tip(_sink_code, _lock_reason ? unavailable(*_lock_reason)
                        : !picked    ? gates.code_tip_typed
                                     : gates.code_tip_marked);
}

QString BoardPanel::_nothing_found(const ostravel::panel::RunnerView& operation, bool typed)
{
    return _nothing_found_for(operation.scanned(), typed);
}

QString BoardPanel::_nothing_found_for(bool scanned, bool typed)
{
    if (scanned)
        return QString::fromUtf8(typed ? strings::NOTHING_FOUND_AGAIN_OR_TYPE : strings::NOTHING_FOUND_AGAIN);
    return QString::fromUtf8(typed ? strings::NOTHING_FOUND_YET_OR_TYPE : strings::NOTHING_FOUND_YET);
}
