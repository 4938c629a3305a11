/*
 * Cuts received bytes into lines and reads from a port until an answer is complete.
 * read_response() feeds each chunk to its own LineFramer, takes out the whole lines, and stops at
 * a final line, at the deadline, on abort or when the port fails. What the framer still holds then
 * goes into the result, as a last line or as unframed bytes.
 */
#include "ostravel/at/framing.h"

#include "ostravel/at/serial_io.h"

#include <algorithm>
#include <chrono>

namespace ostravel::at {

void LineFramer::append(const QByteArray& bytes)
{
    // Bytes handed out are dropped here, once per append, not once per line. _scanned shifts by
    // the same amount and can fall below zero when it lagged behind _start; the std::max in
    // next_line() evens that out.
    if (_start > 0) {
        _buffer.remove(0, _start);
        _scanned -= _start;
        _start = 0;
    }
    _buffer += bytes;
}

std::optional<QByteArray> LineFramer::next_line()
{
    while (true) {
        // A long line arriving in many reads is searched for its end once, not once per read.
        qsizetype end = std::max(_start, _scanned);
        while (end < _buffer.size() && _buffer.at(end) != '\r' && _buffer.at(end) != '\n')
            ++end;
        _scanned = end;
        if (end == _buffer.size())
            return std::nullopt;
        QByteArray line = strip(_buffer.mid(_start, end - _start));
        _start = end + 1;
        // If the LF of a CR LF comes only with a later append, it ends an empty line, which is
        // skipped, so the split does not show.
        if (_buffer.at(end) == '\r' && _start < _buffer.size() && _buffer.at(_start) == '\n')
            ++_start;
        if (!line.isEmpty())
            return line;
    }
}

QByteArray LineFramer::take_rest()
{
    QByteArray rest = _buffer.mid(_start);
    _buffer.clear();
    _start = 0;
    _scanned = 0;
    return rest;
}

void read_response(SerialIo& port, ReadResult& result, double timeout,
                   const std::function<bool()>& abort, const QByteArray& already)
{
    using Clock = std::chrono::steady_clock;
    result = ReadResult{};
    LineFramer framer;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    // True once a final line has ended the answer.
    const auto take = [&](const QByteArray& chunk) {
        framer.append(chunk);
        while (std::optional<QByteArray> line = framer.next_line()) {
            result.lines.push_back(*line);
            if (is_final(*line)) {
                result.final = *line;
                result.unframed = framer.take_rest();
                return true;
            }
        }
        return false;
    };
    // The earlier bytes may hold the whole answer; the port is then not read at all, even with a
    // time-out of zero.
    if (!already.isEmpty() && take(already))
        return;
    try {
        while (Clock::now() < deadline) {
            if (abort && abort())
                break;
            const QByteArray chunk = port.read(READ_CHUNK);
            if (!chunk.isEmpty() && take(chunk))
                return;
        }
    } catch (const SerialError&) {
        // The framer ends with this call, so the unfinished line must be saved before the
        // exception goes on.
        result.unframed = framer.take_rest();
        throw;
    }
    // A tail that reads "OK" still leaves result.final absent, because only lines whose end was
    // seen are tested with is_final().
    const QByteArray tail = strip(framer.take_rest());
    if (!tail.isEmpty())
        result.lines.push_back(tail);
}

}  // namespace ostravel::at
