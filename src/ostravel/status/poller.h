#pragma once
// StatusPoller keeps one board's BoardStatus current. It has no thread, timer or lock: the
// registry (pollers.h) calls step() on every window tick and on the fast steps between ticks
// while boards are being read, and step() never waits.
//
// One step, in order: adopt a new connection (plan every read again); note a change of role;
// hold while an operation is paused on the board, and re-read what it names when it ends; stop
// unless the board is connected; collect the one query in flight once its future is done and
// file the answer; refill the queue while the configuration is still being read; start a new
// cycle of reads, on ticks only (every tick for the selected board, every fourth idle tick for
// the others, spaced out further while a Source's broadcast instance is empty); submit the head
// of the queue, only when the channel is idle.
//
// What is read and when (read_plans.cpp), how each answer is filed (intake.cpp and the
// answers_*.cpp files) and how the polled broadcast instance is followed (instances.cpp) are
// private parts of this class. Every answer lands in a Reading; nothing is thrown for a board's
// answer or a channel failure. A query the poller cannot place is a programming error and is
// thrown as std::out_of_range.

#include "ostravel/control/channel.h"
#include "ostravel/status/queries.h"
#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ostravel {

namespace test {
class PollerProbe;
}

// The words an ended operation leaves for the poller to read again (REREAD_NAME and its kin).
using RereadWords = std::vector<QString>;

// One board as the supervisor's record shows it on this pass.
struct PolledBoard {
    BoardLink link;                   // key, connection state and channel (none while closed)
    std::optional<QString> firmware;  // the version text the board reported when adopted
};

// What the window knows of the board on this pass.
struct PollFacts {
    bool paused = false;    // an operation on the board is busy or awaits the board's restart
    bool listener = false;  // polled as a Sink
    bool selected = true;   // the board the window shows (every board while none is selected)
    std::optional<RereadWords> rereads;  // left by the board's last ended operation
    bool tick = true;       // false on the fast steps between ticks
};

class StatusPoller {
public:
    // `timeout` is given with every query, in seconds.
    explicit StatusPoller(double timeout = POLL_TIMEOUT);

    void step(const PolledBoard& board, const PollFacts& facts = {});
    // The user's re-read: everything again except the connection reads still settled. Ignored
    // unless the board is connected, not paused and not being read already.
    void refresh();
    // Sets `connected` from `board` as the user's re-read sees it: true only for the very
    // channel this poller holds, in the "connected" state.
    void recheck_connection(const PolledBoard& board);

    // The status record. A new connection or a full re-read replaces it with a fresh one.
    const std::shared_ptr<BoardStatus>& status() const { return _status; }
    // The broadcast source instance the Source queries address.
    int instance() const { return _instance; }
    // The board has a channel, is not paused, and its broadcast name holds a recognised answer.
    bool broadcast_name_read() const;
    // The board was connected at the last step that got past the pause.
    bool connected() const { return _connected; }
    bool paused() const { return _paused; }

    // For inspection: the queries waiting, the connection reads not yet settled, the query in
    // flight.
    const std::vector<QString>& queue() const { return _queue; }
    const std::vector<QString>& connect_due() const { return _connect_due; }
    std::optional<QString> in_flight() const;

private:
    friend class test::PollerProbe;  // tests set up states and file single answers through it

    struct InFlight {
        QString command;
        at::CommandFuture future;
    };

    // Read plans and re-reads.
    std::vector<QString> state_reads() const;
    std::vector<QString> config_reads();
    std::vector<QString> connection_reads(const std::optional<QString>& firmware) const;
    void refill_refresh();
    void read_everything_again(bool with_connection, const std::optional<QString>& firmware = {});
    void resume(const std::optional<RereadWords>& rereads);
    void set_floors();
    bool pending(const QString& command);

    // Answer intake.
    QueryMatch identify(const QString& command);
    bool apply(const QString& command, const at::CommandFuture& future);
    Reading& reading(const QueryMatch& match, Reading& scratch);
    StreamStatus& stream(int subgroup);
    void dispatch(const QueryMatch& match, Reading& reading, const at::Response& response);

    // Inputs, USB identifiers, names and the listener's readings.
    void apply_inputs(Reading& reading, const at::Response& response);
    void apply_source(Reading& reading, const at::Response& response);
    void apply_usb_id(Reading& reading, const at::Response& response);
    void apply_device_name(Reading& reading, const at::Response& response);
    void apply_sink_state(Reading& reading, const at::Response& response);
    void apply_sink_location(Reading& reading, const at::Response& response);
    void apply_sink_language(Reading& reading, const at::Response& response);

    // The broadcast's name, shape and settings, and its subgroups.
    void apply_name(Reading& reading, const at::Response& response);
    void apply_subgroups(Reading& reading, const at::Response& response);
    void apply_preset(Reading& reading, const at::Response& response);
    void apply_code(Reading& reading, const at::Response& response);
    void apply_identifier(Reading& reading, const at::Response& response);
    void apply_stream(const QueryMatch& match, Reading& reading, const at::Response& response);
    void apply_stream_count(int subgroup, Reading& reading, const at::Response& response);

    // The polled broadcast instance.
    void apply_instance_range(const at::Response& response);
    void apply_broadcast(Reading& reading, const at::Response& response);
    void entail_not_configured();
    bool waiting_out_an_empty_instance();

    double _timeout;
    std::shared_ptr<BoardStatus> _status;
    std::shared_ptr<CommandChannel> _channel;
    std::optional<InFlight> _pending;
    std::vector<QString> _queue;
    bool _paused = false;
    int _instance = SOURCE_INSTANCE;
    std::vector<QString> _connect_due;
    bool _listener = false;
    std::optional<QString> _firmware;
    int _connect_held = 0;
    int _idle_ticks = 0;
    bool _connected = false;
    // Which query each text is, for `_identified_instance`: worked out once per text.
    QHash<QString, std::optional<QueryMatch>> _identified;
    int _identified_instance = SOURCE_INSTANCE;
};

}  // namespace ostravel
