/*
 * Runs the supervisor's periodic pass and answers queries from the state that pass leaves behind.
 * A pass takes one port listing and one clock reading, expires the bookkeeping kept per port, then
 * moves records, probes and retiring workers on, in that order, before new ports are considered.
 * Records live in one map by board key and are changed in place, so pointers handed out earlier
 * show the new state. Workers are closed without waiting, and one that has not ended is held under
 * its port until a later pass finds it finished.
 */
#pragma once
// Definitions of BasicSupervisor: construction, the public queries and the tick. Included by
// supervisor.cpp for the program's Supervisor, and by tests that drive it with fake workers.

#include "ostravel/supervision/supervisor.h"

#include <algorithm>
#include <cmath>

namespace ostravel {

// The log's clock reads _hooks.clock at each call, not at construction, so the default filled in
// below still reaches it. It captures this, which ties the log to this one object.
template <class W>
BasicSupervisor<W>::BasicSupervisor(Hooks hooks)
    : _hooks(std::move(hooks)), _log(_hooks.log, [this] { return _hooks.clock(); })
{
    if (!_hooks.list_ports)
        _hooks.list_ports = ostravel::list_ports;
    if (!_hooks.open_worker)
        _hooks.open_worker = [](const QString& device) { return W::open(device); };
    if (!_hooks.clock)
        _hooks.clock = monotonic_seconds;
    if (!_hooks.wait_clock)
        _hooks.wait_clock = monotonic_seconds;
}

template <class W>
std::vector<typename BasicSupervisor<W>::RecordPtr> BasicSupervisor<W>::boards() const
{
    std::vector<RecordPtr> out;
    out.reserve(_boards.size());
    // The vector is a snapshot but the records are shared: one removed from the map later stays
    // alive for whoever holds it.
    for (const auto& entry : _boards)
        out.push_back(entry.second);
    return out;
}

template <class W>
std::optional<QString> BasicSupervisor<W>::dismiss(const QString& key)
{
    const auto found = record(key);
    if (!found)
        return QStringLiteral("no board is known as ") + key;
    if (found->state != BoardState::Disconnected)
        return QStringLiteral("only a disconnected board can be dismissed, not ") + to_text(found->state);
    _boards.remove(key);
    return std::nullopt;
}

template <class W>
std::vector<PortDescription> BasicSupervisor<W>::present_ports() const
{
    return _ports;
}

template <class W>
std::vector<UnclaimedPort> BasicSupervisor<W>::unclaimed_ports() const
{
    QSet<QString> claimed;
    for (const auto& entry : _boards) {
        const Record& board = *entry.second;
        // A board in DFU mode keeps its record, yet its port must stay on offer for a recovery
        // update, so it does not count as claimed.
        if (board.port && board.state != BoardState::InDfuMode)
            claimed.insert(*board.port);
    }
    std::vector<UnclaimedPort> out;
    for (const PortDescription& port : _hooks.list_ports()) {
        if (!claimed.contains(port.device))
            out.push_back({port.device, port.description.value_or(QString()), is_dfu_port(port), port.serial_number});
    }
    // With COM3 and COM7 in normal mode and COM9 in DFU mode, the order is COM9, COM3, COM7.
    std::stable_sort(out.begin(), out.end(), [](const UnclaimedPort& a, const UnclaimedPort& b) {
        if (a.is_dfu != b.is_dfu)
            return a.is_dfu;
        return code_point_less(a.device, b.device);
    });
    return out;
}

template <class W>
void BasicSupervisor<W>::tick()
{
    // Each begin_tick is matched by one end_tick, also when a hook throws; the exception then goes
    // on to the caller.
    _log.begin_tick();
    try {
        run_tick();
    } catch (...) {
        _log.end_tick();
        throw;
    }
    _log.end_tick();
}

template <class W>
void BasicSupervisor<W>::run_tick()
{
    // Listing comes before any change, so when it throws, the previous port list and all
    // bookkeeping stay as they were.
    const std::vector<PortDescription> ports = _hooks.list_ports();
    QSet<QString> present;
    for (const PortDescription& port : ports)
        present.insert(port.device);
    _ports = ports;

    // The quarantine lines are kept back and logged further down, so that they follow the tick's
    // state line.
    const QStringList lifted = upkeep_quarantine(ports, present);

    QSet<QString> in_dfu_mode;
    for (const PortDescription& port : ports) {
        // The set holds board keys, not raw serial numbers, because pass_records looks up record
        // keys in it.
        if (is_dfu_port(port) && port.serial_number && !port.serial_number->isEmpty())
            in_dfu_mode.insert(serial_key(*port.serial_number));
    }
    const double now = _hooks.clock();

    // Keeps a rejection while its port is listed and its retry time lies ahead: a retry at 105.0
    // is kept at 104.9 and dropped at 105.0. One without a time lasts until the port is unplugged.
    _rejected.retain([&](const QString& device, const Retry& retry) {
        return present.contains(device) && (!retry || now < *retry);
    });
    // These outlive an expired rejection, so the count of silent probes carries over from one
    // retry to the next and starts afresh only after the port has gone.
    _silences.retain([&](const QString& device, int) { return present.contains(device); });
    _asked_again.intersect(present);
    _bare_oks.retain([&](const QString& device, int) { return present.contains(device); });

    _log.state(tick_line(present));
    for (const QString& line : lifted)
        _log.event(line);
    pass_records(present, in_dfu_mode, now);
    step_probes(present);
    // A retired worker keeps its port from probes until its thread has ended.
    _retiring.retain([](const QString&, const WorkerPtr& worker) { return !worker->close(0); });
    attribute_dfu_ports(ports);
    probe_new_arrivals(ports);
}

template <class W>
QString BasicSupervisor<W>::tick_line(const QSet<QString>& present) const
{
    // A QSet has no fixed order, so sorting makes equal port sets give equal text, for example:
    // tick: ports=['COM3', 'COM5'] rejected={'COM5': None} probes=['COM3'].
    QStringList devices = present.values();
    std::sort(devices.begin(), devices.end(), code_point_less);
    QStringList rejections;
    for (const auto& entry : _rejected)
        rejections << quoted(entry.first) + QStringLiteral(": ") + retry_text(entry.second);
    QStringList probes;
    for (const auto& entry : _probes)
        probes << entry.first;
    std::sort(probes.begin(), probes.end(), code_point_less);
    return QStringLiteral("tick: ports=") + quoted_list(devices) + QStringLiteral(" rejected={")
        + rejections.join(QStringLiteral(", ")) + QStringLiteral("} probes=") + quoted_list(probes);
}

// Gives each record at most one transition per pass, judged by its state on entry; a board retired
// here is not looked at again as disconnected. Updating, identifying and disconnected records
// match no branch and are left alone.
template <class W>
void BasicSupervisor<W>::pass_records(const QSet<QString>& present, const QSet<QString>& in_dfu_mode, double now)
{
    // Keys to remove are collected first, as erasing from _boards inside the loop would disturb
    // the iteration.
    QStringList gone;
    for (const auto& entry : _boards) {
        Record& board = *entry.second;
        const QString& key = entry.first;
        const bool listed = board.port && present.contains(*board.port);
        const QString port = board.port.value_or(QStringLiteral("None"));
        if (board.state == BoardState::Connected) {
            std::optional<QString> reason;
            // The reasons are tried in order, so a vanished port is reported as such even when its
            // worker has died too.
            if (!listed) {
                reason = QStringLiteral("port gone");
            } else if (board.worker && board.worker->state() == at::WorkerState::Dead) {
                const auto why = board.worker->death_reason().value_or(at::DeathReason::Closed);
                reason = QStringLiteral("worker dead (") + to_text(why) + u')';
            } else if (const auto silence = board.worker ? board.worker->silence() : std::nullopt) {
                const double quiet = now - silence->since;
                // Both limits must be met. With 3 unanswered commands since 100.0, the board stays
                // at 129.0 and is retired at 130.0; with only 2 it stays however long the silence
                // lasts.
                if (silence->unanswered >= SILENCE_RETIRE_MIN_UNANSWERED && quiet >= SILENCE_RETIRE_WINDOW) {
                    reason = QStringLiteral("silent: ") + QString::number(silence->unanswered)
                        + QStringLiteral(" commands unanswered in ")
                        + QString::number(static_cast<qint64>(std::nearbyint(quiet))) + u's';
                }
            }
            if (reason) {
                _log.event(QStringLiteral("  retire ") + key + QStringLiteral(" on ") + port + QStringLiteral(": ")
                           + *reason);
                retire(board);
            }
        } else if (board.state == BoardState::InDfuMode && !in_dfu_mode.contains(key)) {
            const QString why = listed ? QStringLiteral("no longer its DFU-mode port") : QStringLiteral("gone");
            _log.event(QStringLiteral("  ") + key + QStringLiteral(" left DFU mode (") + port + u' ' + why + u')');
            board.state = BoardState::Disconnected;
            board.port.reset();
        } else if ((board.state == BoardState::Unavailable || board.state == BoardState::Unresponsive) && !listed) {
            _log.event(QStringLiteral("  ") + key + QStringLiteral(" on ") + port
                       + QStringLiteral(" went away while unreachable"));
            // A confirmed board stays listed as disconnected with its firmware text; a port that
            // never proved to be a board leaves no record.
            if (board.confirmed) {
                board.state = BoardState::Disconnected;
                board.port.reset();
                board.detail.reset();
            } else {
                gone << key;
            }
        }
    }
    for (const QString& key : gone)
        _boards.remove(key);
}

template <class W>
void BasicSupervisor<W>::step_probes(const QSet<QString>& present)
{
    // Walks a copy, so the steps called below may change _probes freely, and the copied pointers
    // keep each probe alive while it is handled.
    const auto probes = _probes;
    for (const auto& entry : probes) {
        const ProbePtr& probe = entry.second;
        const at::WorkerState worker_state = probe->worker->state();
        const bool answered = probe->cgmr.done();
        _log.state(QStringLiteral("  probe ") + probe->device + QStringLiteral(": worker=") + to_text(worker_state)
                   + QStringLiteral(" cgmr_done=") + (answered ? QStringLiteral("True") : QStringLiteral("False")));
        // The order matters: a vanished port ends the probe even if an answer arrived, and an
        // answer counts even if the worker has since turned unresponsive. A probe matching none of
        // these stays open for the next tick.
        if (!present.contains(probe->device))
            abandon(probe);
        else if (answered)
            conclude(probe);
        else if (worker_state == at::WorkerState::Unresponsive)
            fail_probe(probe, true);
    }
}

template <class W>
void BasicSupervisor<W>::retire(Record& board)
{
    if (board.worker) {
        // A zero time-out asks the worker to stop without waiting and tells whether it has already
        // ended. If not, it is filed under its port, which must happen before the port is reset
        // below.
        const bool ended = board.worker->close(0);
        if (!ended && board.port)
            _retiring.set(*board.port, board.worker);
    }
    board.worker.reset();
    board.state = BoardState::Disconnected;
    board.port.reset();
}

template <class W>
std::shared_ptr<typename BasicSupervisor<W>::Record> BasicSupervisor<W>::record(const QString& key) const
{
    // An unknown key gives a null pointer, which callers must check before use.
    const auto* found = _boards.find(key);
    return found ? *found : nullptr;
}

template <class W>
void BasicSupervisor<W>::store(const std::shared_ptr<Record>& board)
{
    _boards.set(board->key, board);
}

}  // namespace ostravel

#include "ostravel/supervision/dfu_impl.h"
#include "ostravel/supervision/probing_impl.h"
