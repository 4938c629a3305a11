#pragma once
// A FakeSmpServer behind a pseudo-terminal, run by a thread of its own, for tests that upload
// through the real serial-port code. It carries out the server's delays on the wall clock,
// hangs up by closing its side, and stops reading by suspending the device end's output, so
// that the program's writes stall as they do on a board that stopped taking bytes. A babbling
// board writes a console line every few milliseconds while the program takes them in. A held
// answer waits until the test lets it go, whether or not the program still has the port open,
// and the board reads nothing meanwhile. Every byte it receives is kept.

#include "support/fake_smp_server.h"
#include "support/pty.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace ostravel::test {

class FakeSmpPort
{
public:
    explicit FakeSmpPort(SmpBoardSettings settings = {}, SmpFaultPlan fault = {});
    ~FakeSmpPort();
    FakeSmpPort(const FakeSmpPort&) = delete;
    FakeSmpPort& operator=(const FakeSmpPort&) = delete;

    bool is_open() const { return _pty.is_open(); }
    QString error() const { return _pty.error(); }
    QString device() const { return _pty.device(); }

    // Runs `look` on the board under the lock.
    template <typename F>
    auto inspect(F look) const
    {
        const std::lock_guard<std::mutex> lock(_lock);
        return look(_server);
    }
    qint64 bytes_received() const;
    bool hung_up() const { return _hung_up.load(); }
    bool stopped_reading() const { return _stopped.load(); }
    // Console lines written so far by a babbling board.
    int console_lines() const { return _console_lines.load(); }
    // The board holds back an answer (SmpFault::Held, HeldQuery).
    bool holding() const { return _holding.load(); }
    // Lets the held answer go; true once it is written to the program's side of the line, false
    // if that did not happen within `timeout_ms` or nothing is held.
    bool release(int timeout_ms);
    // Bytes written to the program that it has not read (yet).
    int unread_by_program() const { return _pty.unread_by_program(); }

private:
    void run();
    void stop_reading();
    void wake();

    Pty _pty;
    int _device_end = -1;  // our own handle on the program's end, to suspend its output
    int _wake[2] = {-1, -1};
    mutable std::mutex _lock;
    FakeSmpServer _server;
    qint64 _received = 0;
    std::atomic<bool> _stopped{false};
    std::atomic<bool> _hung_up{false};
    std::atomic<bool> _quit{false};
    std::atomic<bool> _holding{false};
    std::atomic<bool> _release{false};
    std::atomic<int> _console_lines{0};
    std::thread _thread;
};

}  // namespace ostravel::test
