// Fuzzes the answer reader over a port whose reads, silences and failures the input scripts,
// with time-outs and stop tests that end the wait at any read. Whatever arrives, the lines
// are those a line framer cuts from the bytes read, the answer ends at its first final line and
// reads nothing after it, the stop test is obeyed at once, and a port failure keeps what was
// read.

#include "ostravel/at/framing.h"
#include "ostravel/at/serial_io.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>

using namespace ostravel::at;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Step
{
    enum Kind { Data, Nothing, Fail } kind = Data;
    QByteArray bytes;
};

class ScriptPort : public SerialIo
{
public:
    explicit ScriptPort(std::deque<Step> steps) : _steps(std::move(steps)) {}
    QByteArray read(qint64 max) override
    {
        check(max == READ_CHUNK);
        ++reads;
        if (_steps.empty())
            return {};
        Step step = std::move(_steps.front());
        _steps.pop_front();
        if (step.kind == Step::Fail)
            throw SerialError("gone");
        if (step.bytes.size() > max) {
            _steps.push_front({Step::Data, step.bytes.mid(max)});
            step.bytes.truncate(max);
        }
        delivered += step.bytes;
        return step.bytes;
    }
    void write(const QByteArray&) override { check(false); }
    qint64 bytes_waiting() override
    {
        check(false);
        return 0;
    }
    void close() noexcept override {}
    bool exhausted() const { return _steps.empty(); }

    int reads = 0;
    QByteArray delivered;

private:
    std::deque<Step> _steps;
};

// The lines a framer cuts from `bytes`, and what it holds after the last line end.
std::vector<QByteArray> framed(const QByteArray& bytes, QByteArray& rest)
{
    LineFramer framer;
    framer.append(bytes);
    std::vector<QByteArray> lines;
    while (auto line = framer.next_line())
        lines.push_back(*line);
    rest = framer.take_rest();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0: the time-out (none, or long) and after how many stop tests the wait is stopped.
    // Then steps: a control byte (kind, length) followed by that many bytes of data.
    if (size < 1)
        return 0;
    const bool no_time = (data[0] & 0x7) == 0;
    const int stop_after = data[0] >> 3;  // 0: stop only once the script is played
    std::deque<Step> steps;
    for (size_t i = 1; i < size;) {
        const uint8_t control = data[i++];
        const size_t length = std::min<size_t>(control >> 2, size - i);
        if ((control & 3) == 0) {
            steps.push_back({Step::Nothing, {}});
        } else if ((control & 3) == 1 && control < 8) {
            steps.push_back({Step::Fail, {}});
        } else {
            steps.push_back({Step::Data, QByteArray(reinterpret_cast<const char*>(data + i), qsizetype(length))});
            i += length;
        }
    }
    ScriptPort port(steps);
    int tests = 0;
    bool stopped = false;
    const auto abort = [&] {
        check(!stopped);
        ++tests;
        stopped = stop_after ? tests > stop_after : port.exhausted();
        return stopped;
    };

    ReadResult result;
    bool failed = false;
    try {
        read_response(port, result, no_time ? (data[0] & 0x8 ? -1.0 : 0.0) : 60.0, abort);
    } catch (const SerialError&) {
        failed = true;
    }

    if (no_time) {
        check(port.reads == 0 && tests == 0 && result.lines.empty() && !result.final && result.unframed.isEmpty());
        return 0;
    }
    // The stop test runs before every read, and nothing is read once it said stop.
    check(tests == port.reads + (stopped ? 1 : 0));
    for (const QByteArray& line : result.lines) {
        check(!line.isEmpty() && strip(line) == line);
        check(!line.contains('\r') && !line.contains('\n'));
    }
    QByteArray rest;
    const std::vector<QByteArray> lines = framed(port.delivered, rest);
    if (failed) {
        // What was read stays: the lines before the failure and the unfinished rest.
        check(result.lines == lines && result.unframed == rest && !result.final);
        return 0;
    }
    if (result.final) {
        // The answer ends at its first final line, and the read that brought it was the last.
        check(!result.lines.empty() && result.lines.back() == *result.final && is_final(*result.final));
        for (size_t i = 0; i + 1 < result.lines.size(); ++i)
            check(!is_final(result.lines[i]));
        // What followed the final line is kept unframed; everything before it made the lines.
        check(port.delivered.endsWith(result.unframed));
        QByteArray none;
        check(framed(port.delivered.chopped(result.unframed.size()), none) == result.lines && none.isEmpty());
        check(!stopped);
        return 0;
    }
    // No final line: every line came, and an unfinished one is the last.
    std::vector<QByteArray> expected = lines;
    if (!strip(rest).isEmpty())
        expected.push_back(strip(rest));
    check(result.lines == expected);
    for (const QByteArray& line : lines)
        check(!is_final(line));
    check(result.unframed.isEmpty());
    return 0;
}
