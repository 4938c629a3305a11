#pragma once
// A board worker seen as a command channel, and the runner's view of a board made
// from what the supervisor's record holds (key, connection state and worker).

#include "ostravel/at/worker.h"
#include "ostravel/control/channel.h"

#include <QString>

#include <memory>

namespace ostravel {

class WorkerChannel : public CommandChannel {
public:
    explicit WorkerChannel(std::shared_ptr<at::BoardWorker> worker) : _worker(std::move(worker)) {}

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

    const std::shared_ptr<at::BoardWorker>& worker() const { return _worker; }

private:
    std::shared_ptr<at::BoardWorker> _worker;
};

// The runner's view of a board; `worker` is none while the board has no open channel.
inline BoardLink board_link(const QString& key, const QString& state, const std::shared_ptr<at::BoardWorker>& worker)
{
    return {key, state, worker ? std::make_shared<WorkerChannel>(worker) : nullptr};
}

}  // namespace ostravel
