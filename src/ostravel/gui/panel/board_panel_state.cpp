// The board panel's refresh from its board row and the handlers that re-derive its state.
//
// These are seams: the panel's state rules (signal, status and operation lines, enabling with
// reasons, the found list and the Sink target, start validation) fill them in. Until then a
// refresh keeps the row, the DFU mode, the view switch and the marks band, shows the rows and
// the settings form of the board's role and feeds that form; every other handler leaves the
// panel as it is. The update brief's display is complete: the widest-size probe measures it.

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

void BoardPanel::update_from(const DevicePtr& device, const ostravel::dfu::UpdateFlow* update,
                             const std::optional<ostravel::panel::UpdateRefusals>& /*firmware*/, bool advanced)
{
    _device = device;
    const Record& record = *device->record;
    const ostravel::BoardStatus* status = device->status.get();
    const ostravel::OperationRunner& operation = *device->runner;
    _in_dfu = record.state == ostravel::BoardState::InDfuMode;
    _reserve_marks_band();
    _advanced = advanced;
    _update_status(record, status, device->listening, device->unseen, device->listening_carried,
                   device->joined_source_id, device->joined_with_code);
    _update_operation(record, operation, update);
    _update_controls(record, status, operation, device->listening, device->unseen);
    _update_state_row(device->listening, status);
}

void BoardPanel::_update_board_name(const ostravel::BoardStatus* /*status*/, const std::optional<QString>& /*refusal*/)
{
}

void BoardPanel::_update_status(const Record& /*record*/, const ostravel::BoardStatus* /*status*/,
                                const std::optional<QString>& /*listening*/, const std::optional<qint64>& /*unseen*/,
                                bool /*listening_carried*/, const std::optional<QString>& /*joined_source_id*/,
                                bool /*joined_with_code*/)
{
}

void BoardPanel::_update_operation(const Record& /*record*/, const ostravel::OperationRunner& /*operation*/,
                                   const ostravel::dfu::UpdateFlow* /*update*/)
{
    _operation_progress = false;
}

void BoardPanel::_update_controls(const Record& record, const ostravel::BoardStatus* status,
                                  const ostravel::OperationRunner& operation,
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
            _settings_form->update_from(record, status, operation, locked,
                                        shape.isValid() ? std::optional<bool>(shape.toBool()) : std::nullopt);
        }
    }
    if (_listener_form) {
        _listener_form->setVisible(listener);
        if (listener)
            _listener_form->update_from(record, status, operation, locked);
    }
}

void BoardPanel::_update_state_row(const std::optional<QString>& /*listening*/, const ostravel::BoardStatus* /*status*/)
{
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

QString BoardPanel::_nothing_found(const ostravel::OperationRunner& /*operation*/, bool /*typed*/)
{
    return QString();
}

int BoardPanel::_update_brief_bound() const
{
    return _update_brief->fontMetrics().horizontalAdvance(ostravel::panel::widest_update_brief()) + 4;
}

void BoardPanel::_show_update_brief(const QString& brief, const QString& whole, bool ok)
{
    _update_brief_full = brief;
    const int bound = _update_brief_bound();
    _update_brief->setMaximumWidth(bound);
    const QString drawn = _update_brief->fontMetrics().elidedText(brief, Qt::ElideRight, bound);
    if (_update_brief->text() != drawn)
        _update_brief->setText(drawn);
    const QString tip = ostravel::gui::plain_tip(whole);
    if (_update_brief->toolTip() != tip)
        _update_brief->setToolTip(tip);
    ostravel::theme::style(_update_brief, QStringLiteral("color: ") +
                                              ostravel::theme::colour(ok ? QStringLiteral("muted") : QStringLiteral("alert")) +
                                              QLatin1Char(';'));
    _update_brief->setVisible(!brief.isEmpty());
}
