/*
 * Keeps one entry per broadcast identifier in a list that only grows. Scans and answers both look
 * the identifier up first and append on a miss, which keeps identifiers unique and positions
 * stable. Scans write the record and the heard flag, answers write just the answer.
 */
#include "ostravel/gui/explorer/explorer_cache.h"

#include <algorithm>

namespace ostravel::explorer {

const CachedBroadcast* ExplorerCache::find(const QString& source_id) const
{
    const auto it = std::find_if(_entries.begin(), _entries.end(), [&](const CachedBroadcast& entry) {
        return entry.broadcast.source_id == source_id;
    });
    // The pointer leads into _entries, so an append may invalidate it; use it before the list
    // grows.
    return it == _entries.end() ? nullptr : &*it;
}

void ExplorerCache::absorb_scan(const std::vector<Broadcast>& found)
{
    for (CachedBroadcast& entry : _entries)
        entry.heard = false;
    for (const Broadcast& broadcast : found) {
        if (CachedBroadcast* entry = find(broadcast.source_id)) {
            entry->broadcast = broadcast;
            entry->heard = true;
        } else {
            _entries.push_back(CachedBroadcast{broadcast, true, nullptr});
        }
    }
}

void ExplorerCache::absorb_answer(const ExploreAnswerPtr& answer)
{
    if (!answer)
        return;
    CachedBroadcast* entry = find(answer->subject.source_id);
    // A new entry starts as not heard, because an answer is no proof that the latest scan found
    // the broadcast.
    if (!entry)
        entry = &_entries.emplace_back(CachedBroadcast{answer->subject, false, nullptr});
    entry->answer = answer;
}

std::vector<CachedBroadcast> ExplorerCache::entries() const
{
    return _entries;
}

ExploreAnswerPtr ExplorerCache::answer_for(const QString& source_id) const
{
    const CachedBroadcast* entry = find(source_id);
    return entry ? entry->answer : nullptr;
}

}  // namespace ostravel::explorer
