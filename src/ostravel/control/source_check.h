#pragma once
// The whole check of a Source configuration against one board before its broadcast is
// started, and the quality presets a board's firmware can take. Pure functions; the sentences
// come from the text catalogue and the floor clauses of `versions`.
//
// describe_source_problem checks, in this order, and returns the first problem: the board's
// settings still being read; the broadcast name (trimmed); a change of stream shape against
// the firmware; the preset; the identifier; the encryption and passphrase; then the language
// and stream name of each subgroup the chosen shape uses. An unreadable firmware version is
// older than no floor, but it withholds encryption and the split shape.

#include "ostravel/control/configs.h"
#include "ostravel/status/record.h"
#include "ostravel/versions.h"

#include <QString>

#include <map>
#include <optional>

namespace ostravel {

std::optional<QString> describe_source_problem(const SourceConfig& config,
                                               const versions::Firmware& firmware,
                                               const BoardStatus* status);

// A new map of the presets the firmware takes, in the order of PRESETS: without the 24 kHz
// ones on firmware older than PRESET_24K_FLOOR, all of them otherwise (an unreadable version too).
std::map<int, QString> offered_presets(const versions::Firmware& firmware);

}  // namespace ostravel
