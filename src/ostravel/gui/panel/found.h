#pragma once
// The rules that the board panel's found list and the stream explorer's list of heard
// broadcasts share, so that both windows label, keep and refuse alike:
//
//   found_labels     one label per broadcast: its display text, and " · " with its identifier
//                    when its shown name is not unique in the list
//   found_position   which row of a refilled list the user's selection moves to, if any
//   explore_reason   the whole tooltip of an unavailable Explore, or nothing when it may be
//                    pressed (the caller then shows EXPLORE_HINT)
//
// Plain functions of values: no widget, no state. GUI thread, like their callers.

#include "ostravel/control/configs.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ostravel {
struct BoardStatus;
}

namespace ostravel::panel {

// Repetition is judged on the names as shown (escaped), so two names that differ only in a
// character the escaping makes look alike both get the identifier; the encryption mark does not
// make two names differ.
QStringList found_labels(const std::vector<Broadcast>& found);

// Absent without a selection. The selection stays on the first broadcast with the same
// identifier (exact text); else it follows a name held by exactly one broadcast before and
// exactly one now (names as scanned); else it is dropped.
std::optional<int> found_position(const std::vector<Broadcast>& found, const std::optional<Broadcast>& selected,
                                  const std::vector<Broadcast>& shown);

// The first that applies: the runner's refusal, the firmware's withheld clause, the caller's
// lock (each as "Unavailable: …"); "Select a broadcast…" without a selection; the explore
// problem of the selection, where a listener board is never counted as broadcasting and its
// broadcast state always counts as read.
std::optional<QString> explore_reason(const std::optional<QString>& refusal, const std::optional<QString>& withheld,
                                      const std::optional<Broadcast>& selected, const BoardStatus* status,
                                      bool listener = false, const std::optional<QString>& lock = std::nullopt);

}  // namespace ostravel::panel
