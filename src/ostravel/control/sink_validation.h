#pragma once
// Checking a listener's settings before the listener is started, against what the board's
// firmware takes and what its start command can carry. Each check returns the first problem as
// one sentence of the catalogue, or nothing when the input is acceptable. Nothing is trimmed:
// the forms trim the typed name and the language before they build the configuration.
//
//   describe_sink_problem     the whole SinkConfig: the target first (typed name, else the
//                             picked broadcast), then the side and language where the firmware
//                             takes them, which must have been read from the board
//   describe_join_problem     a broadcast picked from a scan, with its passphrase: its name
//                             where the start carries it, its identifier, the passphrase
//   describe_target_problem   a typed broadcast name, with its passphrase
//
// A passphrase of absent and one that is empty differ for a picked broadcast (no field was
// offered, against one offered and left empty); for a typed name both mean none. Pure.

#include "ostravel/control/configs.h"
#include "ostravel/versions.h"

#include <QString>

#include <array>
#include <optional>

namespace ostravel {

struct BoardStatus;

inline constexpr std::array<int, 3> LISTENER_SIDES{0, 1, 2};
inline constexpr int TARGET_NAME_SHORTEST = 4;
inline constexpr int TARGET_NAME_LONGEST = 128;
inline constexpr const auto& LISTENER_BEFORE_READS = strings::SINK_SETTINGS_BEING_READ;

std::optional<QString> describe_sink_problem(const SinkConfig& config, const versions::Firmware& firmware,
                                             const BoardStatus* status);
std::optional<QString> describe_join_problem(const Broadcast& broadcast, const versions::Firmware& firmware,
                                             const std::optional<QString>& code = std::nullopt);
std::optional<QString> describe_target_problem(const QString& name, const versions::Firmware& firmware,
                                               const std::optional<QString>& code);

}  // namespace ostravel
