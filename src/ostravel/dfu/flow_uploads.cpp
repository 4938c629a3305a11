// The flow once the board's DFU-mode port is known: the two uploads and their stall watch, the
// mandatory wait while the board stores the firmware, and the board's return.

#include "ostravel/dfu/flow.h"

#include "ostravel/sessionlog/redact.h"

#include <QLocale>

#include <algorithm>

namespace ostravel::dfu {

using strings::fill;

namespace {

// The shortest form that reads back as the same number, so a whole number of seconds carries no
// decimals: 30.0 gives "30" and 2.5 gives "2.5".
QString seconds_text(double seconds) { return QString::number(seconds, 'g', QLocale::FloatingPointShortest); }

// The board line of an upload that never began writing: for the network core the application
// core had been written in full before it.
QString left_by_an_upload_never_started(UpdateState state)
{
    // Any state other than UploadingApp counts as the network core, so this must be asked while
    // _state still names the upload that failed, before fail() ends the flow.
    return state == UpdateState::UploadingApp ? strings::UPDATE_NOTHING_WRITTEN : strings::UPDATE_APP_ONLY;
}

QString core_of(UpdateState state)
{
    return state == UpdateState::UploadingApp ? strings::UPDATE_APP_SLOT : strings::UPDATE_NET_SLOT;
}

}  // namespace

void UpdateFlow::begin_upload(const QString& device, bool first)
{
    _dfu_device = device;
    _upload = _upload_factory(device, first ? _app_image : _net_image, first ? APP_CORE_IMAGE : NET_CORE_IMAGE);
    // Each upload starts its own stall watch from offset 0 with a full deadline, so the network
    // core does not inherit what was left of the application core's time.
    _stall_offset = 0;
    _stall_deadline = _clock() + UPLOAD_STALL_DEADLINE;
    _state = first ? UpdateState::UploadingApp : UpdateState::UploadingNet;
    // The upload holds what it writes; the flow needs each image only until its upload starts.
    if (first)
        _app_image.clear();
    else
        _net_image.clear();
}

void UpdateFlow::step_uploading()
{
    // The local pointer keeps this upload alive to the end of the step, although begin_upload
    // replaces _upload and the last lines reset it.
    const std::shared_ptr<Upload> upload = _upload;
    // The error is looked at before done(), so an upload that reports both counts as failed and
    // the flow does not go on to the next image.
    if (const std::optional<QString> error = upload->error()) {
        const QString core = core_of(_state);
        // A port that did not open took no bytes from this upload, so the board line depends only
        // on which core was due. Once the port was open, part of the image may have been written
        // and the board is reported as holding a partial one.
        if (!upload->opened()) {
            fail({false, fill(strings::UPDATE_PORT_UNOPENED, {{"device", upload->device()}, {"error", *error}}),
                  left_by_an_upload_never_started(_state), QString(strings::UPDATE_PORT_BUSY_RECOVERY)});
        } else {
            fail({false, fill(strings::UPDATE_WRITE_INCOMPLETE, {{"core", core}, {"error", *error}}),
                  strings::UPDATE_PARTIAL_IMAGE,
                  fill(strings::UPDATE_RETRY_RECOVERY, {{"pushbutton", PUSHBUTTON_RECOVERY}})});
        }
        return;
    }
    if (!upload->done()) {
        watch_for_a_stall(*upload);
        return;
    }
    // The application core is complete, so the network core follows over the same port.
    // begin_upload moves _state to UploadingNet, and the next time an upload is done the flow
    // passes on to the wait.
    if (_state == UpdateState::UploadingApp) {
        begin_upload(upload->device(), false);
        return;
    }
    _upload.reset();
    // The wait is counted from the moment the finished second upload is noticed here.
    _deadline = _clock() + FLASH_WAIT_SECONDS;
    _state = UpdateState::Flashing;
}

void UpdateFlow::watch_for_a_stall(Upload& upload)
{
    const double now = _clock();
    const qint64 offset = upload.offset();
    // Any change of the offset, backwards too, counts as progress and renews the whole deadline.
    // If the deadline were 30 seconds, a change seen at 100 would move it to 130: a step at 129
    // with the same offset still waits, and one at 130 gives up.
    if (offset != _stall_offset) {
        _stall_offset = offset;
        _stall_deadline = now + UPLOAD_STALL_DEADLINE;
        return;
    }
    if (now < _stall_deadline)
        return;
    // Core, percentage and opened() are read before abandon(), so that the report describes the
    // upload as it stood when the stall was found.
    const QString core = core_of(_state);
    const int percent = upload_percent();
    const bool opened = upload.opened();
    upload.abandon();
    const QString seconds = seconds_text(UPLOAD_STALL_DEADLINE);
    if (!opened) {
        fail({false,
              fill(strings::UPDATE_WRITE_NEVER_STARTED,
                   {{"core", core}, {"device", upload.device()}, {"seconds", seconds}}),
              left_by_an_upload_never_started(_state), QString(PUSHBUTTON_RECOVERY)});
    } else {
        fail({false,
              fill(strings::UPDATE_WRITE_STALLED,
                   {{"core", core}, {"percent", QString::number(percent)}, {"seconds", seconds}}),
              strings::UPDATE_STALLED_PARTIAL, QString(PUSHBUTTON_RECOVERY)});
    }
}

int UpdateFlow::upload_percent() const
{
    // Without an upload, or with a total that is not positive, there is nothing to divide by and
    // the progress is 0.
    if (!_upload || _upload->total() <= 0)
        return 0;
    // The clamp keeps the result within 0 to 100. Multiplying before dividing keeps the fraction
    // until the end, which is then cut off: 150000 of 400000 bytes is 15000000 / 400000, shown as
    // 37.
    const qint64 offset = std::clamp<qint64>(_upload->offset(), 0, _upload->total());
    return int(offset * 100 / _upload->total());
}

void UpdateFlow::step_returning(const std::vector<BoardSeen>& records)
{
    // Only a connected board that has told its firmware version can be the returned one, because
    // report_return compares that version with the one from before the update.
    std::vector<const BoardSeen*> connected;
    for (const BoardSeen& record : records) {
        if (record.state == BoardState::Connected && record.firmware && !record.firmware->isEmpty())
            connected.push_back(&record);
    }
    // Asked once, so that every decision in this step rests on the same look at the ports.
    const bool still_in_dfu = still_in_dfu_mode();

    // With a stable identity, a connected record with the board's key is proof enough. Without
    // one, the key is believed only after the DFU-mode port has gone.
    if (_board_key && !(!_stable_identity && still_in_dfu)) {
        for (const BoardSeen* record : connected) {
            if (record->key == *_board_key) {
                report_return(*record);
                return;
            }
        }
    }
    // Next best is a newcomer: the first connected record whose key was not there before the
    // return. The match is a guess, so the report carries a hedge, worded by whether the flow knew
    // a key at all.
    if (followed_by_arrival() && !still_in_dfu) {
        const QString hedge = _board_key ? strings::UPDATE_NO_SERIAL : strings::UPDATE_UNMATCHED_PORT;
        for (const BoardSeen* record : connected) {
            if (!_connected_before_return.contains(record->key)) {
                report_return(*record, hedge);
                return;
            }
        }
    }

    // Set anew in each step, so it drops back to false once the port goes. The return deadline
    // then runs from the last step that still saw the port.
    _awaiting_power_cycle = still_in_dfu;
    if (still_in_dfu) {
        // The board waits for its cable to be replugged for as long as its DFU-mode port stays.
        _deadline = _clock() + RETURN_DEADLINE;
    } else if (_clock() >= _deadline.value_or(0.0)) {
        // An unset deadline counts as 0.0, which is already past for any clock reading from zero
        // upwards.
        fail({false, strings::UPDATE_NOT_BACK, strings::UPDATE_NOT_VERIFIED, QString(PUSHBUTTON_RECOVERY)});
    }
}

void UpdateFlow::report_return(const BoardSeen& record, const std::optional<QString>& hedge)
{
    // Firmware versions and serial numbers are the board's own text.
    const QString firmware = shown_text(record.firmware.value_or(QString()));
    QString who;
    QString check;
    // A hedged report names the board it found by the first of serial number, port and key that is
    // not empty. With no serial number and port "/dev/ttyACM1", the user reads the port.
    if (hedge) {
        for (const auto& candidate : {record.serial, record.port, std::optional<QString>(record.key)}) {
            if (candidate && !candidate->isEmpty()) {
                who = shown_text(*candidate);
                break;
            }
        }
        check = fill(strings::UPDATE_CHECK_BOARD, {{"hedge", *hedge}});
    }
    // Without an earlier version there is nothing to compare, so the return counts as a success
    // and the text leaves out what the version was.
    const bool known_before = _firmware_before && !_firmware_before->isEmpty();
    // The raw versions are compared, not the texts made for display. The same version as before
    // means a failed update, even though the board came back.
    if (known_before && record.firmware == _firmware_before) {
        const QString unchanged = strings::UPDATE_UNCHANGED;
        if (!hedge) {
            fail({false, fill(strings::UPDATE_SAME_VERSION, {{"firmware", firmware}}), unchanged, std::nullopt});
        } else {
            fail({false, fill(strings::UPDATE_SAME_VERSION_OTHER, {{"who", who}, {"firmware", firmware}}),
                  fill(strings::UPDATE_UNCHANGED_CHECK, {{"unchanged", unchanged}, {"check", check}}),
                  std::nullopt});
        }
        return;
    }
    const QString was = known_before ? fill(strings::UPDATE_WAS, {{"firmware", shown_text(*_firmware_before)}})
                                     : QString();
    const QString message =
        hedge ? fill(strings::UPDATE_BACK_OTHER, {{"who", who}, {"firmware", firmware}, {"was", was}, {"check", check}})
              : fill(strings::UPDATE_BACK, {{"firmware", firmware}, {"was", was}});
    finish({true, message, QString(), std::nullopt}, UpdateState::Done);
}

bool UpdateFlow::still_in_dfu_mode() const
{
    const std::vector<PortDescription> ports = _present_ports();
    for (const PortDescription& port : ports) {
        // Two absent optionals compare equal, so without the test of _board_key a DFU port that
        // has no key would pass for this board's.
        if (_board_key && is_dfu_port(port) && port_key(port) == _board_key)
            return true;  // the board's own bootloader is still there
    }
    if (!_dfu_device)
        return false;
    const auto written = std::find_if(ports.begin(), ports.end(),
                                      [&](const PortDescription& port) { return port.device == *_dfu_device; });
    if (written == ports.end())
        return false;  // the port that was written has gone
    const std::optional<QString> key = port_key(*written);
    // The written path still exists, but something else may hold it now. It counts as this board's
    // bootloader unless the board is back under its own key, the port is one of a board in normal
    // mode, or the port belongs to another bootloader. In doubt the answer is yes, which keeps the
    // flow waiting.
    const bool back_as_itself = _board_key && key == _board_key && !is_dfu_port(*written);
    const bool normal_mode = port_tier(*written) == EXACT_MATCH;
    // A differing key proves another bootloader only when the flow is not followed by arrival. For
    // example, key "B" at the written path, where the flow expects "A", ends the wait for the
    // port. A port that another flow has taken as its own is ruled out either way.
    const bool another_bootloader = (!followed_by_arrival() && is_dfu_port(*written) && key && key != _board_key)
        || others_adopted().contains(written->device);
    return !(back_as_itself || normal_mode || another_bootloader);
}

QSet<QString> UpdateFlow::others_adopted() const
{
    // Flows that have not settled on a DFU port yet add nothing to the set.
    QSet<QString> devices;
    for (const auto& flow : other_flows()) {
        if (flow->dfu_device())
            devices.insert(*flow->dfu_device());
    }
    return devices;
}

}  // namespace ostravel::dfu
