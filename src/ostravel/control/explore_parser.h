#pragma once
// Reading a broadcast's structure out of a listener board's "+PBSNKEXPLORE" answer lines.
//
// The board describes the broadcast in seven line forms, in any order:
//   PD,<delay>                      presentation delay, microseconds
//   SUBGROUPS,<count>               how many subgroups there are
//   <g>,CODEC,<codec>[,<more>...]   codec of subgroup g (the parts joined by bare commas)
//   <g>,LANG,<language>             language of subgroup g (may be empty)
//   <g>,NAME,<name>                 name of subgroup g (may be empty)
//   <g>,STREAMS,<count>             how many streams subgroup g has (0 to EXPLORE_MAX_STREAMS)
//   <g>,<s>,LOC,<location>          audio location of stream s of subgroup g
//
// The answer is taken whole or not at all: a line no form takes, any repeat, a number that does
// not read or is negative, a declared subgroup without a codec or stream count, or anything
// about a subgroup or stream beyond the declared counts gives no structure. Numbers from the air
// are checked against what the answer itself holds before anything is sized by them.
// Other lines (the final "OK", echoes) are passed over. Pure; never throws.

#include "ostravel/control/configs.h"

#include <QStringList>

#include <optional>

namespace ostravel {

inline constexpr int EXPLORE_MAX_STREAMS = 31;

std::optional<ExploredStructure> parse_explore_results(const QStringList& lines);

}  // namespace ostravel
