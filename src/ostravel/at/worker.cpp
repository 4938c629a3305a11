/*
 * Runs a board's command channel on a thread of its own and gives callers a handle to it. Handle
 * and thread share one core through shared pointers, so the core outlives the handle while the
 * thread is still ending. Commands enter the core's queue under its lock, and callers follow them
 * through futures, the transcript and the core's state. Closing sets a flag and queues a null
 * entry under that same lock, after which new commands are refused.
 */
#include "ostravel/at/worker.h"

#include "ostravel/at/qt_serial_io.h"
#include "ostravel/at/worker_core.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cmath>
#include <future>

namespace ostravel::at {

namespace {

// Threads whose worker went away while they were still ending. A running QThread must not be
// destroyed, so each stays here until it has finished; the list itself is never destroyed, so
// one still running at process exit is simply left to the exit.
void adopt_ending_thread(QThread* thread)
{
    static std::mutex guard;
    static auto* ending = new std::vector<QThread*>;
    std::lock_guard lock(guard);
    ending->push_back(thread);
    for (auto it = ending->begin(); it != ending->end();) {
        // Each call also clears out earlier threads that have ended. isFinished() can turn true
        // shortly before the system thread is gone, so wait() completes the join before the
        // delete; a thread cannot do this for itself.
        if ((*it)->isFinished() && QThread::currentThread() != *it) {
            (*it)->wait();
            delete *it;
            it = ending->erase(it);
        } else {
            ++it;
        }
    }
}

int milliseconds(double seconds)
{
    // Written as a negation so that NaN gives 0 too.
    if (!(seconds > 0))
        return 0;
    // Rounding up keeps a small positive time from becoming 0: 0.0004 s gives 1 ms. The cap stays
    // below the largest int, so the conversion cannot overflow, even for infinity.
    return int(std::min(std::ceil(seconds * 1000.0), 2.0e9));
}

}  // namespace

QString to_text(WorkerState state)
{
    switch (state) {
    case WorkerState::Connecting:
        return QStringLiteral("connecting");
    case WorkerState::Connected:
        return QStringLiteral("connected");
    case WorkerState::Unresponsive:
        return QStringLiteral("unresponsive");
    case WorkerState::Dead:
        break;
    }
    return QStringLiteral("dead");
}

QString to_text(DeathReason reason)
{
    return reason == DeathReason::Disconnected ? QStringLiteral("disconnected") : QStringLiteral("closed");
}

BoardWorker::BoardWorker(Log log, Clock clock) : _core(std::make_shared<WorkerCore>(std::move(log), std::move(clock)))
{
}

BoardWorker::PortOpener BoardWorker::port_opener(const QString& device)
{
    return [device]() -> std::unique_ptr<SerialIo> {
        return std::make_unique<QtSerialIo>(device, milliseconds(PORT_READ_TIMEOUT), milliseconds(PORT_WRITE_TIMEOUT));
    };
}

std::shared_ptr<BoardWorker> BoardWorker::open(const QString& device, Log log)
{
    return start(port_opener(device), std::move(log));
}

std::shared_ptr<BoardWorker> BoardWorker::start(PortOpener opener, Log log, Clock clock)
{
    std::shared_ptr<BoardWorker> worker(new BoardWorker(std::move(log), std::move(clock)));
    // Carries the result of opening across threads: an exception, or null for success. It is
    // shared so that it lives until both sides are done with it.
    auto opened = std::make_shared<std::promise<std::exception_ptr>>();
    std::future<std::exception_ptr> outcome = opened->get_future();
    // The port is made, used and destroyed on the worker's thread, the only one that touches it.
    worker->_thread.reset(QThread::create([core = worker->_core, opener = std::move(opener), opened] {
        try {
            core->port = opener();
        } catch (...) {
            opened->set_value(std::current_exception());
            return;
        }
        // Reported before the run begins, so start() returns once the port is open and does not
        // wait for the board to answer.
        opened->set_value(nullptr);
        core->run();
    }));
    worker->_thread->setObjectName(QStringLiteral("ostravel-worker"));
    worker->_thread->start();
    if (const std::exception_ptr failure = outcome.get()) {
        // The thread returns right after reporting a failure, so this wait is short and leaves no
        // thread running when the exception reaches the caller.
        worker->_thread->wait();
        std::rethrow_exception(failure);
    }
    return worker;
}

BoardWorker::~BoardWorker()
{
    if (!_thread)
        return;
    close(0);
    // A thread still running, or the current one when the last reference is dropped on it, cannot
    // be joined here, so its ownership moves to the list of ending threads.
    if (_thread->isFinished() && QThread::currentThread() != _thread.get())
        _thread->wait();
    else
        adopt_ending_thread(_thread.release());
}

CommandFuture BoardWorker::submit(const QString& text, double timeout, bool expect_response, bool poll)
{
    auto cmd = std::make_shared<QueuedCommand>(QueuedCommand{text, timeout, expect_response, poll, {}});
    std::optional<CommandError> refused;
    {
        // The test and the put share this lock with close(), so no command lands behind the stop
        // entry.
        std::lock_guard guard(_core->lock);
        if (_core->dead || _core->closing) {
            refused = _core->death_error();
        } else {
            // Counted before it is queued, so the count already includes the command when the
            // thread can take it.
            ++_core->pending;
            _core->queue.put(cmd);
        }
    }
    if (refused)
        cmd->future.fail(*refused);
    return cmd->future;
}

std::optional<CommandFuture> BoardWorker::submit_if_idle(const QString& text, double timeout, bool expect_response)
{
    if (state() != WorkerState::Connected || _core->pending.load() != 0)
        return std::nullopt;
    return submit(text, timeout, expect_response, true);
}

bool BoardWorker::close(double join_timeout)
{
    {
        std::lock_guard guard(_core->lock);
        if (!_core->dead) {
            _core->closing = true;
            _core->queue.put(nullptr);
        }
    }
    // A thread waiting for its own end would never return.
    if (QThread::currentThread() == _thread.get())
        return false;
    // With a time-out of 0 the deadline has already passed, and the call only tells whether the
    // thread has ended.
    return _thread->wait(QDeadlineTimer(milliseconds(join_timeout)));
}

WorkerState BoardWorker::state() const
{
    // Tested first because a finished connect command stays finished after the thread has ended,
    // and would otherwise still read as connected or unresponsive.
    if (_core->dead)
        return WorkerState::Dead;
    const CommandFuture& ready = _core->connect_cmd->future;
    if (!ready.done())
        return WorkerState::Connecting;
    return ready.failed() ? WorkerState::Unresponsive : WorkerState::Connected;
}

std::optional<DeathReason> BoardWorker::death_reason() const
{
    if (!_core->dead)
        return std::nullopt;
    return DeathReason(_core->death_reason.load());
}

std::optional<Silence> BoardWorker::silence() const
{
    return _core->current_silence();
}

std::vector<TranscriptRecord> BoardWorker::transcript() const
{
    return _core->transcript.snapshot();
}

std::vector<TranscriptRecord> BoardWorker::transcript_since(qint64 seq) const
{
    return _core->transcript.since(seq);
}

int BoardWorker::pending() const
{
    return _core->pending.load();
}

CommandFuture BoardWorker::ready() const
{
    return _core->connect_cmd->future;
}

}  // namespace ostravel::at
