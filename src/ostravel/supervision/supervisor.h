#pragma once
// The supervisor decides which serial ports are boards and keeps one record per board under its
// board key. The main window ticks it once a second; each tick lists the ports and, without ever
// waiting for a board:
//   - lifts the quarantine of ports that an update no longer holds and that left DFU mode;
//   - forgets the retry and silence bookkeeping of ports that went away;
//   - writes its state line, then retires connected boards whose port vanished, whose worker
//     died or which fell silent, and lets go of boards that left DFU mode or vanished while
//     unreachable;
//   - steps the open probes ("AT+CGMR" on a fresh worker), adopting boards that answered;
//   - winds down the workers of retired boards;
//   - matches DFU-mode ports to records by serial number and probes new ports in rank order.
// Silent ports are probed again after 3, 6, 15, then every 30 s (an UNKNOWN_PORT port once);
// ports that answer something else wait until they are unplugged, except that a bare "OK" to the
// query is taken as silence twice first, as it may have answered an earlier connection's command.
//
// Everything runs on the GUI thread and takes no lock. The records it hands out are its own:
// readers see its later changes and never change them.
//
// The worker type is a parameter so that tests can drive the supervisor with fake workers; it
// must offer state(), silence(), death_reason(), submit(text, timeout) and close(join_timeout)
// as BoardWorker does. The program uses Supervisor, whose workers are BoardWorkers.

#include "ostravel/at/worker.h"
#include "ostravel/supervision/discovery.h"
#include "ostravel/ordered_map.h"
#include "ostravel/supervision/log.h"
#include "ostravel/supervision/records.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostravel {

// Seconds on the monotonic clock that board workers stamp their silence runs with.
double monotonic_seconds();

template <class Worker>
class BasicSupervisor
{
public:
    using Record = BasicBoardRecord<Worker>;
    using RecordPtr = std::shared_ptr<const Record>;
    using WorkerPtr = std::shared_ptr<Worker>;
    using Clock = std::function<double()>;

    // What the supervisor calls; each is called on the GUI thread from inside its operations,
    // never during construction. Any left empty takes its default.
    struct Hooks
    {
        // The computer's serial ports, in the library's order. Default: list_ports().
        PortLister list_ports;
        // A new worker on the device; throws at::PortOpenError (or std::system_error) when the
        // port does not open, and any other exception ends the tick. Default: Worker::open
        // without a traffic log.
        std::function<WorkerPtr(const QString& device)> open_worker;
        // Monotonic seconds, on the time base of the workers' silence runs. Default:
        // monotonic_seconds.
        Clock clock;
        // One text per line of the supervision log. Default: the lines are dropped.
        SupervisionLog::Sink log;
        // Told the device path of each board just adopted.
        std::function<void(const QString& device)> on_board;
        // The clock wait_closed measures its deadline on. Default: monotonic_seconds.
        Clock wait_clock;
    };

    explicit BasicSupervisor(Hooks hooks = {});
    BasicSupervisor(const BasicSupervisor&) = delete;
    BasicSupervisor& operator=(const BasicSupervisor&) = delete;

    // Every record, in the order of the board list. Touches no device.
    std::vector<RecordPtr> boards() const;
    // Forgets the disconnected board under `key`. Refuses, changing nothing, with a sentence when
    // the board is in another state or unknown.
    std::optional<QString> dismiss(const QString& key);
    // The ports the last tick listed, in listing order. Touches no device.
    std::vector<PortDescription> present_ports() const;
    // The ports no record holds (a board in DFU mode does not hold its DFU-mode port), listed
    // afresh: DFU-mode ports first, each group by device path. A failing listing reaches the
    // caller.
    std::vector<UnclaimedPort> unclaimed_ports() const;

    // While true, the tick starts no probe: an update waits for a DFU-mode port.
    bool hold_new_ports = false;

    // One supervision pass and its log block. An exception from a hook leaves it after the block
    // is settled; the records stay consistent and the next tick starts afresh.
    void tick();

    // Update holds. begin_update marks the board "updating" (false, changing nothing, when no
    // record has the key); end_update gives it back: "connected" while its worker still is, else
    // "disconnected" without port or worker (the update flow closes that worker).
    bool begin_update(const QString& key);
    void end_update(const QString& key);
    // Keeps `device` from any probe while an update uses it (abandoning a probe open on it); the
    // update asserts it again on every redraw. Lifted at the first tick after the assertions stop
    // that finds the port out of DFU mode, silently once the port is not listed.
    void quarantine(const QString& device);

    // Abandons the probes and retires every board with a worker, never waiting; safe to repeat.
    void close();
    // Asks every worker collected by close() to stop and waits for all their threads within one
    // deadline of `timeout` seconds; true when every one has ended.
    bool wait_closed(double timeout);

private:
    using ProbePtr = std::shared_ptr<Probe<Worker>>;
    using Retry = std::optional<double>;  // absent: not again while the port stays listed

    // The tick (supervisor_impl.h).
    void run_tick();
    QStringList upkeep_quarantine(const std::vector<PortDescription>& ports, const QSet<QString>& present);
    void pass_records(const QSet<QString>& present, const QSet<QString>& in_dfu_mode, double now);
    void step_probes(const QSet<QString>& present);
    void retire(Record& record);
    QString tick_line(const QSet<QString>& present) const;

    // Probing (probing_impl.h).
    void probe_new_arrivals(const std::vector<PortDescription>& ports);
    void probe_board_port(const PortDescription& port, const BoardKey& identity, int tier);
    ProbePtr start_probe(const QString& device, const BoardKey& identity, int tier);
    void conclude(const ProbePtr& probe);
    void adopt(const ProbePtr& probe, const at::Response& answer);
    void fail_probe(const ProbePtr& probe, bool silent);
    bool ask_again_after_bare_ok(const ProbePtr& probe);
    void reject(const ProbePtr& probe, const QString& reason, Retry retry);
    void abandon(const ProbePtr& probe, const QString& why = QStringLiteral("the port vanished mid-probe"));
    void drop_probe_record(const ProbePtr& probe, bool silent = false);
    void let_go(const ProbePtr& probe);
    bool key_being_probed(const QString& key) const;

    // DFU-mode ports (dfu_impl.h).
    void attribute_dfu_ports(const std::vector<PortDescription>& ports);

    std::shared_ptr<Record> record(const QString& key) const;
    void store(const std::shared_ptr<Record>& record);

    Hooks _hooks;
    SupervisionLog _log;
    OrderedMap<QString, std::shared_ptr<Record>> _boards;
    OrderedMap<QString, ProbePtr> _probes;
    OrderedMap<QString, Retry> _rejected;
    OrderedMap<QString, int> _silences;
    QSet<QString> _asked_again;
    OrderedMap<QString, int> _bare_oks;  // device -> probes answered with a bare "OK"
    OrderedMap<QString, QString> _open_failures;
    QSet<QString> _quarantined;
    QSet<QString> _quarantine_asserted;
    std::vector<PortDescription> _ports;
    OrderedMap<QString, WorkerPtr> _retiring;
    std::vector<WorkerPtr> _closed;
};

using Supervisor = BasicSupervisor<at::BoardWorker>;
using BoardRecord = BasicBoardRecord<at::BoardWorker>;

extern template class BasicSupervisor<at::BoardWorker>;

}  // namespace ostravel
