/*
 * Starts a firmware update and brings it as far as a found DFU-mode port. The constructor loads
 * both images, then either begins the upload on a given recovery port or records the present ports
 * and sends AT+DFU. Each later `step` runs the handler of the current state: an accepted command
 * releases the worker and sets a deadline, and the port watch then compares each listing with the
 * recorded one. Failures here end through `fail`, which stores the report and the final state
 * together.
 */
#include "ostravel/dfu/flow.h"

#include "ostravel/at/protocol.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/supervision/supervisor.h"

#include <QFile>

#include <new>

namespace ostravel::dfu {

using strings::fill;

namespace {

// The whole file, or the reason it could not be read.
struct FileRead
{
    QByteArray bytes;
    // Present on any failure, even as an empty string, so callers test the optional and not the
    // text.
    std::optional<QString> failure;
};

FileRead read_whole(const QString& path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {{}, file.errorString()};
        QByteArray bytes = file.readAll();
        // readAll returns what it got before an error, so the error state is checked before the
        // bytes count as the whole file.
        if (file.error() != QFileDevice::NoError)
            return {{}, file.errorString()};
        return {bytes, std::nullopt};
    } catch (const std::bad_alloc&) {
        // The empty reason stands for memory running out; the constructor replaces it with
        // UPDATE_NO_MEMORY.
        return {{}, QString()};
    }
}

}  // namespace

QString to_text(UpdateState state)
{
    switch (state) {
    case UpdateState::Entering: return QStringLiteral("entering");
    case UpdateState::Watching: return QStringLiteral("watching");
    case UpdateState::UploadingApp: return QStringLiteral("uploading_app");
    case UpdateState::UploadingNet: return QStringLiteral("uploading_net");
    case UpdateState::Flashing: return QStringLiteral("flashing");
    case UpdateState::Returning: return QStringLiteral("returning");
    case UpdateState::Done: return QStringLiteral("done");
    case UpdateState::Failed: return QStringLiteral("failed");
    }
    return QString();
}

std::optional<QString> port_key(const PortDescription& port)
{
    if (!port.serial_number || port.serial_number->isEmpty())
        return std::nullopt;
    return serial_key(*port.serial_number);
}

// Empty providers, clock or upload factory get defaults here, so the other methods call them
// without a test. `recovery_device` is copied, not moved, because the body still reads it.
UpdateFlow::UpdateFlow(const QString& app_path, const QString& net_path, FlowOptions options)
    : _board_key(std::move(options.key)),
      _stable_identity(options.stable_identity),
      _others(options.others ? std::move(options.others) : FlowsProvider([] { return UpdateFlows(); })),
      _firmware_before(std::move(options.firmware)),
      _dfu_device(options.recovery_device),
      _worker(std::move(options.worker)),
      _board_device(std::move(options.board_device)),
      _present_ports(options.present_ports ? std::move(options.present_ports)
                                           : PortsProvider([] { return std::vector<PortDescription>(); })),
      _clock(options.clock ? std::move(options.clock) : Clock(monotonic_seconds)),
      _upload_factory(options.upload_factory
                          ? std::move(options.upload_factory)
                          : UploadFactory([](const QString& device, const QByteArray& image, int number) {
                                return Upload::start(device, image, number);
                            }))
{
    const bool recovery = options.recovery_device.has_value();
    for (const auto& [path, image] : {std::pair{&app_path, &_app_image}, std::pair{&net_path, &_net_image}}) {
        FileRead read = read_whole(*path);
        if (read.failure) {
            // Nothing is sent and the worker stays as it is.
            const QString reason = read.failure->isEmpty() ? QString(strings::UPDATE_NO_MEMORY) : *read.failure;
            fail({false, fill(strings::UPDATE_FILE_UNREADABLE, {{"reason", reason}}),
                  recovery ? strings::UPDATE_UNTOUCHED : strings::UPDATE_UNTOUCHED_NORMAL, std::nullopt});
            _app_image.clear();
            _net_image.clear();
            return;
        }
        *image = std::move(read.bytes);
    }

    if (recovery) {
        begin_upload(*options.recovery_device, true);
        return;
    }
    if (!_worker || _worker->state() != at::WorkerState::Connected) {
        fail({false, strings::UPDATE_BOARD_WENT_AWAY, strings::UPDATE_UNTOUCHED, std::nullopt});
        return;
    }
    // Recorded before AT+DFU goes out: a port that shows up afterwards is then missing from
    // `_before` and can become a candidate.
    for (const PortDescription& port : _present_ports())
        _before.insert(port.device);
    _pending = _worker->submit(QStringLiteral("AT+DFU"), ENTER_TIMEOUT);
    _state = UpdateState::Entering;
}

// Runs one handler for the state found on entry; a state set by that handler takes effect at the
// next call.
void UpdateFlow::step(const std::vector<BoardSeen>& records)
{
    switch (_state) {
    case UpdateState::Entering:
        step_entering();
        break;
    case UpdateState::Watching:
        step_watching();
        break;
    case UpdateState::UploadingApp:
    case UpdateState::UploadingNet:
        step_uploading();
        break;
    case UpdateState::Flashing:
        if (_clock() >= _deadline.value_or(0.0)) {
            // Filled when the storing wait ends, so the set tells which boards were already
            // connected before this one is expected back. With the clock at 100, the new deadline
            // is 280.
            _connected_before_return.clear();
            for (const BoardSeen& record : records) {
                if (record.state == BoardState::Connected)
                    _connected_before_return.insert(record.key);
            }
            _deadline = _clock() + RETURN_DEADLINE;
            _state = UpdateState::Returning;
        }
        break;
    case UpdateState::Returning:
        step_returning(records);
        break;
    case UpdateState::Done:
    case UpdateState::Failed:
        break;
    }
}

void UpdateFlow::fail(UpdateReport report) { finish(std::move(report), UpdateState::Failed); }

void UpdateFlow::finish(UpdateReport report, UpdateState state)
{
    // `busy` reads the report while `step` goes by the state, so the two must change together.
    _report = std::move(report);
    _state = state;
    _pending.reset();
}

void UpdateFlow::step_entering()
{
    if (!_pending || !_pending->done())
        return;
    const at::CommandFuture future = *_pending;
    _pending.reset();
    const std::optional<at::Response> answer = future.failed() ? std::nullopt : future.value();
    // A failure on the channel (no answer, the port gone, the command cancelled) counts as the
    // board having gone into DFU mode: it drops its normal-mode port as it does so.
    if (!answer || answer->ok()) {
        release_worker();
        _state = UpdateState::Watching;
        return;
    }
    const QString rejection = at::describe_error(answer->final)
                                  .value_or(fill(strings::BOARD_ANSWERED, {{"answer", shown_text(answer->final)}}));
    fail({false, fill(strings::UPDATE_DFU_REFUSED, {{"rejection", rejection}}),
          strings::UPDATE_UNTOUCHED_NOTHING_WRITTEN, std::nullopt});
}

void UpdateFlow::release_worker()
{
    if (_worker) {
        // The worker's thread closes the port itself; nothing waits for it.
        _worker->close(0);
        _worker.reset();
    }
    // Set only when absent, so a second call would not extend it. With the worker released at 12,
    // the port has until 32 to appear.
    if (!_deadline)
        _deadline = _clock() + DFU_PORT_DEADLINE;
}

void UpdateFlow::step_watching()
{
    const std::vector<PortDescription> ports = _present_ports();
    for (const PortDescription& port : ports) {
        // Tried before the filters below, so the board's own key wins even on a port already in
        // `_before`. The test of `_board_key` matters: two absent keys would compare equal and
        // match a port without a serial number.
        if (is_dfu_port(port) && _board_key && port_key(port) == _board_key) {
            begin_upload(port.device, true);
            return;
        }
    }

    QSet<QString> present;
    for (const PortDescription& port : ports)
        present.insert(port.device);
    const QSet<QString> others = others_following();
    QSet<QString> foreign;
    for (const PortDescription& port : ports) {
        const std::optional<QString> key = port_key(port);
        // A port with the board's own key has returned above, so a DFU-mode port that still has a
        // key is foreign. Only ports without a usable serial number can become candidates.
        const bool another_bootloader = is_dfu_port(port) && key && key != _board_key;
        // Firmware goes only to a port that presents the DFU-mode identity, never to whatever
        // serial device happened to appear meanwhile.
        if (!is_dfu_port(port) || another_bootloader || port_tier(port) == EXACT_MATCH || !is_usb_port(port)
            || (key && others.contains(*key)))
            foreign.insert(port.device);
    }
    // DFU mode may reuse the name of the normal-mode port. Once a listing lacks, say, COM5, a
    // later COM5 counts as new; until then it stays excluded.
    if (_board_device && !present.contains(*_board_device))
        _before.remove(*_board_device);

    QStringList candidates;
    for (const PortDescription& port : ports) {
        if (!_before.contains(port.device) && !foreign.contains(port.device) && !candidates.contains(port.device))
            candidates << port.device;
    }
    // One candidate is used, two or more end the update instead of a guess, and none waits for the
    // deadline. A port found on a step past the deadline is still taken.
    if (candidates.size() == 1) {
        begin_upload(candidates.first(), true);
    } else if (candidates.size() > 1) {
        fail({false, strings::UPDATE_TWO_PORTS, strings::UPDATE_PROBABLY_IN_DFU,
              QString(strings::UPDATE_TWO_PORTS_RECOVERY)});
    } else if (_clock() >= _deadline.value_or(0.0)) {
        fail({false, strings::UPDATE_NO_DFU_PORT, strings::UPDATE_STATE_UNKNOWN, QString(PUSHBUTTON_RECOVERY)});
    }
}

std::vector<std::shared_ptr<const UpdateFlow>> UpdateFlow::other_flows() const
{
    std::vector<std::shared_ptr<const UpdateFlow>> out;
    // Null entries and this flow are skipped; otherwise its own key would be counted among those
    // the others follow.
    for (const auto& flow : _others()) {
        if (flow && flow.get() != this)
            out.push_back(flow);
    }
    return out;
}

QSet<QString> UpdateFlow::others_following() const
{
    QSet<QString> keys;
    for (const auto& flow : other_flows()) {
        if (flow->board_key())
            keys.insert(*flow->board_key());
    }
    return keys;
}

}  // namespace ostravel::dfu
