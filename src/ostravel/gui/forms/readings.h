#pragma once
// What an edit field of a settings form makes of one polled reading: whether the reading holds
// a usable value, the value to load into the field, and the placeholder the field shows
// meanwhile. Pure functions; a null reading is one the status does not hold yet.
//
//   reading                                   understood  value       placeholder
//   none, or neither text nor error           no          none        "Reading…"
//   an error (with or without a text)         no          none        its display text
//   a text the parser did not recognise      no          none        its display text
//   a placeholder answer ("not set")          yes         ""          "not set"
//   a value                                   yes         the value   ""
//
// A field whose value is not on its way (placeholder_for with `coming` false) shows an empty
// placeholder instead, unless the board gave a text for it before.

#include "ostravel/status/record.h"
#include "ostravel/strings.h"

#include <QString>

#include <optional>

namespace ostravel::forms {

// The placeholder of a field whose value has not been read yet; both settings forms use it.
inline constexpr const auto& UNREAD_LABEL = strings::READING;

bool _understood(const Reading* reading);
// Whether the board's latest read gave a text, understood or not (a refusal gives none).
bool _given(const Reading* reading);
std::optional<QString> _text_value(const Reading* reading);
QString _placeholder(const Reading* reading);

// Nothing brings a value the firmware predates, nor any value of a board waiting in DFU mode,
// where only its bootloader runs. A field whose value is not `coming` says nothing rather than
// "Reading…" until that changes, and shows no refusal either: below a floor the board refuses
// for ever, and a refusal of a value never given reads "Reading…" too. A text the board did
// give shows as it would otherwise.
QString placeholder_for(const Reading* reading, bool coming);
// The same for a selector with no entry current: a blank, not an empty text, since Qt makes the
// first entry current when such a selector loses its placeholder.
QString choice_placeholder(bool coming);

// The readings of one subgroup, or null without a status or before the subgroup was read.
const StreamStatus* stream_entry(const BoardStatus* status, int subgroup);

}  // namespace ostravel::forms
