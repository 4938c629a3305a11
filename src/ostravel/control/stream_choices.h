#pragma once
// The streams of an explored broadcast as a listener board's settings can pick them.
//
// A listener is not told which stream to play, only a side (any, left, right) and a language;
// it plays a stream that fits both. stream_choices lists every stream, subgroups in order and
// streams in order within each, with the side and language that select it, and whether those
// single it out. A stream whose location is neither absent nor 0, 1 or 2 (both fronts, the
// centre, ...) has side Any and can answer a listener set to any side; a stream without a
// location or at 0 answers only a listener set to Any. A stream that another stream could
// equally answer to is listed but marked not selectable, with UNSELECTABLE_SUFFIX on its label.
//
// Labels hold board text escaped for display; a choice's language is the raw text. Pure.

#include "ostravel/control/configs.h"
#include "ostravel/strings.h"

#include <vector>

namespace ostravel {

inline constexpr const auto& UNSELECTABLE_SUFFIX = strings::UNSELECTABLE_SUFFIX;
// The tooltip of a choice that is not selectable.
inline constexpr const auto& UNSELECTABLE_REASON = strings::UNSELECTABLE_REASON;

std::vector<StreamChoice> stream_choices(const ExploredStructure& structure);

}  // namespace ostravel
