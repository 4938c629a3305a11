#pragma once
// The broadcast scan: a listener board listens for a few seconds and lists what it heard.
//
//   scan_for_broadcasts(seconds)   the operation: one listening window, and a second one of the
//                                  same length only when the first heard nothing
//   parse_scan_results(lines)      the "+PBSNKSCAN" answer lines as Broadcast records, the first
//                                  line of each identifier winning; lines that do not fit are
//                                  passed over without a word
//   own_encrypted_identifiers      the identifiers of the boards whose own broadcast has a
//                                  passphrase, as their statuses read them
//   mark_own_encrypted             a found list with those broadcasts marked encrypted, whatever
//                                  the scan said, so joining them asks for the passphrase
//
// The windows keep what they heard under "found" in the operation state, where the runner
// picks it up. Every function is pure and runs on its caller's thread.

#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ostravel {

struct BoardStatus;

// How long one window of `seconds` may take before the board counts as silent: the listening
// time and the usual answer time on top (SCAN_TIMEOUT for the default window).
double scan_timeout(int seconds);

Operation scan_for_broadcasts(int seconds = SCAN_SECONDS);

std::vector<Broadcast> parse_scan_results(const QStringList& lines);

// The first window keeps a list only when it heard something, so that the second one runs.
std::optional<QString> _absorb_first_scan(const at::Response& response, OpState& state);
// The second window always keeps its list, an empty one included.
std::optional<QString> _absorb_scan(const at::Response& response, OpState& state);

// Boards without a status are passed over, as are those whose encryption or identifier is not
// known for sure. The same identifier may appear more than once.
QStringList own_encrypted_identifiers(const std::vector<const BoardStatus*>& statuses);

// A new list in the same order; records are compared by their identifiers in six-digit form.
std::vector<Broadcast> mark_own_encrypted(const std::vector<Broadcast>& found, const QStringList& own_identifiers);

}  // namespace ostravel
