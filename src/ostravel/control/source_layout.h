#pragma once
// The steps that lay out a Source broadcast's streams, and the check of a layout against the
// board's stream budget. Pure: the steps come back in the order they are to be sent.
//
//   _stereo_steps()          one subgroup, two streams, both channels, locations left and right
//   _split_steps(...)        two subgroups of one stream, each with its side, language and name
//   _subgroup_carry_steps()  what a rebuilt broadcast sends to keep the layout the board held
//   describe_layout_problem  a layout against STREAM_BUDGET and the channels it carries
//
// A side follows the audio source a subgroup carries, not its index: a split subgroup that
// held the right channel is laid out as the right side again.

#include "ostravel/control/records.h"
#include "ostravel/status/record.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ostravel {

inline constexpr int LOC_FRONT_LEFT = 1;
inline constexpr int LOC_FRONT_RIGHT = 2;
inline constexpr int STREAM_BUDGET = 2;  // streams a board has over all its subgroups

// One subgroup of a split layout: the language to tag it with (none: no language step) and
// the audio source the board held for it (none, or anything but left or right: its standard
// side, left for subgroup 0 and right for subgroup 1).
struct SplitEntry {
    std::optional<QString> language;
    std::optional<qint64> held_source;
};
using SplitStreams = std::array<SplitEntry, 2>;

// Stream names of subgroups 0 and 1; none sends no name step, the empty text clears a name.
using StreamNames = std::array<std::optional<QString>, 2>;
inline const StreamNames NO_NAMES{};

// One subgroup of a layout to check.
struct SubgroupLayout {
    int streams = 0;
    int source = 0;  // AUD_SRC number
};

Steps _stereo_steps();
Steps _split_steps(const SplitStreams& streams, const StreamNames& names = NO_NAMES);
// With split streams, exactly _split_steps. Otherwise only subgroup 0: its stream count when
// a mono stream is carried, its language, its name, and the mono stream's location when read.
Steps _subgroup_carry_steps(const std::optional<SplitStreams>& split_streams,
                            const std::optional<QString>& stereo_language,
                            const StreamNames& names = NO_NAMES,
                            const std::optional<MonoCarry>& mono = std::nullopt);

std::optional<QString> describe_layout_problem(const std::vector<SubgroupLayout>& layout);

}  // namespace ostravel
