/*
 * Keeps a bounded, numbered log of traffic and builds the text of its records. Appending and
 * copying take the same mutex, so one thread can read while another appends, and readers get
 * copies rather than references into the deque. The two text builders share one suffix for bytes
 * left out.
 */
#include "ostravel/at/transcript.h"

#include "ostravel/at/protocol.h"
#include "ostravel/at/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace ostravel::at {

TranscriptRecord Transcript::append(const QString& direction, const QString& text, bool poll)
{
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    std::lock_guard lock(_guard);
    // Numbering and storing happen under one lock, which keeps the numbers in the deque
    // consecutive, as since() needs.
    TranscriptRecord record{_next_seq++, now, direction, text, poll};
    _records.push_back(record);
    while (_records.size() > _capacity)
        _records.pop_front();
    return record;
}

std::vector<TranscriptRecord> Transcript::snapshot() const
{
    std::lock_guard lock(_guard);
    return {_records.begin(), _records.end()};
}

std::vector<TranscriptRecord> Transcript::since(qint64 seq) const
{
    std::lock_guard lock(_guard);
    if (_records.empty())
        return {};
    // The kept records are numbered consecutively, so the first one wanted is found by its
    // distance from the oldest rather than by a walk while the worker's thread waits.
    const auto kept = static_cast<qint64>(_records.size());
    // With records 700 to 1199 kept, asking from 1190 skips 490 and returns 10; asking from 100
    // gives -600, clamped to 0, and returns all 500.
    const qint64 skip = std::clamp<qint64>(seq - _records.front().seq, 0, kept);
    return {_records.begin() + static_cast<std::ptrdiff_t>(skip), _records.end()};
}

namespace {

QString not_recorded(qint64 count)
{
    return " [+" + QString::number(count) + " bytes not recorded]";
}

}  // namespace

QString received_text(const QByteArray& line)
{
    if (line.size() <= LINE_RECORD_MAX)
        return wire_text(line);
    // The limit counts raw bytes, before escaping: a line of 5000 keeps 4096 and reports 904.
    return wire_text(line.left(LINE_RECORD_MAX)) + not_recorded(line.size() - LINE_RECORD_MAX);
}

QString drop_text(const QByteArray& kept, qint64 unrecorded)
{
    QString text;
    text.reserve(kept.size());
    for (const char c : kept) {
        // Plain char may be signed, and 0xC3 would then be negative and pass as below 0x80.
        const auto b = static_cast<quint8>(c);
        if (b < 0x80) {
            text += QChar(b);
        } else {
            append_escaped_byte(text, b);
        }
    }
    if (unrecorded != 0)
        text += not_recorded(unrecorded);
    return text;
}

}  // namespace ostravel::at
