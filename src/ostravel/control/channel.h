#pragma once
// What the operation runner and the status poller need of a board: its key, its connection state
// and its command channel. The supervisor's record of a board is read through this narrow view so
// that both can be driven by a fake channel in tests and by a board worker in the application.

#include "ostravel/at/command.h"

#include <QLatin1StringView>
#include <QString>

#include <memory>
#include <optional>

namespace ostravel {

// A board's command channel: runs one AT command at a time and answers through a future.
class CommandChannel {
public:
    virtual ~CommandChannel() = default;

    // Queues `command` (no line ending) with a time-out in seconds. Never blocks and never
    // throws for a closed or dead channel: the future is then already failed.
    virtual at::CommandFuture submit(const QString& command, double timeout) = 0;

    // Submits `command` only while the channel is connected with nothing queued or running on
    // it, else sends nothing and gives none: the status poller's way in, so that a poll never
    // queues in front of an operation's command. A channel that cannot tell takes no polls.
    virtual std::optional<at::CommandFuture> submit_if_idle(const QString& /*command*/, double /*timeout*/)
    {
        return std::nullopt;
    }

    // The current run of commands that got no answer at all, or none.
    virtual std::optional<at::Silence> silence() const { return std::nullopt; }

    // The object that identifies this connection of the board. Two channels with the same
    // identity are the same connection; a board that comes back has a new one. Whoever compares
    // identities holds the channel, so the address cannot be reused meanwhile.
    virtual const void* identity() const { return this; }
};

// The connection states of a board record that the runner tells apart.
inline constexpr QLatin1StringView BOARD_CONNECTED{"connected"};
inline constexpr QLatin1StringView BOARD_DISCONNECTED{"disconnected"};

// One board as the supervisor's record shows it on this pass.
struct BoardLink {
    QString key;                              // the board key
    QString state;                            // "connected", "disconnected", "in DFU mode", ...
    std::shared_ptr<CommandChannel> channel;  // none while the board has no open channel
};

// True when both are none, or both are channels of the same connection.
inline bool same_connection(const std::shared_ptr<CommandChannel>& a, const std::shared_ptr<CommandChannel>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->identity() == b->identity();
}

}  // namespace ostravel
