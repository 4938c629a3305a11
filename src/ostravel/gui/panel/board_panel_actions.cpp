// The last stretch of the enabling pass: the Source's broadcast name loaded without overwriting
// what the user types, Save marked while settings are unsaved (and warning that a running
// broadcast is saved as running), factory reset and restart, the USB identifier change behind
// its firmware floor, and the list of the board's audio devices.

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tips.h"

#include "ostravel/control/source_steps.h"
#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace panel = ostravel::panel;
namespace strings = ostravel::strings;
using strings::fill;

using ostravel::panel::unavailable;
using ostravel::panel::set_tip;

void BoardPanel::_enable_board_actions(const panel::EnablingPass& pass)
{
    const ostravel::BoardStatus* status = pass.status;
    const std::optional<QString>& refusal = pass.refusal;

    const ostravel::Reading* name = status ? &status->name : nullptr;
    const std::optional<QString> polled_name =
        name && !name->unrecognised && !name->placeholder ? name->text : std::nullopt;
    _load<QString>(
        QStringLiteral("name"), polled_name, _broadcast_name->text().trimmed(),
        [this](const QString& text) { _broadcast_name->setText(text); }, _broadcast_name->hasFocus(), pass.locked);
    _broadcast_name->setEnabled(pass.editable);
    set_tip(_broadcast_name, pass.lock_reason ? unavailable(*pass.lock_reason) : QString());

    const bool unsaved = pass.operation.unsaved();
    ostravel::theme::style(_save, unsaved ? QStringLiteral("color: ") + ostravel::theme::colour(QStringLiteral("caution")) +
                                                QStringLiteral("; font-weight: bold;")
                                          : QString());
    QString save_ready = QString::fromUtf8(unsaved ? strings::SAVE_TIP_UNSAVED : strings::SAVE_TIP_SAVED);
    // Saving a running broadcast makes the board start it by itself at every power-up.
    if (!pass.is_listener && status && status->streaming() && !refusal && unsaved)
        save_ready = fill(strings::TIP_WITH_NOTE, {{QStringLiteral("tip"), QString::fromUtf8(strings::SAVE_TIP_UNSAVED)},
                                                   {QStringLiteral("note"), QString::fromUtf8(strings::SELF_START_ON_SAVE)}});
    const std::pair<QPushButton*, QString> actions[] = {{_save, save_ready},
                                                        {_reset, QString::fromUtf8(strings::FACTORY_DEFAULTS_TIP)},
                                                        {_restart, QString::fromUtf8(strings::RESTART_TIP)}};
    for (const auto& [button, ready] : actions) {
        button->setEnabled(!refusal);
        set_tip(button, refusal ? unavailable(*refusal) : ready);
    }

    std::optional<QString> usb_reason = refusal;
    if (!usb_reason) {
        const panel::FirmwareGates& gates = _gates.get(pass.record.firmware, panel::firmware_gates);
        if (gates.usb_id_floored)
            usb_reason = gates.usb_id_clause;
    }
    _usb_id_change->setVisible(_advanced);
    _usb_id_change->setEnabled(!usb_reason);
    set_tip(_usb_id_change, usb_reason ? unavailable(*usb_reason) : QString::fromUtf8(strings::USB_ID_CHANGE_TIP));

    // The list is refilled only when the board's devices changed, and its selection moves only
    // while the list is closed.
    std::vector<std::pair<qint64, QString>> options;
    if (status)
        options.assign(status->devices.begin(), status->devices.end());
    bool same = int(options.size()) == _input->count();
    for (int row = 0; same && row < _input->count(); ++row)
        same = _input->itemData(row) == QVariant(options[size_t(row)].first) &&
               _input->itemText(row) == options[size_t(row)].second;
    if (!same) {
        _input->clear();
        for (const auto& [index, device] : options)
            _input->addItem(device, index);
    }
    if (!_input->view()->isVisible()) {
        const int wanted = status && status->source_index ? _input->findData(*status->source_index) : -1;
        if (wanted != _input->currentIndex())
            _input->setCurrentIndex(wanted);
    }
    _input->setEnabled(!refusal && !options.empty());
    const QString caption = pass.is_listener ? panel::OUTPUT_LABEL() : panel::INPUT_LABEL();
    if (_input_label->text() != caption)
        _input_label->setText(caption);
    set_tip(_input, refusal ? unavailable(*refusal)
                            : QString::fromUtf8(pass.is_listener ? strings::OUTPUT_TIP : strings::INPUT_TIP));
}
