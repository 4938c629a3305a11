#pragma once
// UpdateFlow carries one firmware update of one board from start to end as a polled state
// machine. It owns no thread and never waits: its owner (the main window) calls `step` once per
// redraw with the supervisor's board records, reads its texts, and drops it once `busy` is false
// and `report` says how it ended.
//
// Normal path: the board is connected with an open worker. The flow sends "AT+DFU", closes the
// worker without waiting, watches the port listing for the board's DFU-mode port, writes the
// application core image (0) and then the network core image (3) to it, waits the mandatory
// FLASH_WAIT_SECONDS while the board stores them, then waits for the board to come back in
// normal mode and compares its firmware version with the one before.
// Recovery path: the board already waits in DFU mode on `recovery_device`; the application core
// upload starts at construction.
//
// What the owner does around it, on every redraw: step it with every board record; keep the
// supervisor from probing new ports while `holds_new_ports`; have the supervisor leave
// `dfu_device` alone while `busy`, it has one and not `awaiting_return`; on the normal path tell
// the supervisor once that the update is over when `awaiting_return` or no longer `busy`.
//
// States: entering → watching → uploading_app → uploading_net → flashing → returning → done,
// and failed from any state but the last two. Every failure ends in "failed" with a report;
// nothing is thrown to the owner for a board or file problem.

#include "ostravel/at/command.h"
#include "ostravel/at/worker.h"
#include "ostravel/supervision/discovery.h"
#include "ostravel/dfu/report.h"
#include "ostravel/dfu/uploader.h"
#include "ostravel/strings.h"
#include "ostravel/supervision/records.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostravel::dfu {

// Time limits in seconds, all on the flow's own clock.
inline constexpr double ENTER_TIMEOUT = 5.0;          // the answer to "AT+DFU"
inline constexpr double DFU_PORT_DEADLINE = 20.0;     // from the worker's release to the DFU-mode port
inline constexpr double FLASH_WAIT_SECONDS = 45.0;    // after the network core, while the board stores it
inline constexpr double UPLOAD_STALL_DEADLINE = 60.0; // longest an upload's offset may stand still
inline constexpr double RETURN_DEADLINE = 180.0;      // for the board to come back; restarted while in DFU mode

// The catalogue texts the owner's questions and the reports use, offered here too.
using strings::ABANDON_RETURN_WARNING;
using strings::ABANDON_UPDATE_WARNING;
using strings::PUSHBUTTON_RECOVERY;
using strings::RECOVERY_UPDATE_WARNING;
using strings::UPDATE_WARNING;

enum class UpdateState { Entering, Watching, UploadingApp, UploadingNet, Flashing, Returning, Done, Failed };

// "entering", "watching", "uploading_app", "uploading_net", "flashing", "returning", "done",
// "failed".
QString to_text(UpdateState state);

// What the flow needs of the board's command channel on the normal path.
class FlowWorker
{
public:
    virtual ~FlowWorker() = default;
    virtual at::WorkerState state() const = 0;
    virtual at::CommandFuture submit(const QString& text, double timeout) = 0;
    // Never waits for the worker's thread with a join time-out of 0.
    virtual void close(double join_timeout) = 0;
};

// A board worker (BoardWorker, or a test's stand-in with the same calls) seen as a FlowWorker;
// none for none.
template <class Worker>
std::shared_ptr<FlowWorker> flow_worker(std::shared_ptr<Worker> worker)
{
    class Held final : public FlowWorker
    {
    public:
        explicit Held(std::shared_ptr<Worker> w) : _worker(std::move(w)) {}
        at::WorkerState state() const override { return _worker->state(); }
        at::CommandFuture submit(const QString& text, double timeout) override
        {
            return _worker->submit(text, timeout);
        }
        void close(double join_timeout) override { _worker->close(join_timeout); }

    private:
        std::shared_ptr<Worker> _worker;
    };
    if (!worker)
        return nullptr;
    return std::make_shared<Held>(std::move(worker));
}

// What the flow reads of one of the supervisor's board records.
struct BoardSeen
{
    QString key;
    BoardState state = BoardState::Identifying;
    std::optional<QString> firmware;
    std::optional<QString> serial;
    std::optional<QString> port;
};

class UpdateFlow;
using UpdateFlows = std::vector<std::shared_ptr<UpdateFlow>>;

// How a flow is made besides its two image files; every field has a default.
struct FlowOptions
{
    // The board key; on the recovery path the key of the record holding the port, if any.
    std::optional<QString> key;
    bool stable_identity = true;  // the key is the board's USB serial number
    // Normal path: the board's worker, its normal-mode port and its firmware version.
    std::shared_ptr<FlowWorker> worker;
    std::optional<QString> board_device;
    std::optional<QString> firmware;
    // A port already in DFU mode; its presence selects the recovery path.
    std::optional<QString> recovery_device;
    // The supervisor's latest listing. Default: no port.
    std::function<std::vector<PortDescription>()> present_ports;
    // The other running flows; this flow is skipped if the provider gives it. Default: none.
    std::function<UpdateFlows()> others;
    // Default: the monotonic clock the board workers use.
    std::function<double()> clock;
    // Default: Upload::start with its default settings.
    UploadFactory upload_factory;
};

class UpdateFlow
{
public:
    using Clock = std::function<double()>;  // monotonic seconds
    using PortsProvider = std::function<std::vector<PortDescription>()>;
    using FlowsProvider = std::function<UpdateFlows()>;

    // Reads both image files whole and starts: on the recovery path the application core upload,
    // else "AT+DFU" on the worker. A flow that cannot start is made "failed" with its report.
    UpdateFlow(const QString& app_path, const QString& net_path, FlowOptions options = {});
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    // Advances by at most one state handler; never blocks.
    void step(const std::vector<BoardSeen>& records);
    template <class Record>
    void step(const std::vector<std::shared_ptr<const Record>>& records)
    {
        std::vector<BoardSeen> seen;
        seen.reserve(records.size());
        for (const auto& r : records)
            seen.push_back({r->key, r->state, r->firmware, r->serial, r->port});
        step(seen);
    }

    UpdateState state() const { return _state; }
    bool busy() const { return !_report.has_value(); }
    bool cable_critical() const { return busy() && !awaiting_return(); }
    bool holds_new_ports() const { return _state == UpdateState::Entering || _state == UpdateState::Watching; }
    bool awaiting_return() const { return _state == UpdateState::Returning; }
    // The board cannot be found again under its key; its return is recognised as a new arrival.
    bool followed_by_arrival() const { return !_board_key || !_stable_identity; }

    const std::optional<QString>& board_key() const { return _board_key; }
    // The DFU-mode port being written, once known.
    const std::optional<QString>& dfu_device() const { return _dfu_device; }
    // Set once, when the flow ends.
    const std::optional<UpdateReport>& report() const { return _report; }

    // The long line of a running update; absent once it has ended.
    std::optional<QString> progress() const;
    // The short text of the board's panel.
    QString brief() const;
    // The question on closing the window over this update; absent when it has ended. `board`
    // names the board when present and not empty.
    std::optional<QString> abandon_warning(const std::optional<QString>& board = std::nullopt) const;

private:
    // Entering DFU mode and finding the port (flow.cpp).
    void step_entering();
    void release_worker();
    void step_watching();
    QSet<QString> others_following() const;
    // Uploads, flashing wait and return (flow_uploads.cpp).
    void begin_upload(const QString& device, bool first);
    void step_uploading();
    void watch_for_a_stall(Upload& upload);
    int upload_percent() const;
    void step_returning(const std::vector<BoardSeen>& records);
    void report_return(const BoardSeen& record, const std::optional<QString>& hedge = std::nullopt);
    bool still_in_dfu_mode() const;
    QSet<QString> others_adopted() const;
    // Texts (flow_texts.cpp).
    int remaining_seconds() const;
    std::pair<const char*, const char*> running_texts() const;
    strings::Fields running_fields() const;

    void fail(UpdateReport report);
    void finish(UpdateReport report, UpdateState state);
    std::vector<std::shared_ptr<const UpdateFlow>> other_flows() const;

    std::optional<QString> _board_key;
    bool _stable_identity = true;
    FlowsProvider _others;
    std::optional<QString> _firmware_before;
    std::optional<UpdateReport> _report;
    std::optional<QString> _dfu_device;
    std::shared_ptr<FlowWorker> _worker;
    std::optional<QString> _board_device;
    PortsProvider _present_ports;
    Clock _clock;
    UploadFactory _upload_factory;
    std::optional<at::CommandFuture> _pending;
    std::shared_ptr<Upload> _upload;
    std::optional<double> _deadline;
    qint64 _stall_offset = 0;
    double _stall_deadline = 0.0;
    QSet<QString> _connected_before_return;
    bool _awaiting_power_cycle = false;
    QByteArray _app_image;
    QByteArray _net_image;
    QSet<QString> _before;
    UpdateState _state = UpdateState::Failed;
};

// The key a port's non-empty serial number gives its board (as the supervisor keys boards), or
// absent for a port without one.
std::optional<QString> port_key(const PortDescription& port);

}  // namespace ostravel::dfu
