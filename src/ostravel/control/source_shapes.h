#pragma once
// Stream shapes: how a Source broadcast shares the board's two streams among its subgroups.
//
//   stereo  one subgroup with two streams (or any count but one), both channels
//   split   two subgroups of one stream each, one side each ("Dual mono" in the panel)
//   mono    one subgroup with exactly one stream; never laid out anew, only kept
//
// A shape is absent when it is unknown or, for the chosen shape, when nothing is to be set up.
// The start-broadcast builder and the Source check both decide by the shape the board holds
// (read_shape) against the one the configuration asks for (chosen_shape).

#include "ostravel/control/configs.h"
#include "ostravel/status/record.h"

#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <vector>

namespace ostravel {

inline constexpr QLatin1StringView SHAPE_STEREO{"stereo"};
inline constexpr QLatin1StringView SHAPE_SPLIT{"split"};
inline constexpr QLatin1StringView SHAPE_MONO{"mono"};

using Shape = std::optional<QString>;

// The shape the status shows, from its subgroup count and the stream count of subgroup 0;
// absent while those have not been understood.
Shape read_shape(const BoardStatus* status);
// The shape the configuration asks for on that board: its `split` choice, or the held shape
// when it makes none. One subgroup keeps a held mono stream, and is stereo otherwise.
Shape chosen_shape(const SourceConfig& config, const BoardStatus* status);
// The subgroups a shape uses: {0, 1} for split, {0} for anything else.
std::vector<int> _shape_subgroups(const Shape& shape);

}  // namespace ostravel
