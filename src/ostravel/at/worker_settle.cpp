// Keeping a late answer from settling the next command. A board that answers after the time-out
// (busy writing its settings, say) still sends that answer, and a board runs its commands in
// order: the late final line arrives before the answer to whatever was sent next. Without care
// it would be read as that next command's answer, and every answer after it would be one behind.
// Nothing here runs unless a command timed out.

#include "ostravel/at/framing.h"
#include "ostravel/at/worker_core.h"

#include <chrono>

namespace ostravel::at {

namespace {

double seconds_now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Before the next command: reads until the line has been quiet for LATE_ANSWER_QUIET (at most
// LATE_ANSWER_SETTLE_MAX in all, so a babbling port cannot hold the command back) and records
// what came as discarded input. A final line among it was the late answer, which is then no
// longer owed.
void WorkerCore::settle_late_answer()
{
    QByteArray kept;
    qint64 unrecorded = 0;
    LineFramer framer;
    const double start = seconds_now();
    double last_heard = start;
    try {
        while (!closing) {
            const double now = seconds_now();
            if (now - last_heard >= LATE_ANSWER_QUIET || now - start >= LATE_ANSWER_SETTLE_MAX)
                break;
            const QByteArray chunk = port->read(READ_CHUNK);
            if (chunk.isEmpty())
                continue;
            last_heard = seconds_now();
            const qint64 room = DRAIN_RECORD_MAX - kept.size();
            kept += chunk.left(room);
            unrecorded += std::max<qint64>(0, chunk.size() - room);
            framer.append(chunk);
            while (const std::optional<QByteArray> line = framer.next_line())
                answer_owed = answer_owed && !is_final(*line);
        }
    } catch (const SerialError&) {
        record_drop(kept, unrecorded);
        throw;
    }
    if (is_final(strip(framer.take_rest())))
        answer_owed = false;
    record_drop(kept, unrecorded);
}

// After the first final line of a command sent while an earlier answer was owed: when more
// arrives within LATE_ANSWER_QUIET, what `result` holds was the late answer, recorded now as
// discarded input, and `result` becomes what follows, read within `timeout` seconds (and at
// least the quiet time). When nothing follows, `result` was the command's own answer. On a port
// failure `result` holds everything read, in order.
void WorkerCore::take_own_answer(ReadResult& result, double timeout)
{
    QByteArray head = result.unframed;
    const double quiet_until = seconds_now() + LATE_ANSWER_QUIET;
    while (strip(head).isEmpty() && !closing && seconds_now() < quiet_until) {
        try {
            head += port->read(READ_CHUNK);
        } catch (const SerialError&) {
            result.unframed = head;
            throw;
        }
    }
    if (strip(head).isEmpty())
        return;
    ReadResult own;
    try {
        read_response(*port, own, std::max(timeout, LATE_ANSWER_QUIET), [this] { return closing.load(); }, head);
    } catch (const SerialError&) {
        result.lines.insert(result.lines.end(), own.lines.begin(), own.lines.end());
        result.unframed = own.unframed;
        throw;
    }
    QByteArray late;
    for (const QByteArray& line : result.lines)
        late += line + "\r\n";
    record_drop(late, 0);
    result = std::move(own);
}

}  // namespace ostravel::at
