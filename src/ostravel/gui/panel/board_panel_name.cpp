// The board's own Bluetooth device name in the device box: the field follows the polled name
// without overwriting what the user typed or is typing, says in its placeholder and tooltip
// when the last read failed or was not understood, and Apply is offered only for an acceptable
// name that differs from the board's. Apply's state follows the typed text at the next refresh.

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tips.h"

#include "ostravel/control/board_validation.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"

#include <QLineEdit>
#include <QPushButton>

namespace strings = ostravel::strings;

using ostravel::panel::unavailable;
using ostravel::panel::set_tip;

void BoardPanel::_update_board_name(const ostravel::BoardStatus* status, const std::optional<QString>& refusal)
{
    const ostravel::Reading* reading = status ? &status->device_name : nullptr;
    std::optional<QString> polled;
    if (reading && !reading->unrecognised && !reading->placeholder)
        polled = reading->text;

    if (polled) {
        const QString typed = _label->text().trimmed();
        if (typed == *polled) {
            _board_name_shown = polled;
        } else if (typed == _board_name_shown.value_or(QString()).trimmed() && !_label->hasFocus()) {
            _label->setText(*polled);
            _board_name_shown = polled;
        }
    }

    QString placeholder = QString::fromUtf8(strings::BOARD_NAME_PLACEHOLDER);
    QString tip = QString::fromUtf8(strings::BOARD_NAME_TIP);
    if (reading && reading->error && !reading->error->isEmpty()) {
        placeholder = strings::fill(strings::NAME_NOT_READ, {{QStringLiteral("failure"), *reading->error}});
        tip = strings::fill(strings::LAST_READ_FAILED, {{QStringLiteral("failure"), *reading->error}});
    } else if (reading && reading->unrecognised) {
        placeholder = tip = QString::fromUtf8(strings::ANSWER_NOT_RECOGNISED);
    }
    if (_label->placeholderText() != placeholder)
        _label->setPlaceholderText(placeholder);
    set_tip(_label, tip);

    const QString typed = _label->text().trimmed();
    const std::optional<QString> problem = ostravel::describe_board_name_problem(typed);
    const bool unchanged = polled && typed == *polled;
    _label->setEnabled(!refusal);
    _apply_board_name->setEnabled(!refusal && !problem && !unchanged);
    const QString apply_tip = refusal   ? unavailable(*refusal)
                              : problem ? unavailable(*problem)
                              : unchanged ? QString::fromUtf8(strings::BOARD_NAME_UNCHANGED)
                                          : QString::fromUtf8(strings::BOARD_NAME_APPLY_TIP);
    set_tip(_apply_board_name, apply_tip);
}
