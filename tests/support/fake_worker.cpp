/*
 * Records what the code under test asks of a worker and lets the test decide each outcome.
 * FakeWorkers::opener() makes the workers, or throws for refused devices; each worker then keeps
 * its commands and their futures in step, and answer() or fail() settles the newest. Nothing here
 * locks.
 */
#include "support/fake_worker.h"

#include "ostravel/at/serial_io.h"

#include <algorithm>

namespace ostravel::test {

std::shared_ptr<FakeWorker> FakeWorker::open(const QString& device)
{
    throw at::PortOpenError(QStringLiteral("no fake worker is set up for ") + device, false);
}

at::CommandFuture FakeWorker::submit(const QString& text, double timeout)
{
    submitted.emplace_back(text, timeout);
    at::CommandFuture future;
    // Even a close() that reported its thread still running cancels later commands.
    if (state_now == at::WorkerState::Dead || !close_calls.empty())
        future.fail(at::CommandError::cancelled());
    futures.push_back(future);
    return future;
}

std::optional<at::CommandFuture> FakeWorker::submit_if_idle(const QString& text, double timeout)
{
    // True as well when nothing was submitted yet. A refused command leaves no record in
    // submitted.
    const bool idle = std::all_of(futures.begin(), futures.end(), [](const at::CommandFuture& f) { return f.done(); });
    if (state_now != at::WorkerState::Connected || !idle)
        return std::nullopt;
    return submit(text, timeout);
}

bool FakeWorker::close(double join_timeout)
{
    close_calls.push_back(join_timeout);
    // Runs before thread_ends is read, so the callback can still decide how this close() turns
    // out.
    if (on_close)
        on_close(join_timeout);
    if (thread_ends) {
        state_now = at::WorkerState::Dead;
        // A reason set earlier by die() is kept.
        if (!death)
            death = at::DeathReason::Closed;
    }
    return thread_ends;
}

void FakeWorker::die(at::DeathReason why)
{
    state_now = at::WorkerState::Dead;
    death = why;
}

void FakeWorker::answer(const QStringList& lines, const QString& final)
{
    // Needs an earlier submit(): back() on an empty vector is undefined.
    futures.back().resolve(at::Response{lines, final});
}

void FakeWorker::fail(const at::CommandError& error)
{
    futures.back().fail(error);
}

std::function<std::shared_ptr<FakeWorker>(const QString&)> FakeWorkers::opener()
{
    // Captures this, so the FakeWorkers must outlive the returned function.
    return [this](const QString& device) {
        attempts << device;
        // Comes before the lookup, so a refuse() or accept() made in the callback applies to this
        // very open. If it throws, the attempt is still listed.
        if (before_open)
            before_open(device);
        const auto refused = _refused.find(device);
        if (refused != _refused.end())
            throw at::PortOpenError(refused->second.first, refused->second.second);
        auto worker = std::make_shared<FakeWorker>(device);
        opened.push_back(worker);
        return worker;
    };
}

void FakeWorkers::refuse(const QString& device, const QString& message, bool permission_denied)
{
    _refused[device] = {message, permission_denied};
}

void FakeWorkers::accept(const QString& device)
{
    _refused.erase(device);
}

std::shared_ptr<FakeWorker> FakeWorkers::last(const QString& device) const
{
    // Searched from the end, as a device opened twice has two workers.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        if ((*it)->device == device)
            return *it;
    }
    return nullptr;
}

int FakeWorkers::opens(const QString& device) const
{
    int count = 0;
    for (const auto& worker : opened)
        count += worker->device == device ? 1 : 0;
    return count;
}

}  // namespace ostravel::test
