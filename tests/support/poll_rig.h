#pragma once
// A status poller on a fake channel, stepped by hand, with the board's answers taken from a
// FakeBoardModel as a board worker would read them; and a probe into the poller's private parts
// for tests that set up a state or file one answer directly.

#include "ostravel/status/poller.h"
#include "support/fake_board_model.h"
#include "support/fake_channel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace ostravel::test {

class PollerProbe
{
public:
    explicit PollerProbe(StatusPoller& poller) : _poller(poller) {}

    bool apply(const QString& command, const at::CommandFuture& future) { return _poller.apply(command, future); }
    BoardStatus& status() { return *_poller._status; }
    void set_instance(int instance) { _poller._instance = instance; }
    void set_listener(bool listener) { _poller._listener = listener; }
    std::vector<QString>& queue() { return _poller._queue; }
    std::vector<QString>& connect_due() { return _poller._connect_due; }
    std::vector<QString> config_reads() { return _poller.config_reads(); }
    std::vector<QString> state_reads() { return _poller.state_reads(); }

private:
    StatusPoller& _poller;
};

// Futures that are already done.
at::CommandFuture answered(const QString& final, const QStringList& lines = {});
at::CommandFuture failed(const at::CommandError& error);

// The answer `model` gives to `command`, as a worker with the echo off reads it; "ERROR" for a
// command the model does not take.
at::Response model_response(const FakeBoardModel& model, const QString& command);

// The reading of `status` a test names: "broadcast", "name", "usb_id" … as in BoardStatus, or
// "sg0.lang", "sg1.location" … for a subgroup's (made when missing, as the poller makes it).
// Throws std::invalid_argument for a name it does not know.
Reading& reading_named(BoardStatus& status, const QString& field);
// A typed value of `status` as "-" (none) or text: "preset_value", "encrypted", "usb_ids",
// "devices", "sg0.stream_count_value" … as in BoardStatus and StreamStatus.
QString value_named(const BoardStatus& status, const QString& field);

struct PollRig
{
    std::shared_ptr<testing::FakeChannel> channel = std::make_shared<testing::FakeChannel>();
    StatusPoller poller;
    QString key = QStringLiteral("SER1");
    QString state = QStringLiteral("connected");
    std::optional<QString> firmware = QStringLiteral("1.2.2");
    bool plugged = true;  // false: the record has no worker

    PolledBoard board() const;
    void step(const PollFacts& facts = {});
    // Completes the oldest open command with the model's answer.
    void answer(const FakeBoardModel& model);
    // Steps between ticks, answering each query from `model`, until a step sends nothing; gives
    // the commands sent meanwhile.
    QStringList settle(const FakeBoardModel& model, PollFacts facts = between_ticks(), int limit = 200);
    // One tick, answered, then settled between ticks; gives the commands sent.
    QStringList tick(const FakeBoardModel& model, PollFacts facts = {});
    // As the window steps: one tick whose query the board answers before the next call, then
    // calls between ticks only while the board is being read; gives the commands sent.
    QStringList window_tick(const FakeBoardModel& model, PollFacts facts = {});
    // Every command sent so far.
    QStringList sent() const { return channel->commands(); }

    static PollFacts between_ticks();

private:
    QStringList tick_then(const FakeBoardModel& model, PollFacts facts, bool only_while_reading);
};

}  // namespace ostravel::test
