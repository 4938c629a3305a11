#pragma once
// The operation that puts a Source board's broadcast on the air with a SourceConfig.
//
// In place, when the board holds an idle broadcast and no language it holds is to be cleared:
//   configure the name, the settings, the streams (a new layout or the tags), start.
// Otherwise rebuilt:
//   delete, create (its number addresses every later step), configure the name, the settings,
//   the streams (a new layout, or the layout the board held carried over), start.
//
// The firmware withholds what it predates: languages below SUBGROUP_CONFIG_FLOOR, stream names
// below SUBGROUP_NAME_FLOOR, the identifier below BROADCAST_ID_FLOOR; where encryption is
// withheld (an unreadable version too) the passphrase setting the board holds is sent again.
// Pure: reads its arguments once and builds; the caller has run describe_source_problem.

#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"
#include "ostravel/status/record.h"
#include "ostravel/versions.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ostravel {

// A text per subgroup 0 and 1; none sends nothing for that subgroup.
using SubgroupTexts = std::array<std::optional<QString>, 2>;

// The broadcast-wide settings to send; none sends no step for that setting.
struct SourceSettings {
    std::optional<int> preset;
    std::optional<QString> code;        // the passphrase; empty turns encryption off
    std::optional<QString> identifier;  // formatted to six digits when sent
};

OperationPtr start_source(const SourceConfig& config, int instance, const BoardStatus& status,
                          const versions::Firmware& firmware);

// Whether the configuration's trimmed name differs from the broadcast name the board holds
// (an unknown held name always differs).
bool gives_name(const SourceConfig& config, const BoardStatus* status);

// Preset, passphrase, identifier: each present one, in that order.
Steps _settings_steps(const SourceSettings& settings);
// Per subgroup in order: its language step, then its name step (an empty name included).
Steps _tag_steps(const std::vector<int>& subgroups, const SubgroupTexts& languages, const SubgroupTexts& names);

}  // namespace ostravel
