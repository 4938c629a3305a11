#pragma once
// Probing and adoption: which listed ports are probed on a tick and in which order, how a probe
// opens, how its answer to "AT+CGMR" is judged, and how a port that stays silent, answers a bare
// "OK" or answers wrongly is left alone for a while or until it is unplugged. Included by
// supervisor_impl.h.

#include "ostravel/supervision/supervisor.h"

#include "ostravel/at/serial_io.h"

#include <system_error>

namespace ostravel {

namespace detail {

// States a new probe may take a record over from.
inline bool retryable(BoardState state)
{
    return state == BoardState::Disconnected || state == BoardState::Unresponsive
        || state == BoardState::Unavailable;
}

}  // namespace detail

template <class W>
void BasicSupervisor<W>::probe_new_arrivals(const std::vector<PortDescription>& ports)
{
    if (hold_new_ports) {
        _log.state(QStringLiteral("  hold: an update is waiting for a DFU-mode port; probing nothing new"));
        return;
    }
    bool unknown_running = false;
    for (const auto& entry : _probes)
        unknown_running = unknown_running || entry.second->tier == UNKNOWN_PORT;

    for (const PortDescription& port : rank_ports(ports)) {
        const QString& device = port.device;
        const auto skip = [&](const QString& ending) { _log.state(QStringLiteral("  skip ") + device + ending); };
        if (!is_usb_port(port)) {
            skip(QStringLiteral(": not a USB device, so not a board"));
            continue;
        }
        if (is_dfu_port(port)) {
            skip(QStringLiteral(": a board in DFU mode is never AT-probed"));
            continue;
        }
        if (_quarantined.contains(device)) {
            skip(QStringLiteral(": quarantined (a DFU-mode port is never probed)"));
            continue;
        }
        if (_retiring.contains(device)) {
            skip(QStringLiteral(": its retired worker is still winding down"));
            continue;
        }
        if (_probes.contains(device)) {
            skip(QStringLiteral(": a probe is already open on it"));
            continue;
        }
        if (const Retry* retry = _rejected.find(device)) {
            skip(QStringLiteral(": rejected (retry at ") + retry_text(*retry) + u')');
            continue;
        }
        const BoardKey identity = identity_key(port);
        if (key_being_probed(identity.key)) {
            skip(QStringLiteral(": another port of ") + identity.key + QStringLiteral(" is already being probed"));
            continue;
        }
        const auto existing = record(identity.key);
        if (existing && !detail::retryable(existing->state)) {
            skip(QStringLiteral(": ") + identity.key + QStringLiteral(" is already ") + to_text(existing->state));
            continue;
        }
        const int tier = port_tier(port);
        if (tier != UNKNOWN_PORT) {
            probe_board_port(port, identity, tier);
        } else if (!unknown_running) {
            // One unknown port at a time; it shows as a board only once it answers.
            unknown_running = start_probe(device, identity, tier) != nullptr;
        }
    }
}

template <class W>
void BasicSupervisor<W>::probe_board_port(const PortDescription& port, const BoardKey& identity, int tier)
{
    std::shared_ptr<Record> board = record(identity.key);
    const ProbePtr probe = start_probe(port.device, identity, tier);
    if (!board) {
        board = std::make_shared<Record>();
        board->key = identity.key;
        board->serial = identity.serial;
        board->stable_identity = identity.stable;
    }
    board->port = port.device;
    if (probe) {
        board->state = BoardState::Identifying;
        board->detail.reset();
    } else {
        board->state = BoardState::Unavailable;
        const QString* why = _open_failures.find(port.device);
        board->detail = why ? std::optional<QString>(*why) : std::nullopt;
    }
    store(board);
}

template <class W>
typename BasicSupervisor<W>::ProbePtr BasicSupervisor<W>::start_probe(const QString& device,
                                                                     const BoardKey& identity, int tier)
{
    WorkerPtr worker;
    const auto failed = [&](const QString& message, bool permission_denied) {
        _log.state(QStringLiteral("  open ") + device + QStringLiteral(" FAILED: ") + message);
        _open_failures.set(device, describe_open_failure(message, permission_denied));
    };
    try {
        worker = _hooks.open_worker(device);
    } catch (const at::PortOpenError& failure) {
        failed(QString::fromStdString(failure.what()), failure.permission_denied());
        return nullptr;
    } catch (const std::system_error& failure) {
        const std::error_code code = failure.code();
        failed(QString::fromStdString(failure.what()),
               code == std::errc::permission_denied || code == std::errc::operation_not_permitted);
        return nullptr;
    }
    _open_failures.remove(device);
    _log.event(QStringLiteral("  probing ") + device + QStringLiteral(" (tier ") + QString::number(tier)
               + QStringLiteral(", key ") + identity.key + u')');
    auto probe = std::make_shared<Probe<W>>();
    probe->device = device;
    probe->key = identity.key;
    probe->serial = identity.serial;
    probe->stable_identity = identity.stable;
    probe->tier = tier;
    probe->worker = worker;
    probe->cgmr = worker->submit(QStringLiteral("AT+CGMR"), IDENTIFY_TIMEOUT);
    _probes.set(device, probe);
    return probe;
}

template <class W>
void BasicSupervisor<W>::conclude(const ProbePtr& probe)
{
    if (const auto error = probe->cgmr.error()) {
        if (error->is(at::CommandError::Kind::BoardDisconnected))
            abandon(probe);
        else
            fail_probe(probe, error->is(at::CommandError::Kind::CommandTimeout));
        return;
    }
    // The worker's state is judged before the answer's content. Without a finished "ATE0" the
    // answer may not be this query's at all: a late "OK" to "ATE0" reads as an empty answer to
    // "AT+CGMR", and taking that for "not a board" would shut a slow board out until unplugged.
    if (probe->worker->state() != at::WorkerState::Connected) {
        // The board may have answered through an echo we never turned off: not a worker to keep.
        _log.event(QStringLiteral("  ") + probe->device
                   + QStringLiteral(" answered AT+CGMR but never ATE0; not adopting this worker"));
        if (!_asked_again.contains(probe->device)) {
            _asked_again.insert(probe->device);
            _silences.remove(probe->device);
        }
        fail_probe(probe, true);
        return;
    }
    const std::optional<at::Response> answer = probe->cgmr.value();
    if (answer && answer->ok() && answer->lines.isEmpty() && ask_again_after_bare_ok(probe))
        return;
    if (!answer || !answer->ok() || answer->lines.isEmpty()) {
        fail_probe(probe, false);
        return;
    }
    adopt(probe, *answer);
}

template <class W>
bool BasicSupervisor<W>::ask_again_after_bare_ok(const ProbePtr& probe)
{
    // A board left busy by a program that ended mid-command answers that command before this
    // connection's, and the answers can come apart far enough for the query to take an "OK"
    // that was not its own. Probed again later, the board has finished and answers for itself.
    const int* counted = _bare_oks.find(probe->device);
    const int asked = (counted ? *counted : 0) + 1;
    if (asked > BARE_OK_RETRIES)
        return false;
    _bare_oks.set(probe->device, asked);
    _log.event(QStringLiteral("  ") + probe->device
               + QStringLiteral(" answered AT+CGMR with a bare OK, perhaps an earlier command's; probing again (")
               + QString::number(asked) + QStringLiteral(" of ") + QString::number(BARE_OK_RETRIES) + u')');
    reject(probe, QStringLiteral("bare OK"), _hooks.clock() + SILENT_RETRY_BACKOFF[asked - 1]);
    return true;
}

template <class W>
void BasicSupervisor<W>::adopt(const ProbePtr& probe, const at::Response& answer)
{
    const FirmwareAnswer firmware = parse_cgmr(answer.lines);
    std::shared_ptr<Record> board = record(probe->key);
    if (!board) {
        board = std::make_shared<Record>();
        board->key = probe->key;
        store(board);
    }
    board->port = probe->device;
    board->state = BoardState::Connected;
    board->serial = probe->serial;
    board->stable_identity = probe->stable_identity;
    board->firmware = firmware.firmware;
    board->firmware_detail = firmware.detail;
    board->confirmed = true;
    board->worker = probe->worker;
    _silences.remove(probe->device);
    _asked_again.remove(probe->device);
    _bare_oks.remove(probe->device);
    _log.event(QStringLiteral("  CONNECTED ") + probe->key + QStringLiteral(" on ") + probe->device
               + QStringLiteral(" (fw ") + firmware.firmware + u')');
    _probes.remove(probe->device);
    if (_hooks.on_board)
        _hooks.on_board(probe->device);
}

template <class W>
void BasicSupervisor<W>::let_go(const ProbePtr& probe)
{
    // Like a retired board's, a probe's worker may hold its port a moment longer: the port waits
    // for its thread to end rather than fail to open under it.
    if (!probe->worker->close(0))
        _retiring.set(probe->device, probe->worker);
}

template <class W>
void BasicSupervisor<W>::fail_probe(const ProbePtr& probe, bool silent)
{
    const QString& device = probe->device;
    Retry retry;
    if (silent) {
        const int* counted = _silences.find(device);
        const int silences = (counted ? *counted : 0) + 1;
        _silences.set(device, silences);
        if (probe->tier != UNKNOWN_PORT || silences <= UNKNOWN_SILENT_RETRIES) {
            const std::size_t step = std::min<std::size_t>(silences - 1, SILENT_RETRY_BACKOFF.size() - 1);
            retry = _hooks.clock() + SILENT_RETRY_BACKOFF[step];
        }
    } else {
        _silences.remove(device);
    }
    reject(probe, silent ? QStringLiteral("silent") : QStringLiteral("answered, not a board"), retry);
}

template <class W>
void BasicSupervisor<W>::reject(const ProbePtr& probe, const QString& reason, Retry retry)
{
    let_go(probe);
    const QString& device = probe->device;
    const int* counted = _silences.find(device);
    _log.event(QStringLiteral("  reject ") + device + QStringLiteral(": ") + reason + QStringLiteral("; silences=")
               + QString::number(counted ? *counted : 0) + QStringLiteral(" retry_at=") + retry_text(retry));
    _rejected.set(device, retry);
    // A rejection with a retry time leaves the board waiting for it, as after a silent probe.
    drop_probe_record(probe, retry.has_value());
    _probes.remove(device);
}

template <class W>
void BasicSupervisor<W>::abandon(const ProbePtr& probe, const QString& why)
{
    _log.event(QStringLiteral("  abandon ") + probe->device + QStringLiteral(": ") + why);
    let_go(probe);
    drop_probe_record(probe);
    _probes.remove(probe->device);
}

template <class W>
void BasicSupervisor<W>::drop_probe_record(const ProbePtr& probe, bool silent)
{
    const std::shared_ptr<Record> board = record(probe->key);
    if (!board || board->state != BoardState::Identifying)
        return;
    const Retry* retry = _rejected.find(probe->device);
    if (silent && retry && *retry) {
        board->state = BoardState::Unresponsive;
        board->port = probe->device;
        board->worker.reset();
    } else if (!board->confirmed) {
        _boards.remove(probe->key);
    } else {
        board->state = BoardState::Disconnected;
        board->port.reset();
        board->worker.reset();
    }
}

template <class W>
bool BasicSupervisor<W>::key_being_probed(const QString& key) const
{
    for (const auto& entry : _probes) {
        if (entry.second->key == key)
            return true;
    }
    return false;
}

}  // namespace ostravel
