// The board panel's enabling pass and the handlers that re-derive its state.
//
// These are seams: the enabling rules, the found list and the Sink target, and the start
// validation fill them in. Until then the enabling pass shows the rows and the settings form
// of the board's role and feeds that form; every other handler leaves the panel as it is.

#include "ostravel/gui/panel/board_panel.h"

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void BoardPanel::_update_controls(const Record& record, const ostravel::BoardStatus* status,
                                  const ostravel::panel::RunnerView& operation,
                                  const std::optional<QString>& listening, const std::optional<qint64>& /*unseen*/)
{
    // The least that shows a board in its role: which rows and which form stand.
    const bool listener = listening.has_value();
    for (QWidget* widget : {static_cast<QWidget*>(_broadcast_name_caption), static_cast<QWidget*>(_broadcast_name),
                            static_cast<QWidget*>(_start), static_cast<QWidget*>(_stop), static_cast<QWidget*>(_share)})
        widget->setVisible(!listener);
    _mode->setVisible(!listener && _advanced);
    _mode_caption->setVisible(!listener && _advanced);
    for (QWidget* widget : {static_cast<QWidget*>(_scan), static_cast<QWidget*>(_found), static_cast<QWidget*>(_exact),
                            static_cast<QWidget*>(_sink_start), static_cast<QWidget*>(_sink_stop),
                            static_cast<QWidget*>(_sink_code_caption), static_cast<QWidget*>(_sink_code)})
        widget->setVisible(listener);
    for (QWidget* widget : {static_cast<QWidget*>(_explore), static_cast<QWidget*>(_stream_caption),
                            static_cast<QWidget*>(_stream)})
        widget->setVisible(listener && _advanced);
    const QString input_caption = listener ? ostravel::panel::OUTPUT_LABEL() : ostravel::panel::INPUT_LABEL();
    if (_input_label->text() != input_caption)
        _input_label->setText(input_caption);

    const bool locked = _device && _device->started() == true;
    if (_settings_form) {
        _settings_form->setVisible(!listener);
        if (!listener) {
            const QVariant shape = _mode->currentData();
            _settings_form->set_advanced(_advanced);
            _settings_form->update_from(ostravel::forms::FormBoard{record.firmware, operation.control_refusal(status)}, status, locked,
                                        shape.isValid() ? std::optional<bool>(shape.toBool()) : std::nullopt);
        }
    }
    if (_listener_form) {
        _listener_form->setVisible(listener);
        if (listener)
            _listener_form->update_from(ostravel::forms::FormBoard{record.firmware, operation.control_refusal(status)}, status, locked);
    }
}

void BoardPanel::_offer_typed(bool /*offered*/) {}
void BoardPanel::_target_typed(const QString& /*text*/) {}
void BoardPanel::_sync_target() {}

void BoardPanel::_target_changed()
{
    _sync_target();
    _revalidate();
}

void BoardPanel::_user_chose()
{
    _field_at_stop.reset();
}

void BoardPanel::_revalidate() {}

std::optional<QString> BoardPanel::_start_problem(const DevicePtr& /*device*/) const
{
    return std::nullopt;
}

QString BoardPanel::_nothing_found(const ostravel::panel::RunnerView& /*operation*/, bool /*typed*/)
{
    return QString();
}
