#pragma once
// The steps of a Source broadcast, one AT command each, addressed to the broadcast instance in
// the operation state, and the small rules around them. Pure: a factory returns a new Step and
// sends nothing.
//
//   _delete_step               AT+PBSRCDEL=<instance>; an absent broadcast (22) counts as deleted
//   _create_step               AT+PBSRCCREATE; its answer's number becomes "instance" and "created"
//   _configure_step(tag)       AT+PBSRCCONF=<instance>,"<tag>","<state[tag]>" on a new broadcast
//   _configure_in_place_step   the same on the broadcast the board already holds
//   _start_step                AT+PBSRCSTART=<instance>
//   _subgroups_step(count)     AT+PBSRCCONF=<instance>,"SUBGROUPS",<count>
//   _subgroup_step(...)        AT+PBGRPCONF=<instance>,<subgroup>,"<tag>",<value>
//   _stream_location_step(...) AT+PBSTRMCONF=<instance>,<subgroup>,<stream>,"LOC",<location>
//   _setting_step(...)         AT+PBSRCCONF=<instance>,"<tag>",<rendered as given>
//
// Only "instance" and a configure step's tag value are read from the state, when the command
// is built, so every step after a create addresses the broadcast the board just created.
// Every step that changes a broadcast's settings or streams, refused in the board's current
// state (13), says the broadcast may be on the air: it takes no change there.
// Values are never escaped: the checks keep quotes and control characters out of them.

#include "ostravel/at/command.h"
#include "ostravel/control/op_state.h"
#include "ostravel/control/records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace ostravel {

// A layout or setting value: text, or a number sent in decimal.
using StepValue = std::variant<int, QString>;

// The word that fills "{setting}" for a tag: "name", "quality", "passphrase", "identifier",
// else the tag in lower case.
QString _setting_word(const QString& tag);

// The number of the broadcast a create answer names: the first field of a "+PBSRCCREATE" line
// that reads as a number from 0 to the largest int (decimal, or hexadecimal after "0x").
// Negative and overflowing numbers are passed over like any other unreadable field.
std::optional<int> parse_created_id(const QStringList& lines);
// Stores the created number under "instance" and "created", or returns why it could not; the
// lines quoted in that sentence are board text, made safe to show.
std::optional<QString> _absorb_created_id(const at::Response& response, OpState& state);

// "OK", or the board's "+CME ERROR: 22" for nothing to delete.
bool _delete_accepted(const at::Response& response);
// "OK", or "+CME ERROR: 120": the board already is where it was asked to go.
bool _leave_accepted(const at::Response& response);

// The remedy for a board that may hold a broadcast this application cannot address.
QString _power_cycle_clears();

Step _delete_step();
Step _create_step();
Step _configure_step(const QString& tag);
Step _configure_in_place_step(const QString& tag);
Step _start_step();
Step _subgroups_step(int count);
Step _subgroup_step(int subgroup, const QString& tag, const StepValue& value, const QString& doing);
// `location` is an audio location bit field as the board holds it: all 32 bits go out whole.
Step _stream_location_step(int subgroup, int stream, qint64 location);
Step _setting_step(const QString& tag, const StepValue& rendered, const QString& doing);

// Trimmed, upper case and zero-filled to IDENTIFIER_DIGITS; never cut. Checks nothing.
QString format_identifier(const QString& text);

}  // namespace ostravel
