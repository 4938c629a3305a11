/*
 * Turns one firmware version into the panel's yes/no gates and the sentences that go with them.
 * Flags come from comparing the version with fixed floors, and texts from putting the matching
 * clause into a catalogue template. Apart from the USB clause, texts are filled whether or not
 * their gate is closed, so a reader must check the flag before showing one.
 */
#include "ostravel/gui/panel/firmware_gates.h"

#include "ostravel/gui/panel/tips.h"
#include "ostravel/strings.h"

namespace ostravel::panel {

FirmwareGates firmware_gates(const versions::Firmware& firmware)
{
    using strings::fill;
    FirmwareGates gates;
    gates.sink_blocked = versions::predates(firmware, versions::LISTENER_FLOOR);
    gates.sink_note = fill(strings::FLOOR_NOTE, {{QStringLiteral("clause"), versions::sink_floor_clause(firmware)}});
    gates.mode_blocked = versions::predates(firmware, versions::DUAL_MONO_FLOOR);
    gates.mode_tip = unavailable(
        fill(strings::FLOOR_NOTE, {{QStringLiteral("clause"), versions::dual_mono_floor_clause(firmware)}}));
    gates.split_withheld = versions::split_withheld(firmware);
    // One clause feeds two texts: the split entry gives it as the bare reason, the preset selector
    // wraps it in its own sentence.
    const QString second_stream = versions::second_stream_floor_clause(firmware);
    gates.split_entry_tip = unavailable(second_stream);
    gates.split_tip = fill(strings::SPLIT_UNAVAILABLE, {{QStringLiteral("clause"), second_stream}});
    // Opposite sense to the blocked flags: true here means the firmware is new enough.
    gates.typed_offered = !versions::predates(firmware, versions::SINK_START_BY_ID_FLOOR);
    gates.usb_id_floored = versions::predates(firmware, versions::USBID_FLOOR);
    if (gates.usb_id_floored)
        gates.usb_id_clause = versions::usb_id_write_floor_clause(firmware);

    const QString rule = versions::passphrase_length_hint(firmware);
    gates.code_placeholder_picked = fill(strings::PASSPHRASE_PLACEHOLDER, {{QStringLiteral("rule"), rule}});
    gates.code_placeholder_typed = fill(strings::SINK_PASSPHRASE_PLACEHOLDER_OPTIONAL, {{QStringLiteral("rule"), rule}});
    const QString clause = versions::passphrase_length_clause(firmware);
    gates.code_tip_typed = fill(strings::SINK_PASSPHRASE_TIP_TYPED, {{QStringLiteral("clause"), clause}});
    gates.code_tip_marked = fill(strings::SINK_PASSPHRASE_TIP_MARKED, {{QStringLiteral("clause"), clause}});
    return gates;
}

}  // namespace ostravel::panel
