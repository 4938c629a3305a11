/*
 * Carries bytes between a serial-line client and a FakeSmpServer in memory. write() hands the
 * bytes to the server and queues its replies, each with the time it becomes readable; read() moves
 * the simulated clock to the next reply, or on by its whole time-out. A line holds only a pointer
 * to the FakeSmpLink, where the queue, clock, counters and fault flags live under one lock, so
 * they carry over from one line to the next. Test callbacks are copied under that lock and run
 * after it is released.
 */
#include "support/fake_smp_line.h"

#include <limits>

namespace ostravel::test {

using dfu::LineError;
using dfu::Milliseconds;

namespace {

// Ready time of a held answer. It is only compared with the clock, never added to, so it cannot
// overflow.
constexpr qint64 NEVER = std::numeric_limits<qint64>::max();

}  // namespace

class FakeSmpLine final : public dfu::SerialLine
{
public:
    explicit FakeSmpLine(std::shared_ptr<FakeSmpLink> link) : _link(std::move(link)) {}

    void open() override
    {
        // Runs after the lock is released: the mutex is not recursive, so a callback asking for
        // now_ms() or opens() would otherwise deadlock.
        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> lock(_link->_lock);
            // Only positive counts go down, so -1 refuses for ever, while 2 refuses twice and lets
            // the third open through. A refused open is not counted in _opens.
            if (_link->_refusals != 0) {
                if (_link->_refusals > 0)
                    --_link->_refusals;
                throw dfu::LineOpenError("Device or resource busy");
            }
            ++_link->_opens;
            _link->_open = true;
            call = _link->_on_open;
        }
        if (call)
            call();
    }

    void write(const QByteArray& bytes, Milliseconds timeout) override
    {
        std::function<void(int)> call;
        int requests = 0;
        {
            const std::lock_guard<std::mutex> lock(_link->_lock);
            FakeSmpLink& link = *_link;
            if (link._hung_up)
                throw LineError("Input/output error", false);
            if (link._stopped) {
                // The whole time-out passes on the simulated clock before the write fails, as it
                // would on a stalled port.
                link._now += timeout.count();
                throw LineError("the write did not finish", true);
            }
            const auto out = link._server.receive(bytes);
            // Nobody lets a held answer go here: it, and all that follows it, never comes.
            for (const auto& reply : out.replies)
                link._pending.push_back({reply.bytes, reply.held ? NEVER : link._now + reply.delay_ms});
            // Both flags were false to get this far, so plain assignment loses nothing. Babbling
            // does not end writes, so a later request must not clear it.
            link._stopped = out.stop_reading;
            link._hung_up = out.hang_up;
            link._babbling = link._babbling || out.babble;
            requests = ++link._requests;
            call = link._on_request;
        }
        if (call)
            call(requests);
    }

    QByteArray read(Milliseconds timeout) override
    {
        std::function<void(int)> call;
        int answers = 0;
        QByteArray bytes;
        {
            const std::lock_guard<std::mutex> lock(_link->_lock);
            FakeSmpLink& link = *_link;
            // Answers queued before the hang-up can still be read; the error comes once they are
            // gone.
            if (link._pending.empty() && link._hung_up)
                throw LineError("Input/output error", false);
            // An answer due within the next millisecond goes ahead of the console text. At time 10
            // with an answer due at 12, one line is read, the clock reaches 11, and the next read
            // gets the answer.
            if (link._babbling && (link._pending.empty() || link._pending.front().ready_at > link._now + 1)) {
                // A console line every millisecond, for as long as the client reads.
                link._now += 1;
                return FakeSmpServer::console_line(++link._console_lines);
            }
            // Only the front counts, so answers keep their order and a held one blocks those
            // behind it. The limit is inclusive: at time 100 with a time-out of 50, an answer due
            // at 150 is read, one due at 151 is not.
            if (link._pending.empty() || link._pending.front().ready_at > link._now + timeout.count()) {
                link._now += timeout.count();
                return {};
            }
            // An answer that was ready earlier must not turn the clock back.
            link._now = std::max(link._now, link._pending.front().ready_at);
            bytes = link._pending.front().bytes;
            link._pending.pop_front();
            answers = ++link._answers;
            call = link._on_answer;
        }
        if (call)
            call(answers);
        return bytes;
    }

    // What the board wrote by now is dropped; what it will write later still comes.
    void discard_input() override
    {
        const std::lock_guard<std::mutex> lock(_link->_lock);
        FakeSmpLink& link = *_link;
        while (!link._pending.empty() && link._pending.front().ready_at <= link._now)
            link._pending.pop_front();
    }

    void close() noexcept override
    {
        const std::lock_guard<std::mutex> lock(_link->_lock);
        // Remembers that an open line was closed, even after a later open. Queued answers are left
        // alone.
        if (_link->_open)
            _link->_closed = true;
        _link->_open = false;
    }

    qint64 now_ms() const override { return _link->now_ms(); }

private:
    std::shared_ptr<FakeSmpLink> _link;
};

FakeSmpLink::FakeSmpLink(SmpBoardSettings settings, SmpFaultPlan fault)
    : _server(settings, std::move(fault))
{
}

dfu::LineFactory FakeSmpLink::factory()
{
    auto self = shared_from_this();
    return [self](const QString&) { return std::make_unique<FakeSmpLine>(self); };
}

void FakeSmpLink::refuse_opens(int times)
{
    const std::lock_guard<std::mutex> lock(_lock);
    _refusals = times;
}

void FakeSmpLink::on_open(std::function<void()> call)
{
    const std::lock_guard<std::mutex> lock(_lock);
    _on_open = std::move(call);
}

void FakeSmpLink::on_answer(std::function<void(int)> call)
{
    const std::lock_guard<std::mutex> lock(_lock);
    _on_answer = std::move(call);
}

void FakeSmpLink::on_request(std::function<void(int)> call)
{
    const std::lock_guard<std::mutex> lock(_lock);
    _on_request = std::move(call);
}

int FakeSmpLink::opens() const
{
    const std::lock_guard<std::mutex> lock(_lock);
    return _opens;
}

bool FakeSmpLink::closed() const
{
    const std::lock_guard<std::mutex> lock(_lock);
    return _closed;
}

qint64 FakeSmpLink::now_ms() const
{
    const std::lock_guard<std::mutex> lock(_lock);
    return _now;
}

}  // namespace ostravel::test
