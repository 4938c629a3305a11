#pragma once
// The collecting side of the traffic monitor: what each board's worker recorded since the last
// pass, kept in two bounded buffers (status polls, and everything else, so that steady polling
// never pushes an operation's lines out), and the name each board is shown under.
//
// A worker's place is kept by the worker's identity, not its board key: a board that gets a new
// worker (it was unplugged and came back) is read from the new worker's first record. The places
// are held as weak pointers compared by owner, so a worker that was freed can neither be kept
// alive by the monitor nor be mistaken for a new worker that happens to sit at its address.
// Each pass keeps the places of the workers it met and forgets the others.
//
// Everything runs on the GUI thread; a worker's transcript is read as the copy it hands out of
// the records at or after the worker's place, so a busy board's older records are not copied
// again on every pass.

#include "ostravel/at/transcript.h"
#include "ostravel/gui/window/traffic_line.h"
#include "ostravel/status/pollers.h"
#include "ostravel/status/usb_texts.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostravel::gui {

// A first-in, first-out queue that drops its oldest entry for each one added beyond its capacity.
class BoundedEntries
{
public:
    explicit BoundedEntries(std::size_t capacity) : _capacity(capacity) {}

    void push(TrafficEntry entry);
    void clear() { _entries.clear(); }
    std::size_t size() const { return _entries.size(); }
    const std::deque<TrafficEntry>& entries() const { return _entries; }

private:
    std::size_t _capacity;
    std::deque<TrafficEntry> _entries;
};

class TrafficLog
{
public:
    // Takes from each record's worker the records at or after its place, in `records`' order
    // (pointers to board records with `key`, `serial` and `worker`, the worker offering
    // transcript_since()); settles each board's name first; files the new entries in the buffers
    // and returns them sorted. A record without a worker gives nothing and loses its place.
    template <class RecordPtrs>
    std::vector<TrafficEntry> collect(const RecordPtrs& records, const BoardStatuses& statuses);

    // Empties both buffers; places and names stay, so nothing taken before comes back.
    void clear();

    // Every buffered entry, polls first, unsorted.
    std::vector<TrafficEntry> entries() const;
    const BoundedEntries& polls() const { return _polls; }
    const BoundedEntries& rest() const { return _rest; }
    // The name a board is shown under, once any of its records has been met.
    std::optional<QString> name(const QString& key) const;
    // The place of `worker`: the number of the next record to take from it, or none.
    std::optional<qint64> place(const std::shared_ptr<const void>& worker) const;
    std::size_t place_count() const { return _places.size(); }

private:
    using Places = std::map<std::weak_ptr<const void>, qint64, std::owner_less<>>;

    // A board keeps the name it has until its status answers its device name.
    void settle_name(const QString& key, bool answered, const QString& display_name);
    // Appends the records of `transcript` numbered at or after `next` to `fresh`; moves `next`.
    static void take(const QString& key, std::vector<at::TranscriptRecord> transcript, qint64& next,
                     std::vector<TrafficEntry>& fresh);
    std::vector<TrafficEntry> file(std::vector<TrafficEntry> fresh);

    BoundedEntries _polls{LINE_LIMIT};
    BoundedEntries _rest{LINE_LIMIT};
    Places _places;
    QHash<QString, QString> _names;
};

template <class RecordPtrs>
std::vector<TrafficEntry> TrafficLog::collect(const RecordPtrs& records, const BoardStatuses& statuses)
{
    // Each worker's new records are copied first, so that all the entries are made in one
    // allocation.
    struct Batch
    {
        const QString* key;
        std::shared_ptr<const void> worker;
        qint64 next;
        std::vector<at::TranscriptRecord> records;
    };
    std::vector<Batch> batches;
    std::size_t count = 0;
    for (const auto& record : records) {
        if (!record || !record->worker)
            continue;
        const auto* found = statuses.find(record->key);
        const BoardStatus* status = found ? found->get() : nullptr;
        settle_name(record->key, board_name_answered(status), board_display_name(*record, status));
        std::shared_ptr<const void> worker = record->worker;
        const qint64 next = place(worker).value_or(0);
        batches.push_back(Batch{&record->key, std::move(worker), next, record->worker->transcript_since(next)});
        count += batches.back().records.size();
    }
    Places met;
    std::vector<TrafficEntry> fresh;
    fresh.reserve(count);
    for (Batch& batch : batches) {
        take(*batch.key, std::move(batch.records), batch.next, fresh);
        met[batch.worker] = batch.next;
    }
    _places = std::move(met);
    return file(std::move(fresh));
}

}  // namespace ostravel::gui
