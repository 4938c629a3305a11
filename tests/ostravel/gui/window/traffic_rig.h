#pragma once
// Boards for the traffic monitor's tests: a worker whose transcript a test writes record by
// record (times and sequence numbers under the test's control, at most as many records kept as
// a real worker keeps), board records that hold it, and statuses with or without an answered
// device name.

#include "ostravel/at/worker.h"
#include "ostravel/status/pollers.h"
#include "ostravel/supervision/records.h"
#include "support/status_fixtures.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace ostravel::test {

class WrittenWorker
{
public:
    // Appends a record numbered after the previous one; `when` defaults to one millisecond after
    // the previous record of any written worker, so records of several workers interleave in the
    // order they were written.
    void add(const QString& direction, const QString& text, bool poll = false, std::optional<double> when = {})
    {
        static double clock = 1700000000.0;
        clock = when.value_or(clock + 0.001);
        _records.push_back(at::TranscriptRecord{_next++, clock, direction, text, poll});
        while (_records.size() > at::TRANSCRIPT_MAX)
            _records.pop_front();
    }
    void polls(int count)
    {
        for (int i = 0; i < count; ++i)
            add(QStringLiteral("rx"), QStringLiteral("+POLL: %1").arg(_next), true);
    }
    std::vector<at::TranscriptRecord> transcript() const { return {_records.begin(), _records.end()}; }
    // As a real worker hands it out: the kept records numbered `seq` or later.
    std::vector<at::TranscriptRecord> transcript_since(qint64 seq) const
    {
        if (_records.empty())
            return {};
        const auto kept = static_cast<qint64>(_records.size());
        const qint64 skip = std::clamp<qint64>(seq - _records.front().seq, 0, kept);
        return {_records.begin() + static_cast<std::ptrdiff_t>(skip), _records.end()};
    }

private:
    std::deque<at::TranscriptRecord> _records;
    qint64 _next = 0;
};

using WrittenRecord = BasicBoardRecord<WrittenWorker>;
using WrittenRecords = std::vector<std::shared_ptr<const WrittenRecord>>;

inline std::shared_ptr<const WrittenRecord> board(const QString& serial, std::shared_ptr<WrittenWorker> worker)
{
    auto record = std::make_shared<WrittenRecord>();
    record->key = serial;
    record->serial = serial;
    record->port = QStringLiteral("/dev/tty-") + serial;
    record->state = BoardState::Connected;
    record->worker = std::move(worker);
    return record;
}

// The status of a board whose device name reads `name`.
inline std::shared_ptr<const BoardStatus> named(const QString& name)
{
    auto status = std::make_shared<BoardStatus>();
    status->device_name = value(name);
    return status;
}

}  // namespace ostravel::test
