// The board panel's one refresh: the device box from the board's row (connection state and its
// pulse, the broadcast signal, the role badge, the offline look, the identity, firmware and USB
// identifier lines, the Update… and Dismiss buttons), then the four updaters in their order.
// Every write that would restyle, restart or repaint something is guarded by a change.

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tips.h"

#include "ostravel/gui/panel/signal.h"
#include "ostravel/gui/panel/state_style.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/motion.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>

namespace panel = ostravel::panel;
namespace strings = ostravel::strings;

using ostravel::panel::set_tip;

namespace {

void set_text(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// `rest` is appended after the semicolon and must bring its own leading space and closing
// semicolon: "#c8891a" with " font-size: 16px;" gives "color: #c8891a; font-size: 16px;".
QString colour_sheet(const QString& colour, const QString& rest = QString())
{
    return QStringLiteral("color: ") + colour + QLatin1Char(';') + rest;
}

// Qt does not evaluate style sheet selectors again when a dynamic property changes. Unpolishing
// and polishing the widget makes the new value take effect.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

// Wraps the live runner and update flow in views and hands them to the overload that does the
// work. The views sit on the stack, so that overload must not keep their addresses. The device
// needs a runner and a record; `update` may be null.
void BoardPanel::update_from(const DevicePtr& device, const ostravel::dfu::UpdateFlow* update,
                             const std::optional<panel::UpdateRefusals>& firmware, bool advanced)
{
    const panel::RunnerLens operation(*device->runner, *device->record);
    if (update) {
        const panel::FlowLens flow(*update);
        update_from(device, operation, &flow, firmware, advanced);
    } else {
        // A null update makes _update_operation report from the runner instead of a firmware
        // update.
        update_from(device, operation, nullptr, firmware, advanced);
    }
}

// The light path: it redraws the operation line, the retry offer and the update brief, and leaves
// the rest of the panel as the last full refresh drew it.
void BoardPanel::update_operation_from(const DevicePtr& device, const ostravel::dfu::UpdateFlow* update)
{
    // Set first, because the retry offer is decided from _device's role facts.
    _device = device;
    const panel::RunnerLens operation(*device->runner, *device->record);
    if (update) {
        const panel::FlowLens flow(*update);
        _update_operation(*device->record, operation, &flow);
    } else {
        _update_operation(*device->record, operation, nullptr);
    }
}

// The order matters. _device, _in_dfu and _advanced are members the updaters read, so they are set
// before the updaters that need them, and the state row comes last because it reads what the
// status line was given.
void BoardPanel::update_from(const DevicePtr& device, const panel::RunnerView& operation,
                             const panel::UpdateView* update, const std::optional<panel::UpdateRefusals>& firmware,
                             bool advanced)
{
    _device = device;
    const Record& record = *device->record;
    // May be null when there is no status, so each use here tests it first or passes it on.
    const ostravel::BoardStatus* status = device->status.get();
    const std::optional<QString>& listening = device->listening;
    const QString state = ostravel::to_text(record.state);
    const bool connected = record.state == ostravel::BoardState::Connected;

    const panel::StateStyle look = panel::state_style(state);
    ostravel::theme::style(_indicator,
                           colour_sheet(ostravel::theme::state_colour(state, look.colour), QStringLiteral(" font-size: 16px;")));
    set_text(_state, look.caption);
    panel::style(&_status, colour_sheet(ostravel::theme::colour(QStringLiteral("muted"))));

    _sync_pulse(state);

    const panel::BroadcastSignal signal = panel::broadcast_signal(status, listening, device->unseen);
    // Concerns only a Source: its last broadcast read failed, so the signal may be out of date. It
    // is then drawn dimmed even though the board is connected.
    const bool stale_read = !listening && status && status->broadcast.error.has_value();
    const bool dim = !connected || stale_read;
    set_text(_signal_icon, signal.glyph);
    ostravel::theme::style(_signal_icon, colour_sheet(dim ? panel::_dimmed(signal.colour) : signal.colour,
                                                      QStringLiteral(" font-size: 16px;")));
    set_text(_signal_word, signal.word);
    const QString bold = QStringLiteral("font-weight: 600;");
    // Undimmed, the word gets only its weight and takes its colour from the surrounding style;
    // dimmed, it gets a faded muted colour as well.
    ostravel::theme::style(
        _signal_word,
        dim ? colour_sheet(panel::_dimmed(ostravel::theme::colour(QStringLiteral("muted"))), QLatin1Char(' ') + bold)
            : bold);

    if (listening) {
        // A Sink's badge is lit once it listens to something other than the unjoined text, and
        // only while connected.
        _badge->show_role(QString(ostravel::LISTENER), *listening != QString::fromUtf8(ostravel::UNJOINED) && connected,
                          connected);
    } else {
        // A streaming key is not enough. If the last read of the broadcast failed, the badge goes
        // unlit although the key still says streaming.
        const bool on_air = connected && status && status->broadcast_key() == ostravel::STREAMING_NUMBER &&
                            !status->broadcast.error.has_value();
        _badge->show_role(QString(ostravel::SOURCE), on_air, connected);
    }

    // The style sheet selects on "offline"; only a flip is repolished, and only a flip after the
    // first refresh draws the eye with a settle. The member mirrors the property, so a steady
    // refresh does not look a dynamic property up by name.
    const bool offline = record.state == ostravel::BoardState::Disconnected;
    if (_offline != offline) {
        _offline = offline;
        // The property must hold its new value before the loop below, since polishing is when the
        // style sheet looks at it.
        setProperty("offline", offline);
        for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(_device_box),
                                static_cast<QWidget*>(_role_frame)})
            repolish(widget);
        if (_last_conn_state)
            ostravel::motion::settle(this);
    }
    // Stored only after the flip check, which knows the first refresh by this member being empty.
    // The show and hide events reuse it for the pulse.
    _last_conn_state = state;

    _update_board_name(status, operation.control_refusal(status));

    const QString port = record.port.value_or(QString::fromUtf8("\u2014"));
    // A missing or empty serial gives way to the record's key, so the tooltip has something to
    // identify the board by. An identity that is not stable gets a note after it.
    QString identity = record.serial.value_or(QString());
    if (identity.isEmpty())
        identity = record.key;
    if (!record.stable_identity)
        identity += QString::fromUtf8(strings::NO_SERIAL_NOTE);
    const QString detail = record.detail.value_or(QString());
    // A detail text takes the port's place on the line; the port can still be read in the tooltip.
    set_text(_identity, detail.isEmpty() ? port : detail);
    set_tip(_identity, strings::fill(strings::IDENTITY_LINE, {{QStringLiteral("port"), port},
                                                               {QStringLiteral("identity"), identity}}));
    _identity->setTextInteractionFlags(Qt::TextSelectableByMouse);

    set_text(_firmware, record.firmware.value_or(QString()));
    QStringList answer;
    // Each line is escaped before joining, so the line breaks between them are not escaped along
    // with the board's text.
    for (const QString& line : record.firmware_detail)
        answer << ostravel::shown_text(line);
    set_tip(_firmware, answer.join(QLatin1Char('\n')));
    // One optional decides all three: without a flag the label is emptied, hidden and given an
    // empty tip, so nothing is left from an earlier firmware version.
    const auto flag = ostravel::versions::flag_reason(record.firmware);
    ostravel::theme::style(_version_flag, colour_sheet(ostravel::theme::state_colour(QStringLiteral("identifying"),
                                                                                   QStringLiteral("#c8891a"))));
    set_text(_version_flag, flag ? strings::fill(strings::VERSION_FLAG, {{QStringLiteral("word"), flag->flag}}) : QString());
    _version_flag->setVisible(flag.has_value());
    set_tip(_version_flag,
            flag ? strings::fill(strings::VERSION_FLAG_TIP, {{QStringLiteral("sentence"), flag->sentence}}) : QString());

    // Nothing is read from a board in DFU mode. The USB line, the status line and the settings
    // forms all take that from here, and show what the board has not given as a value that
    // cannot come rather than "Reading…".
    _in_dfu = record.state == ostravel::BoardState::InDfuMode;
    // The runner is asked for a stored USB identifier only while the board is connected; in other
    // states, DFU mode included, the line is described without one.
    const std::optional<ostravel::UsbIds> stored = connected ? operation.usb_id_stored() : std::nullopt;
    set_text(_usb_id, ostravel::describe_usb_id(record, status, stored, _in_dfu));
    set_tip(_usb_id, QString::fromUtf8(strings::USB_ID_TIP));

    // Without refusals passed in, the button and its tip stay as they were. In DFU mode a separate
    // refusal counts, so a reason that blocks a normal update does not by itself block this one.
    if (firmware) {
        const std::optional<QString>& refusal = _in_dfu ? firmware->dfu_refusal : firmware->refusal;
        fw_update->setEnabled(!refusal);
        set_tip(fw_update, refusal ? strings::fill(strings::UNAVAILABLE, {{QStringLiteral("reason"), *refusal}})
                                   : QString::fromUtf8(_in_dfu ? strings::FW_DFU_TIP : strings::FW_UPDATE_TIP));
    }

    // Only a Disconnected board can be dismissed. One in DFU mode is not connected either, but
    // keeps the button hidden.
    _dismiss->setEnabled(offline);
    _dismiss->setVisible(offline);

    _reserve_marks_band();
    // Must come before _update_status, which uses it to decide whether the status line is visible.
    _advanced = advanced;

    _update_status(record, status, listening, device->unseen, device->listening_carried, device->joined_source_id,
                   device->joined_with_code);
    _update_operation(record, operation, update);
    _update_controls(record, status, operation, listening, device->unseen);
    // Has to follow _update_status: called earlier, the chip's tooltip would carry the sentence of
    // the previous refresh.
    _update_state_row(listening, status);
}

// Called from the refresh and from the show and hide events, so it must stand being repeated. A
// pulse needs a pulsing state and an animated theme; an absent state counts as not pulsing.
void BoardPanel::_sync_pulse(const std::optional<QString>& state)
{
    // A running pulse is never restarted, so it breathes on evenly across refreshes.
    const bool pulsing = state && panel::PULSING_STATES().count(*state) > 0 && ostravel::theme::active().animated;
    const bool shown = ostravel::motion::in_view(this);
    // A new pulse starts only in view. If a pulsing state arrives while the panel is out of view,
    // nothing starts until a later call finds it shown.
    if (pulsing && !_pulse && shown) {
        _pulse = ostravel::motion::start_pulse(_indicator);
    } else if (!pulsing && _pulse) {
        // Cleared after stopping, so the next pulsing state starts a fresh animation rather than
        // finding the old pointer.
        ostravel::motion::stop_pulse(_indicator, _pulse);
        _pulse = nullptr;
    }
    // Being out of view does not end a pulse whose state still calls for one; it is only passed on
    // here. This is also reached with no pulse at all, so a null pointer must be accepted.
    ostravel::motion::hold(_pulse, shown);
}

// Before the first refresh the last state is empty, so showing the panel starts no pulse.
void BoardPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    _sync_pulse(_last_conn_state);
}

void BoardPanel::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    _sync_pulse(_last_conn_state);
}
