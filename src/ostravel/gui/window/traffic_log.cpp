/*
 * Turns what the workers recorded into buffered entries. In one pass settle_name picks each
 * board's name, take moves the unseen records into one shared batch, and file sorts that batch and
 * copies each entry into the poll buffer or the other one. The places that take advances decide
 * where the next pass starts.
 */
#include "ostravel/gui/window/traffic_log.h"

#include <algorithm>
#include <utility>

namespace ostravel::gui {

void BoundedEntries::push(TrafficEntry entry)
{
    _entries.push_back(std::move(entry));
    while (_entries.size() > _capacity)
        _entries.pop_front();
}

void TrafficLog::clear()
{
    _polls.clear();
    _rest.clear();
}

std::vector<TrafficEntry> TrafficLog::entries() const
{
    std::vector<TrafficEntry> all;
    all.reserve(_polls.size() + _rest.size());
    all.insert(all.end(), _polls.entries().begin(), _polls.entries().end());
    all.insert(all.end(), _rest.entries().begin(), _rest.entries().end());
    return all;
}

std::optional<QString> TrafficLog::name(const QString& key) const
{
    const auto it = _names.constFind(key);
    if (it == _names.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<qint64> TrafficLog::place(const std::shared_ptr<const void>& worker) const
{
    const auto it = _places.find(worker);
    if (it == _places.end())
        return std::nullopt;
    return it->second;
}

void TrafficLog::settle_name(const QString& key, bool answered, const QString& display_name)
{
    // The first meeting stores even an unanswered name, so a board that was met has one.
    if (answered || !_names.contains(key))
        _names.insert(key, display_name);
}

void TrafficLog::take(const QString& key, std::vector<at::TranscriptRecord> transcript, qint64& next,
                      std::vector<TrafficEntry>& fresh)
{
    // The copy is ours: its texts move into the entries.
    for (at::TranscriptRecord& record : transcript) {
        if (record.seq < next)
            continue;
        fresh.push_back(TrafficEntry{record.when, record.seq, key, std::move(record.direction), std::move(record.text),
                                     record.poll});
        // With next at 7, records 6, 7 and 8 give entries for 7 and 8 and leave next at 9.
        next = record.seq + 1;
    }
}

std::vector<TrafficEntry> TrafficLog::file(std::vector<TrafficEntry> fresh)
{
    // Sorted before filing, so a batch that overflows a buffer loses its earliest entries.
    std::sort(fresh.begin(), fresh.end());
    for (const TrafficEntry& entry : fresh)
        (entry.poll ? _polls : _rest).push(entry);
    return fresh;
}

}  // namespace ostravel::gui
