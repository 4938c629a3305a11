// Keeping a late answer from settling the next command. A board that answers after the time-out
// (busy writing its settings, or listening for broadcasts) still sends that answer, and a board
// runs its commands in order: the late answer arrives before the answer to whatever was sent
// next. Without care it would be read as that next command's answer, and every answer after it
// would be one behind. The same holds for a new connection to a board that a program closed or
// killed mid-command had left busy: its answer comes before the one to "ATE0".

#include "ostravel/at/answer_tags.h"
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

// Before the next command while answers are owed: reads until the final line of each has come
// (until `owed_until` at most), then until the line has been quiet for LATE_ANSWER_QUIET (at most
// LATE_ANSWER_SETTLE_MAX after the last of those final lines, so a babbling port cannot hold the
// command back), and records what came as discarded input. An answer whose final line has come is
// no longer owed. A close ends the wait at once.
void WorkerCore::settle_late_answer()
{
    QByteArray kept;
    qint64 unrecorded = 0;
    LineFramer framer;
    std::optional<double> final_at;
    double last_heard = seconds_now();
    // Final lines beyond those owed are discarded like the rest and change nothing.
    const auto heard_final = [&](const QByteArray& line) {
        if (owed.empty())
            return;
        const QString final = display_text(line);
        heard_late.push_back({owed.front().text, final});
        owed.front().future.note_late_final(final);
        if (heard_late.size() > LATE_ANSWERS_KEPT)
            heard_late.erase(heard_late.begin());
        owed.pop_front();
        if (owed.empty())
            final_at = last_heard;
    };
    try {
        while (!closing) {
            const double now = seconds_now();
            if (!owed.empty() && now >= owed_until)
                break;
            const bool settled = owed.empty()
                && (now - last_heard >= LATE_ANSWER_QUIET || now - *final_at >= LATE_ANSWER_SETTLE_MAX);
            if (settled)
                break;
            const QByteArray chunk = port->read(READ_CHUNK);
            if (chunk.isEmpty())
                continue;
            last_heard = seconds_now();
            const qint64 room = DRAIN_RECORD_MAX - kept.size();
            kept += chunk.left(room);
            unrecorded += std::max<qint64>(0, chunk.size() - room);
            framer.append(chunk);
            while (const std::optional<QByteArray> line = framer.next_line()) {
                if (is_final(*line))
                    heard_final(*line);
            }
        }
    } catch (const SerialError&) {
        record_drop(kept, unrecorded);
        throw;
    }
    if (const QByteArray rest = strip(framer.take_rest()); is_final(rest))
        heard_final(rest);
    record_drop(kept, unrecorded);
}

// Reads the answer to `cmd`, just written, within its time-out. `in_doubt` tells that an earlier
// answer may still arrive first. Then an answer holding a line of another command is that
// command's, and an answer followed within LATE_ANSWER_QUIET by more input is taken for an
// earlier one, the answer read from what followed taking its place; both are recorded as
// discarded input and the reading goes on. When what followed ends without a final line, the
// command had no answer of its own in time, except for the connect command: its first answer is
// the likelier one then, and what followed is discarded after it. On a port failure `result`
// holds everything read and not yet recorded, in order.
void WorkerCore::read_answer(const QueuedCommand& cmd, ReadResult& result, bool in_doubt)
{
    const auto stop = [this] { return closing.load(); };
    const double deadline = seconds_now() + cmd.timeout;
    read_response(*port, result, cmd.timeout, stop);
    while (in_doubt && result.final) {
        if (holds_another_commands_line(cmd.text, result.lines)) {
            const QByteArray rest = result.unframed;
            record_dropped_lines(result.lines);
            read_response(*port, result, deadline - seconds_now(), stop, rest);
            continue;
        }
        ReadResult next;
        if (!answer_follows(result, next, deadline))
            return;
        if (!next.final && &cmd == connect_cmd.get()) {
            // Kept as what followed the answer, and recorded after it.
            for (const QByteArray& line : next.lines)
                result.unframed += line + "\r\n";
            return;
        }
        record_dropped_lines(result.lines);
        result = std::move(next);
    }
}

// After an answer in `result`: whether more arrives within LATE_ANSWER_QUIET; if so, `next` is
// the answer read from it until `deadline` (and at least the quiet time).
bool WorkerCore::answer_follows(ReadResult& result, ReadResult& next, double deadline)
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
        return false;
    result.unframed.clear();
    try {
        read_response(*port, next, std::max(deadline - seconds_now(), LATE_ANSWER_QUIET),
                      [this] { return closing.load(); }, head);
    } catch (const SerialError&) {
        result.lines.insert(result.lines.end(), next.lines.begin(), next.lines.end());
        result.unframed = next.unframed;
        throw;
    }
    return true;
}

void WorkerCore::record_dropped_lines(const std::vector<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    record_drop(text.left(DRAIN_RECORD_MAX), std::max<qint64>(0, text.size() - DRAIN_RECORD_MAX));
}

}  // namespace ostravel::at
