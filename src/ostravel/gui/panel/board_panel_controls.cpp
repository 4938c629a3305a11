// The board panel's enabling pass, run by every refresh: each control is shown or hidden,
// enabled or disabled with the reason in its tooltip, in one pass of fixed order (the role box
// here, then the Sink side, then the board-wide actions, ending with the start validation).
// Where several reasons apply one is given: the runner's refusal first, then the board's own
// state, then the panel's fields. The pass raises no request and changes no value the user is
// working on (a field with the focus, a list whose popup is open).

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tips.h"

#include "ostravel/controller/state_refusals.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/firmware_gates.h"
#include "ostravel/gui/panel/share_refusal.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

namespace panel = ostravel::panel;
namespace strings = ostravel::strings;
namespace versions = ostravel::versions;

using ostravel::panel::unavailable;
using ostravel::panel::set_tip;
using ostravel::panel::popup_open;

namespace {

// Enables or disables one entry of a selector, with its own tooltip.
void gate_entry(QComboBox* selector, int row, bool enabled, const QString& tip)
{
    auto* model = qobject_cast<QStandardItemModel*>(selector->model());
    QStandardItem* item = model ? model->item(row) : nullptr;
    if (!item)
        return;
    if (item->isEnabled() != enabled)
        item->setEnabled(enabled);
    if (item->toolTip() != tip)
        item->setToolTip(tip);
}

// The row holding `value`, taken from the row that held it last while it still does: the
// selectors' entries are fixed once built, and a search walks the model on every refresh.
int row_of(const QComboBox* selector, int& last, const QVariant& value)
{
    if (last < 0 || last >= selector->count() || selector->itemData(last) != value)
        last = selector->findData(value);
    return last;
}

std::optional<bool> shape_of(const QComboBox* mode)
{
    const QVariant data = mode->currentData();
    return data.isValid() ? std::optional<bool>(data.toBool()) : std::nullopt;
}

}  // namespace

void BoardPanel::_update_controls(const Record& record, const ostravel::BoardStatus* status,
                                  const panel::RunnerView& operation, const std::optional<QString>& listening,
                                  const std::optional<qint64>& unseen)
{
    const std::optional<QString> refusal = operation.control_refusal(status);
    const std::optional<bool> started = _device ? _device->started() : std::nullopt;
    const bool locked = started == true;
    const std::optional<QString> lock_reason =
        refusal ? refusal : locked ? std::optional<QString>(QString::fromUtf8(strings::ROLE_LOCKED)) : std::nullopt;
    const panel::EnablingPass pass{record,  status,     operation, unseen, listening.has_value(), started, locked,
                                   refusal, !refusal && !locked,   lock_reason};
    _refusal = pass.refusal;
    _runner_found_nothing = operation.found().empty();
    _runner_scanned = operation.scanned();
    _editable = pass.editable;
    _lock_reason = pass.lock_reason;

    _enable_role_controls(pass);
    _update_sink_side(pass);
    _enable_board_actions(pass);
    _revalidate();
}

void BoardPanel::_enable_role_controls(const panel::EnablingPass& pass)
{
    const ostravel::BoardStatus* status = pass.status;
    const versions::Firmware& firmware = pass.record.firmware;
    const bool listener = pass.is_listener;

    _refresh->setEnabled(!pass.refusal);
    set_tip(_refresh, pass.refusal ? unavailable(*pass.refusal) : QString::fromUtf8(strings::REFRESH_TIP));

    // Only the Stop of the board's role is touched; the other one is hidden.
    std::optional<QString> stop_reason = ostravel::stop_refusal({status, listener, pass.started, pass.unseen});
    if (pass.refusal && !pass.refusal->isEmpty())
        stop_reason = pass.refusal;
    QPushButton* stop = listener ? _sink_stop : _stop;
    stop->setEnabled(!stop_reason);
    set_tip(stop, stop_reason ? unavailable(*stop_reason)
                              : QString::fromUtf8(listener ? strings::SINK_STOP_TIP : strings::STOP_TIP));

    // Choosing the board's own role again raises it again; a running role does not lock the choice.
    const panel::FirmwareGates& gates = _gates.get(firmware, panel::firmware_gates);
    const int sink_row = row_of(_role, _rows.sink, QString(ostravel::LISTENER));
    const int role_row = listener ? sink_row : row_of(_role, _rows.source, QString(ostravel::SOURCE));
    if (role_row >= 0 && role_row != _role->currentIndex())
        _role->setCurrentIndex(role_row);
    _role->setEnabled(!pass.refusal);
    const bool blocked = gates.sink_blocked;
    if (sink_row >= 0)
        gate_entry(_role, sink_row, !blocked, blocked ? gates.sink_note : QString());
    set_tip(_role, pass.refusal ? unavailable(*pass.refusal) : blocked ? gates.sink_note : QString());

    // The shape a board no longer holding a broadcast last reported is forgotten, unless the
    // user chose one meanwhile.
    const std::optional<bool> split = status ? status->split() : std::nullopt;
    const std::optional<QVariant> last = _loaded.last(QStringLiteral("split"));
    if (status && status->not_configured() && last && !popup_open(_mode)) {
        _loaded.forget(QStringLiteral("split"));
        if (_mode->currentIndex() >= 0 && _mode->currentData() == *last)
            _mode->setCurrentIndex(-1);
    }
    _load<bool>(
        QStringLiteral("split"), split, shape_of(_mode),
        [this](bool value) { _mode->setCurrentIndex(_mode->findData(value)); }, popup_open(_mode), pass.locked);
    const bool mode_blocked = gates.mode_blocked;
    _mode->setEnabled(pass.editable && !mode_blocked);
    const bool withheld = gates.split_withheld;
    const int split_row = row_of(_mode, _rows.split, true);
    if (split_row >= 0)
        gate_entry(_mode, split_row, !withheld, withheld ? gates.split_entry_tip : QString());
    set_tip(_mode, pass.lock_reason ? unavailable(*pass.lock_reason)
                   : mode_blocked   ? gates.mode_tip
                   : withheld       ? gates.split_tip
                                    : QString::fromUtf8(strings::MODE_TIP));

    for (QWidget* widget : {static_cast<QWidget*>(_broadcast_name_caption), static_cast<QWidget*>(_broadcast_name),
                            static_cast<QWidget*>(_start), static_cast<QWidget*>(_stop), static_cast<QWidget*>(_share)})
        widget->setVisible(!listener);

    const std::optional<QString> share_why = panel::share_refusal(pass.operation, firmware, status);
    _share->setEnabled(!share_why);
    set_tip(_share, share_why ? unavailable(*share_why) : QString::fromUtf8(strings::SHARE_TIP));

    _mode->setVisible(!listener && _advanced);
    _mode_caption->setVisible(!listener && _advanced);

    const ostravel::forms::FormBoard board{firmware, pass.refusal, _in_dfu};
    if (_settings_form) {
        // A form is a dialog turned child widget: showing or hiding one costs even when nothing
        // changes, so only a change is made.
        if (_settings_form->isHidden() != listener)
            _settings_form->setHidden(listener);
        _settings_form->set_advanced(_advanced);
        _settings_form->update_from(board, status, !listener && pass.locked, shape_of(_mode));
    }
    if (_listener_form) {
        const bool hide_listener = !(listener && _advanced);
        if (_listener_form->isHidden() != hide_listener)
            _listener_form->setHidden(hide_listener);
        _listener_form->update_from(board, status, listener && pass.locked);
    }

    for (QWidget* widget : {static_cast<QWidget*>(_scan), static_cast<QWidget*>(_found),
                            static_cast<QWidget*>(_sink_start), static_cast<QWidget*>(_sink_stop)})
        widget->setVisible(listener);

    _offer_typed(gates.typed_offered);
}
