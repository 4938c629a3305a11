#pragma once
// What a stream explorer window remembers of its board's scans: every broadcast any scan heard
// since the window was made, in the order first seen, whether the latest scan heard it, and the
// last explore answer of each. A later scan that misses a broadcast keeps it (marked not heard,
// with its answer); one that hears it again replaces its record and keeps its answer.
//
// A broadcast is known by its identifier as exact text; everything else about it may change
// between scans. Entries are never removed and never move. A plain object owned by its window;
// GUI thread only.

#include "ostravel/control/configs.h"

#include <QString>

#include <vector>

namespace ostravel::explorer {

struct CachedBroadcast {
    Broadcast broadcast;      // from the latest scan that heard it, or the explored subject
    bool heard = false;       // the latest absorbed scan found it
    ExploreAnswerPtr answer;  // the last answer absorbed for it; none before any
};

class ExplorerCache {
public:
    // One completed scan: every entry becomes not heard, then each broadcast found is heard,
    // its record replaced in place or appended (the later of two records with one identifier
    // wins, at the place of the first).
    void absorb_scan(const std::vector<Broadcast>& found);
    // One explore answer, replacing the broadcast's earlier one. An answer never changes an
    // entry's record or heard flag; one for a broadcast no scan reported is appended, not heard.
    void absorb_answer(const ExploreAnswerPtr& answer);

    // Every entry in first-seen order, as a new list.
    std::vector<CachedBroadcast> entries() const;
    // None for an identifier never seen or a broadcast never explored.
    ExploreAnswerPtr answer_for(const QString& source_id) const;

private:
    const CachedBroadcast* find(const QString& source_id) const;
    CachedBroadcast* find(const QString& source_id)
    {
        return const_cast<CachedBroadcast*>(static_cast<const ExplorerCache*>(this)->find(source_id));
    }

    // In first-seen order; identifiers are unique. A window's scans hear a handful of
    // broadcasts, so lookups are linear.
    std::vector<CachedBroadcast> _entries;
};

}  // namespace ostravel::explorer
