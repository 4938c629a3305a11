/*
 * Runs a FakeSmpServer behind a pseudo-terminal on a thread of its own. That thread's loop, run(),
 * sleeps in poll until the program sends bytes, an answer falls due or another thread wakes it,
 * then feeds the server and writes out the due answers in order. Other threads steer it by setting
 * an atomic flag and then writing a byte to the wake pipe. The lock covers the server and the
 * count of received bytes.
 */
#include "support/fake_smp_port.h"

#include "support/waiting.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ostravel::test {

namespace {

using Clock = std::chrono::steady_clock;

// An answer waiting its turn; its due time means nothing while it is held.
struct Scheduled {
    QByteArray bytes;
    Clock::time_point due;
    bool held = false;
};

}  // namespace

FakeSmpPort::FakeSmpPort(SmpBoardSettings settings, SmpFaultPlan fault)
    : _server(settings, std::move(fault))
{
    if (!_pty.is_open())
        return;
    _device_end = ::open(_pty.device().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        _wake[0] = _wake[1] = -1;
    // Started last, since run() uses the descriptors set up above.
    _thread = std::thread([this] { run(); });
}

FakeSmpPort::~FakeSmpPort()
{
    // The flag is set before the wake-up so that the woken loop sees it, and the thread is joined
    // before the descriptors it polls are closed.
    _quit.store(true);
    wake();
    if (_thread.joinable())
        _thread.join();
    for (const int fd : {_device_end, _wake[0], _wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void FakeSmpPort::wake()
{
    if (_wake[1] >= 0) {
        const char byte = 0;
        // The result can be ignored: if the pipe is full, unread bytes in it already wake the
        // loop.
        [[maybe_unused]] const auto n = ::write(_wake[1], &byte, 1);
    }
}

bool FakeSmpPort::release(int timeout_ms)
{
    // Without this check, a release with nothing held would stay set and let go of a later answer.
    if (!_holding.load())
        return false;
    _release.store(true);
    wake();
    return wait_until([this] { return !_holding.load(); }, timeout_ms);
}

qint64 FakeSmpPort::bytes_received() const
{
    const std::lock_guard<std::mutex> lock(_lock);
    return _received;
}

void FakeSmpPort::stop_reading()
{
    _stopped.store(true);
    // The program's writes now stall in the kernel, as towards a board that takes no bytes.
    if (_device_end >= 0)
        ::tcflow(_device_end, TCOOFF);
}

void FakeSmpPort::run()
{
    constexpr auto BABBLE_EVERY = std::chrono::milliseconds(2);
    std::deque<Scheduled> scheduled;
    bool babbling = false;
    while (!_quit.load()) {
        // No time limit by default. A held answer at the front sets none either, because only
        // release() ends its wait.
        int wait_ms = -1;
        if (!scheduled.empty() && !scheduled.front().held) {
            // Rounds down, so with 0.6 ms left poll returns at once and the loop goes round until
            // the answer is due.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                scheduled.front().due - Clock::now());
            wait_ms = int(std::max<qint64>(0, left.count()));
        }
        if (babbling)
            wait_ms = wait_ms < 0 ? int(BABBLE_EVERY.count()) : std::min(wait_ms, int(BABBLE_EVERY.count()));
        // poll skips a negative descriptor, so while the board is not reading, the program's bytes
        // stay in the terminal and do not keep waking the loop.
        const bool reading = !_stopped.load() && !_hung_up.load() && !_holding.load();
        pollfd fds[2] = {{_wake[0], POLLIN, 0}, {reading ? _pty.fd() : -1, POLLIN, 0}};
        ::poll(fds, 2, wait_ms);
        if (_quit.load())
            break;
        if (fds[0].revents & POLLIN) {
            char drained[16];
            // The pipe does not block, so this ends when it is empty; leftover bytes would make
            // the next poll return at once.
            while (::read(_wake[0], drained, sizeof drained) > 0) {
            }
        }
        if (reading && (fds[1].revents & POLLIN)) {
            const QByteArray bytes = _pty.read(0);
            FakeSmpServer::Output out;
            {
                const std::lock_guard<std::mutex> lock(_lock);
                _received += bytes.size();
                out = _server.receive(bytes);
            }
            for (const auto& reply : out.replies) {
                scheduled.push_back({reply.bytes, Clock::now() + std::chrono::milliseconds(reply.delay_ms),
                                     reply.held});
                _holding.store(_holding.load() || reply.held);
            }
            if (out.hang_up) {
                _pty.hang_up();
                _hung_up.store(true);
                // Unsent answers are lost with the line, and none follow, since reading is off
                // from here on.
                scheduled.clear();
            }
            if (out.stop_reading)
                stop_reading();
            babbling = babbling || out.babble;
        }
        // Only while the program takes the lines in, so that the board never blocks on a full
        // terminal.
        if (babbling && !_hung_up.load() && _pty.unread_by_program() < 4096)
            _pty.write(FakeSmpServer::console_line(++_console_lines));
        // The exchange uses up the request, so one release lets go of one answer.
        if (!scheduled.empty() && scheduled.front().held && _release.exchange(false)) {
            scheduled.front().held = false;
            scheduled.front().due = Clock::now();
        }
        while (!scheduled.empty() && !scheduled.front().held && scheduled.front().due <= Clock::now()) {
            _pty.write(scheduled.front().bytes);
            scheduled.pop_front();
        }
        // Worked out after the writes above, so release() sees the hold end only once the answer
        // is written.
        _holding.store(std::any_of(scheduled.begin(), scheduled.end(), [](const Scheduled& s) { return s.held; }));
    }
}

}  // namespace ostravel::test
