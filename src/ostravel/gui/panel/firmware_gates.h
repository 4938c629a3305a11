#pragma once
// What the board panel decides from the firmware text alone: whether the Sink role, the preset
// shapes, the second stream, a typed Sink target and a new USB identifier are offered, and the
// tooltips and placeholders that say why not or what the passphrase must be. Worked out once per
// firmware text (see `FirmwareMemo`), not on every refresh.

#include "ostravel/versions.h"

#include <QString>

namespace ostravel::panel {

struct FirmwareGates
{
    bool sink_blocked = false;   // the firmware predates the Sink role
    QString sink_note;           // the role entry's and selector's note while blocked
    bool mode_blocked = false;   // the firmware predates the preset shapes
    QString mode_tip;            // the preset selector's tooltip while blocked
    bool split_withheld = false; // the second stream is withheld
    QString split_entry_tip;     // the split entry's tooltip while withheld
    QString split_tip;           // the preset selector's tooltip while withheld
    bool typed_offered = false;  // a Sink target may be typed by name
    bool usb_id_floored = false; // the firmware predates writing the USB identifier
    QString usb_id_clause;       // why, while floored
    // The Sink's passphrase field: placeholder with a broadcast picked from the list and without
    // (typed), and the tooltip for each.
    QString code_placeholder_picked;
    QString code_placeholder_typed;
    QString code_tip_marked;
    QString code_tip_typed;
};

FirmwareGates firmware_gates(const versions::Firmware& firmware);

}  // namespace ostravel::panel
