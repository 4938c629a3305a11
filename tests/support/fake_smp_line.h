#pragma once
// An in-memory serial line to a FakeSmpServer, on a clock of its own: a read that would wait
// for an answer that comes late, or never, moves the clock on instead of sleeping, so tests of
// time-outs take no time. The board's state is shared with the test and guarded by a lock,
// since the line is used on an upload's thread. Answers the board still owes outlive a line
// that closes: the next line to the board reads them, unless it drops them as it opens.

#include "ostravel/dfu/serial_line.h"
#include "support/fake_smp_server.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace ostravel::test {

class FakeSmpLink : public std::enable_shared_from_this<FakeSmpLink>
{
public:
    explicit FakeSmpLink(SmpBoardSettings settings = {}, SmpFaultPlan fault = {});

    // A factory for uploads: every line it makes talks to this board and keeps it alive.
    // The link must be held by a shared_ptr.
    dfu::LineFactory factory();

    // Runs `look` on the board under the lock.
    template <typename F>
    auto inspect(F look) const
    {
        const std::lock_guard<std::mutex> lock(_lock);
        return look(_server);
    }

    // How many times the line will refuse to open before it opens (-1: always).
    void refuse_opens(int times);
    // Called (under no lock) on the upload's thread when the line has opened, and after each
    // answer of the board has been read, with the number of answers read so far (the answer
    // to the parameters query counts).
    void on_open(std::function<void()> call);
    void on_answer(std::function<void(int answers)> call);
    // Called (under no lock) after each request was handed to the board, with the number of
    // requests so far.
    void on_request(std::function<void(int requests)> call);

    int opens() const;
    bool closed() const;
    qint64 now_ms() const;

private:
    friend class FakeSmpLine;
    struct Pending {
        QByteArray bytes;
        qint64 ready_at = 0;
    };

    mutable std::mutex _lock;
    FakeSmpServer _server;
    std::deque<Pending> _pending;
    qint64 _now = 0;
    int _refusals = 0;
    int _opens = 0;
    bool _open = false;
    bool _closed = false;
    bool _stopped = false;
    bool _hung_up = false;
    bool _babbling = false;
    int _console_lines = 0;
    int _answers = 0;
    std::function<void()> _on_open;
    std::function<void(int)> _on_answer;
    std::function<void(int)> _on_request;
    int _requests = 0;
};

}  // namespace ostravel::test
