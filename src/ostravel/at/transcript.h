#pragma once
// The newest records of one worker's traffic, appended on the worker's thread and copied by the
// GUI thread (the traffic monitor) without waiting for the board: whole, or only the records
// it has not taken yet.

#include <QByteArray>
#include <QString>

#include <deque>
#include <mutex>
#include <vector>

namespace ostravel::at {

struct TranscriptRecord
{
    qint64 seq = 0;      // 0 for a worker's first record, one more for each next one
    double when = 0;     // wall-clock seconds since the epoch
    QString direction;   // "tx" written, "rx" received, "drop" discarded input
    QString text;        // command as written; received line in wire form; discarded bytes
    bool poll = false;   // the record belongs to a status poll
};

class Transcript
{
public:
    explicit Transcript(size_t capacity) : _capacity(capacity) {}

    // Appends a record numbered after the previous one, dropping the oldest when full; returns
    // the record as stored.
    TranscriptRecord append(const QString& direction, const QString& text, bool poll);
    // A copy of the records kept, oldest first.
    std::vector<TranscriptRecord> snapshot() const;
    // A copy of the kept records numbered `seq` or later, oldest first: all of them when `seq`
    // lies before the oldest kept record, none when it lies past the newest.
    std::vector<TranscriptRecord> since(qint64 seq) const;

private:
    const size_t _capacity;
    mutable std::mutex _guard;
    std::deque<TranscriptRecord> _records;
    qint64 _next_seq = 0;
};

// How much of one received line its "rx" record keeps; the rest is only counted.
inline constexpr qint64 LINE_RECORD_MAX = 4096;

// The text of an "rx" record: the line's wire form (wire_text), its bytes after the first
// LINE_RECORD_MAX replaced by " [+N bytes not recorded]", so that a board cannot make one
// record, and the masking of it, as long as it likes.
QString received_text(const QByteArray& line);

// The text of a drop record: bytes below 0x80 as they are (control characters included), each
// byte from 0x80 up as \xNN, then " [+N bytes not recorded]" when `unrecorded` is not 0.
QString drop_text(const QByteArray& kept, qint64 unrecorded);

}  // namespace ostravel::at
