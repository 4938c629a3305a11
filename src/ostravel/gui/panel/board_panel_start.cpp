// Start validation: the only code that enables the two Start buttons. The button of the board's
// role goes live only when the board may take a start now and the configuration Start would
// send passes the validators; the start-reason line under the role box says why not when the
// fault lies in the panel's own fields. It runs at the end of every refresh and on every edit
// of a field that feeds the configuration, so Start follows the user's typing at once.

#include "ostravel/gui/panel/board_panel.h"

#include "ostravel/control/sink_validation.h"
#include "ostravel/control/source_check.h"
#include "ostravel/controller/state_refusals.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace strings = ostravel::strings;
using strings::fill;

void BoardPanel::_revalidate()
{
    if (!_device)
        return;
    const bool listener = _device->is_listener();
    QPushButton* start = listener ? _sink_start : _start;
    const bool started = _device->started() == true;

    // The fields are judged only for a board that may start now: the refusal and a running
    // role speak in the tooltip alone.
    const std::optional<QString> problem = !_refusal && !started ? _start_problem(_device) : std::nullopt;
    std::optional<QString> reason = _refusal;
    if (!reason)
        reason = ostravel::start_refusal(ostravel::role_facts(*_device));
    if (!reason)
        reason = problem;

    start->setEnabled(!reason);
    QString tip;
    if (reason)
        tip = fill(strings::UNAVAILABLE, {{QStringLiteral("reason"), *reason}});
    else if (!listener)
        tip = QString::fromUtf8(strings::START_TIP);
    else
        tip = QString::fromUtf8(_typed() ? strings::SINK_START_TIP_TYPED : strings::SINK_START_TIP);
    tip = ostravel::gui::plain_tip(tip);
    if (start->toolTip() != tip)
        start->setToolTip(tip);

    const QString line = problem ? fill(strings::START_BLOCKED, {{QStringLiteral("reason"), *problem}}) : QString();
    if (_start_reason->text() != line)
        _start_reason->setText(line);
    _start_reason->setVisible(!line.isEmpty());
    ostravel::theme::style(_start_reason, QStringLiteral("color: ") +
                                              ostravel::theme::colour(QStringLiteral("caution")) + QLatin1Char(';'));
}

std::optional<QString> BoardPanel::_start_problem(const DevicePtr& device) const
{
    const std::optional<ostravel::panel::RoleConfig> config = role_config();
    if (!config || !device)
        return std::nullopt;
    const ostravel::versions::Firmware& firmware = device->record->firmware;
    const ostravel::BoardStatus* status = device->status.get();
    if (const auto* source = std::get_if<ostravel::SourceConfig>(&*config))
        return ostravel::describe_source_problem(*source, firmware, status);
    const auto& sink = std::get<ostravel::SinkConfig>(*config);
    if (_runner_found_nothing && !sink.name)
        return _nothing_found_for(_runner_scanned, _found->isEditable());
    return ostravel::describe_sink_problem(sink, firmware, status);
}
