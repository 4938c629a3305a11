#pragma once
// A board worker seen as a command channel, and the runner's view of a board made from what the
// supervisor's record holds (key, connection state and worker). The worker type is a parameter
// so that stand-in workers in tests make channels the same way; the program's channel is
// WorkerChannel, over the real BoardWorker.

#include "ostravel/at/worker.h"
#include "ostravel/control/channel.h"

#include <QString>

#include <memory>

namespace ostravel {

template <class Worker>
class BasicWorkerChannel : public CommandChannel {
public:
    explicit BasicWorkerChannel(std::shared_ptr<Worker> worker) : _worker(std::move(worker)) {}

    at::CommandFuture submit(const QString& command, double timeout) override
    {
        return _worker->submit(command, timeout);
    }
    std::optional<at::CommandFuture> submit_if_idle(const QString& command, double timeout) override
    {
        return _worker->submit_if_idle(command, timeout);
    }
    std::optional<at::Silence> silence() const override { return _worker->silence(); }
    // The worker is the connection: a fresh wrapper around the same worker is the same channel.
    const void* identity() const override { return _worker.get(); }

    const std::shared_ptr<Worker>& worker() const { return _worker; }

private:
    std::shared_ptr<Worker> _worker;
};

using WorkerChannel = BasicWorkerChannel<at::BoardWorker>;

// The runner's view of a board; `worker` is none while the board has no open channel.
template <class Worker>
BoardLink board_link(const QString& key, const QString& state, const std::shared_ptr<Worker>& worker)
{
    return {key, state, worker ? std::make_shared<BasicWorkerChannel<Worker>>(worker) : nullptr};
}

inline BoardLink board_link(const QString& key, const QString& state, const std::shared_ptr<at::BoardWorker>& worker)
{
    return board_link<at::BoardWorker>(key, state, worker);
}

}  // namespace ostravel
