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

#include "ostravel/status/record.h"
#include "ostravel/strings.h"

#include <QString>

#include <optional>

namespace ostravel::forms {

// The placeholder of a field whose value has not been read yet; both settings forms use it.
inline constexpr const auto& UNREAD_LABEL = strings::READING;

bool _understood(const Reading* reading);
std::optional<QString> _text_value(const Reading* reading);
QString _placeholder(const Reading* reading);

// The readings of one subgroup, or null without a status or before the subgroup was read.
const StreamStatus* stream_entry(const BoardStatus* status, int subgroup);

}  // namespace ostravel::forms
