#pragma once
// Boards in DFU mode and firmware updates: matching DFU-mode ports to records by serial number,
// the update holds, the quarantine of ports an update uses, and closing the supervisor. Included by
// supervisor_impl.h.

#include "ostravel/supervision/supervisor.h"

#include <algorithm>
#include <utility>

namespace ostravel {

template <class W>
QStringList BasicSupervisor<W>::upkeep_quarantine(const std::vector<PortDescription>& ports,
                                                  const QSet<QString>& present)
{
    // Lifted: quarantined ports that no update asserted since the last tick and that have left
    // DFU mode, whether they wear the default identity again or identifiers the user changed.
    OrderedMap<QString, bool> lifted;  // device -> wears the default identity
    for (const PortDescription& port : ports) {
        if (_quarantined.contains(port.device) && !_quarantine_asserted.contains(port.device)
            && !is_dfu_port(port) && !lifted.contains(port.device))
            lifted.set(port.device, port_tier(port) == EXACT_MATCH);
    }
    _quarantine_asserted.clear();
    QSet<QString> kept;
    for (const QString& device : std::as_const(_quarantined)) {
        if (present.contains(device) && !lifted.contains(device))
            kept.insert(device);
    }
    _quarantined = kept;

    QStringList devices;
    for (const auto& entry : lifted)
        devices << entry.first;
    std::sort(devices.begin(), devices.end(), code_point_less);
    QStringList lines;
    for (const QString& device : devices) {
        lines << QStringLiteral("  quarantine on ") + device
                + (*lifted.find(device) ? QStringLiteral(" lifted: the port now wears the normal-mode identity")
                                        : QStringLiteral(" lifted: the port is no longer in DFU mode"));
    }
    return lines;
}

template <class W>
void BasicSupervisor<W>::attribute_dfu_ports(const std::vector<PortDescription>& ports)
{
    std::vector<std::pair<QString, QString>> pairs;  // (serial number, device path)
    for (const PortDescription& port : ports) {
        if (is_dfu_port(port) && port.serial_number && !port.serial_number->isEmpty())
            pairs.emplace_back(*port.serial_number, port.device);
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return code_point_less(a.first, b.first);
        return code_point_less(a.second, b.second);
    });
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    const auto listed = [&](const QString& serial, const QString& device) {
        return std::find(pairs.begin(), pairs.end(), std::make_pair(serial, device)) != pairs.end();
    };

    for (const auto& [serial, device] : pairs) {
        const QString key = serial_key(serial);
        std::shared_ptr<Record> board = record(key);
        if (board
            && (board->state == BoardState::Connected || board->state == BoardState::Identifying
                || board->state == BoardState::Updating))
            continue;
        // A board in DFU mode keeps its port while that port still carries its serial number.
        if (board && board->state == BoardState::InDfuMode && board->port != device && board->port
            && listed(serial, *board->port))
            continue;
        if (!board) {
            board = std::make_shared<Record>();
            board->key = key;
            board->serial = serial;
            store(board);
            _log.event(QStringLiteral("  ") + key + QStringLiteral(" appeared in DFU mode on ") + device);
        } else if (board->state != BoardState::InDfuMode) {
            _log.event(QStringLiteral("  ") + key + QStringLiteral(" is in DFU mode on ") + device);
        } else if (board->port != device) {
            _log.event(QStringLiteral("  ") + key + QStringLiteral(" in DFU mode moved from ")
                       + board->port.value_or(QStringLiteral("None")) + QStringLiteral(" to ") + device);
        }
        board->state = BoardState::InDfuMode;
        board->confirmed = true;
        board->port = device;
        board->detail.reset();
        board->worker.reset();
    }
}

template <class W>
bool BasicSupervisor<W>::begin_update(const QString& key)
{
    const std::shared_ptr<Record> board = record(key);
    if (!board)
        return false;
    board->state = BoardState::Updating;
    return true;
}

template <class W>
void BasicSupervisor<W>::end_update(const QString& key)
{
    const std::shared_ptr<Record> board = record(key);
    if (!board || board->state != BoardState::Updating)
        return;
    if (board->worker && board->worker->state() == at::WorkerState::Connected) {
        // The update ended before the board left normal mode.
        board->state = BoardState::Connected;
        return;
    }
    // The update flow closes this worker itself once the board has gone for DFU mode.
    board->worker.reset();
    board->state = BoardState::Disconnected;
    board->port.reset();
}

template <class W>
void BasicSupervisor<W>::quarantine(const QString& device)
{
    _quarantined.insert(device);
    _quarantine_asserted.insert(device);
    if (const ProbePtr* probe = _probes.find(device))
        abandon(ProbePtr(*probe), QStringLiteral("the device was quarantined mid-probe"));
}

template <class W>
void BasicSupervisor<W>::close()
{
    _log.release();
    const auto collect = [this](const WorkerPtr& worker) {
        if (worker && std::find(_closed.begin(), _closed.end(), worker) == _closed.end())
            _closed.push_back(worker);
    };
    for (const auto& entry : _probes)
        collect(entry.second->worker);
    for (const auto& entry : _boards)
        collect(entry.second->worker);
    for (const auto& entry : _retiring)
        collect(entry.second);

    const auto probes = _probes;
    for (const auto& entry : probes)
        abandon(entry.second);
    for (const auto& entry : _boards) {
        if (entry.second->worker)
            retire(*entry.second);
    }
}

template <class W>
bool BasicSupervisor<W>::wait_closed(double timeout)
{
    const double deadline = _hooks.wait_clock() + timeout;
    bool all_ended = true;
    for (const WorkerPtr& worker : _closed) {
        // Past the deadline every further worker is still asked, without waiting.
        const double join = std::max(0.0, deadline - _hooks.wait_clock());
        if (!worker->close(join))
            all_ended = false;
    }
    return all_ended;
}

}  // namespace ostravel
