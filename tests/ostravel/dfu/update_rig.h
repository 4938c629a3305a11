#pragma once
// A whole firmware update run as the program runs it, against a FakeDfuBoard on
// pseudo-terminals: the real supervisor ticking over the port-list file, the real board worker
// and uploads, and the update flow stepped on every redraw with the supervisor told what the main
// window tells it. The flow's clock is the monotonic clock plus the time the test skips, so its
// long waits cost nothing; everything else runs in real time, waited on with deadlines.

#include "ostravel/dfu/flow.h"
#include "ostravel/supervision/supervisor.h"
#include "support/fake_dfu_board.h"
#include "support/test_images.h"
#include "support/waiting.h"

#include <QtTest>

#include <chrono>
#include <set>
#include <thread>
#include <tuple>

namespace ostravel::test {

// Short waits, so that every fault of a board ends an upload within a second or two.
inline dfu::UploadSettings quick_uploads()
{
    dfu::UploadSettings settings;
    settings.timeouts = {dfu::Milliseconds(500), dfu::Milliseconds(3000), dfu::Milliseconds(1000),
                         dfu::Milliseconds(500)};
    return settings;
}

class UpdateRig
{
public:
    // Time the flow's clock jumps ahead by whenever the flow has spent another `after_ms` of real
    // time in `state`. With `after_writes`, only once the board in DFU mode has been sent that
    // many writes and the upload has had the answer to all it kept: a stall then begins where
    // the board stopped, however slowly a loaded machine got there. The mandatory wait after the
    // images is always skipped at once.
    struct Skip
    {
        dfu::UpdateState state = dfu::UpdateState::Watching;
        double seconds = 0;
        int after_ms = 300;
        int after_writes = 0;
    };

    explicit UpdateRig(DfuBoardPlan plan = {}) : board(ports, std::move(plan))
    {
        Supervisor::Hooks hooks;
        hooks.log = [this](const QString& line) { log << line; };
        supervisor = std::make_unique<Supervisor>(hooks);
    }
    ~UpdateRig()
    {
        supervisor->close();
        supervisor->wait_closed(2.0);
        if (worker)
            worker->close(2.0);
        // Nobody joins an upload's thread; a test waits for each to end before its board goes.
        for (const auto& upload : uploads)
            wait_until([&] { return upload->done() || upload->error(); }, 5000);
    }

    std::shared_ptr<const BoardRecord> record(const QString& key) const
    {
        for (const auto& r : supervisor->boards()) {
            if (r->key == key)
                return r;
        }
        return nullptr;
    }
    bool connected() const
    {
        const auto r = record(board.serial());
        return r && r->state == BoardState::Connected;
    }

    // Ticks until the board is adopted, then starts its update as the window does.
    bool start()
    {
        if (!wait_until([&] { supervisor->tick(); return connected(); }, 5000))
            return false;
        const auto r = record(board.serial());
        worker = r->worker;
        dfu::FlowOptions options = common_options();
        options.key = r->key;
        options.stable_identity = r->stable_identity;
        options.worker = dfu::flow_worker(r->worker);
        options.board_device = r->port;
        options.firmware = r->firmware;
        flow = std::make_shared<dfu::UpdateFlow>(app_path(), net_path(), options);
        normal_path = true;
        return supervisor->begin_update(r->key);
    }
    // Updates the board waiting in DFU mode on its listed port, as the window's recovery does.
    void start_recovery(const std::optional<QString>& key)
    {
        supervisor->tick();
        supervisor->quarantine(board.dfu_device());
        dfu::FlowOptions options = common_options();
        options.key = key;
        options.stable_identity = key.has_value();
        options.recovery_device = board.dfu_device();
        flow = std::make_shared<dfu::UpdateFlow>(app_path(), net_path(), options);
        normal_path = false;
    }

    // One redraw of the window.
    void redraw()
    {
        supervisor->hold_new_ports = flow->holds_new_ports();
        supervisor->tick();
        flow->step(supervisor->boards());
        if (flow->busy() && flow->dfu_device() && !flow->awaiting_return())
            supervisor->quarantine(*flow->dfu_device());
        if (normal_path && !told_over && (flow->awaiting_return() || !flow->busy())) {
            supervisor->end_update(board.serial());
            told_over = true;
        }
        states.insert(flow->state());
        skip_ahead();
    }
    // Redraws until `condition` holds; false at the deadline.
    template <class Condition>
    bool redraw_until(Condition condition, int timeout_ms = 10000)
    {
        return wait_until([&] {
            redraw();
            return condition();
        }, timeout_ms);
    }
    // Redraws until the flow ends; false only when nothing moved for `still_ms`: neither the
    // flow's state, nor the number of uploads, nor any upload's acknowledged offset. A loaded
    // machine makes the update slower, never still.
    bool run_to_the_end(int still_ms = 10000)
    {
        const auto progress = [this] {
            qint64 written = 0;
            for (const auto& upload : uploads)
                written += upload->offset();
            return std::make_tuple(flow->state(), uploads.size(), written);
        };
        auto seen = progress();
        QDeadlineTimer still(still_ms);
        while (true) {
            redraw();
            if (!flow->busy())
                return true;
            const auto now = progress();
            if (now != seen) {
                seen = now;
                still.setRemainingTime(still_ms);
            } else if (still.hasExpired()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    double now() const { return monotonic_seconds() + skipped; }

    QByteArray app = image_of(300 * 1024 + 7, 11);
    QByteArray net = image_of(200 * 1024 + 3, 12);
    std::vector<Skip> skips;
    dfu::UploadSettings upload_settings = quick_uploads();
    QStringList log;
    std::set<dfu::UpdateState> states;  // every state a redraw saw
    std::vector<std::shared_ptr<dfu::Upload>> uploads;
    std::shared_ptr<dfu::UpdateFlow> flow;
    std::unique_ptr<Supervisor> supervisor;

    PortListFile file;
    LivePortList ports{file};
    FakeDfuBoard board;

private:
    QString app_path()
    {
        const QString path = _dir.filePath("zb310-app-core.bin");
        write(path, app);
        return path;
    }
    QString net_path()
    {
        const QString path = _dir.filePath("zb310-net-core.bin");
        write(path, net);
        return path;
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    dfu::FlowOptions common_options()
    {
        dfu::FlowOptions options;
        options.present_ports = [this] { return supervisor->present_ports(); };
        options.clock = [this] { return now(); };
        options.upload_factory = [this](const QString& device, const QByteArray& bytes, int number) {
            uploads.push_back(dfu::Upload::start(device, bytes, number, upload_settings));
            return uploads.back();
        };
        return options;
    }
    // The board has been sent `writes` writes and the current upload stands where the board's
    // image of its core does.
    bool board_stopped_at(int writes, dfu::UpdateState state) const
    {
        if (board.writes() < writes || uploads.empty())
            return false;
        const int number = state == dfu::UpdateState::UploadingApp ? dfu::APP_CORE_IMAGE : dfu::NET_CORE_IMAGE;
        return uploads.back()->offset() == board.image(number).size();
    }
    void skip_ahead()
    {
        const dfu::UpdateState state = flow->state();
        if (state != _state) {
            _state = state;
            _since = monotonic_seconds();
        }
        if (state == dfu::UpdateState::Flashing && !_flash_skipped) {
            skipped += dfu::FLASH_WAIT_SECONDS;
            _flash_skipped = true;
        }
        for (const Skip& skip : skips) {
            if (skip.state == state && monotonic_seconds() - _since >= skip.after_ms / 1000.0
                && (skip.after_writes == 0 || board_stopped_at(skip.after_writes, state))) {
                skipped += skip.seconds;
                _since = monotonic_seconds();
            }
        }
    }

    QTemporaryDir _dir;
    std::shared_ptr<at::BoardWorker> worker;
    bool normal_path = true;
    bool told_over = false;
    double skipped = 0;
    dfu::UpdateState _state = dfu::UpdateState::Failed;
    double _since = 0;
    bool _flash_skipped = false;
};

}  // namespace ostravel::test
