// The per-call scheduler: at most one query in flight, submitted only while the channel is idle,
// and new cycles of reads only on ticks.
#include "ostravel/status/poller.h"

#include <algorithm>

namespace ostravel {

namespace {

const QString CONNECTED = QStringLiteral("connected");

bool contains(const std::vector<QString>& list, const QString& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

StatusPoller::StatusPoller(double timeout) : _timeout(timeout), _status(std::make_shared<BoardStatus>()) {}

void StatusPoller::step(const PolledBoard& board, const PollFacts& facts)
{
    const std::shared_ptr<CommandChannel>& channel = board.link.channel;

    if (!same_connection(channel, _channel)) {
        // A new connection, or none: whatever was in flight belongs to the old one.
        _channel = channel;
        _pending.reset();
        _queue.clear();
        _listener = facts.listener;
        _status->refreshing = false;
        if (channel)
            read_everything_again(true, board.firmware);
    } else if (facts.listener != _listener) {
        _listener = facts.listener;
        // While paused only the role is noted: the end of the pause plans the reads anyway.
        if (channel && !facts.paused && !_paused) {
            _idle_ticks = 0;
            refill_refresh();
        }
    }

    if (facts.paused) {
        _paused = true;
        return;
    }
    if (_paused) {
        _paused = false;
        if (channel) {
            resume(facts.rereads);
        } else if (facts.rereads && contains(*facts.rereads, QString(REREAD_EVERYTHING))) {
            _status = std::make_shared<BoardStatus>();
        }
    }

    _connected = channel != nullptr && board.link.state == CONNECTED;
    if (!_connected)
        return;

    if (_pending) {
        if (!_pending->future.done())
            return;
        const InFlight finished = std::move(*_pending);
        _pending.reset();
        if (apply(finished.command, finished.future)) {
            const auto due = std::find(_connect_due.begin(), _connect_due.end(), finished.command);
            if (due != _connect_due.end())
                _connect_due.erase(due);
        }
    }

    if (_queue.empty() && _status->refreshing)
        refill_refresh();

    if (_queue.empty()) {
        if (!facts.tick)
            return;
        if (waiting_out_an_empty_instance())
            return;
        const int interval = facts.selected ? 1 : CARD_STATE_INTERVAL;
        if (_idle_ticks + 1 < interval) {
            ++_idle_ticks;
            return;
        }
        _idle_ticks = 0;
        _queue = _connect_due;
        for (const QString& query : state_reads()) {
            if (!contains(_queue, query))
                _queue.push_back(query);
        }
        if (_queue.empty())
            return;
    }

    const QString command = _queue.front();
    std::optional<at::CommandFuture> future = _channel->submit_if_idle(command, _timeout);
    if (!future)
        return;  // the channel is busy or not connected: offered again on the next call
    _queue.erase(_queue.begin());
    _pending = InFlight{command, *future};
}

bool StatusPoller::broadcast_name_read() const
{
    return _channel != nullptr && !_paused && _status->broadcast_name_answered();
}

void StatusPoller::recheck_connection(const PolledBoard& board)
{
    const std::shared_ptr<CommandChannel>& channel = board.link.channel;
    _connected = channel != nullptr && _channel != nullptr && same_connection(channel, _channel)
                 && board.link.state == CONNECTED;
}

std::optional<QString> StatusPoller::in_flight() const
{
    if (!_pending)
        return std::nullopt;
    return _pending->command;
}

}  // namespace ostravel
