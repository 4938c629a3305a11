/*
 * Keeps a list of submitted commands, each with its own future, and lets the test settle those
 * futures by hand. Both ways of submitting append to the same list, and every completing method
 * goes through next_open(), so commands finish in the order they were submitted. The scheme needs
 * copies of a CommandFuture to share one result, because the copies handed out here are the ones
 * completed later.
 */
#include "support/fake_channel.h"

#include <stdexcept>

namespace ostravel::testing {

at::CommandFuture FakeChannel::submit(const QString& command, double timeout)
{
    _sent.push_back({command, timeout, at::CommandFuture(), false});
    return _sent.back().future;
}

std::optional<at::CommandFuture> FakeChannel::submit_if_idle(const QString& command, double timeout)
{
    // A refused poll is not recorded, so commands() and sent() list only what was accepted.
    if (busy_elsewhere || open() > 0)
        return std::nullopt;
    _sent.push_back({command, timeout, at::CommandFuture(), true});
    return _sent.back().future;
}

QStringList FakeChannel::commands() const
{
    QStringList out;
    for (const Sent& each : _sent)
        out << each.command;
    return out;
}

int FakeChannel::open() const
{
    int count = 0;
    for (const Sent& each : _sent)
        count += each.future.done() ? 0 : 1;
    return count;
}

at::CommandFuture FakeChannel::next_open() const
{
    for (const Sent& each : _sent) {
        if (!each.future.done())
            return each.future;
    }
    // Throwing makes a test that completes more commands than it submitted fail at that call.
    throw std::logic_error("the fake channel has no open command to complete");
}

void FakeChannel::answer(const QString& final, const QStringList& lines)
{
    next_open().resolve(at::Response{lines, final});
}

void FakeChannel::time_out()
{
    next_open().fail(at::CommandError::timeout(_sent.back().command, _sent.back().timeout));
}

void FakeChannel::disconnect(bool reached_wire, std::vector<at::OwedAnswer> owed)
{
    at::CommandError error = at::CommandError::disconnected(QString(), reached_wire);
    // The owed answers go in before the error is moved into the future, since the error is given
    // up there.
    error.owed_before = std::move(owed);
    next_open().fail(std::move(error));
}

void FakeChannel::disconnect_held(std::vector<at::OwedAnswer> owed)
{
    disconnect(false, std::move(owed));
}

void FakeChannel::cancel()
{
    next_open().fail(at::CommandError::cancelled());
}

void FakeChannel::fail_unexpectedly(const QString& message)
{
    next_open().fail(at::CommandError::encoding(message));
}

void FakeChannel::answer_unsure()
{
    next_open().fail(at::CommandError::unsure());
}

}  // namespace ostravel::testing
