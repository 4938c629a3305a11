/*
 * Plays a board through a firmware update by moving one State through its phases on a tending
 * thread. The AT responder of the normal board only raises a flag; the thread sees it, swaps the
 * listed ports, watches the uploaded images and finally brings up the second normal-mode board.
 * The phase, the stop and replug requests, the SMP port pointer and the kept images are shared
 * under one lock, with a condition variable that wakes both the thread and waiting tests. Ports
 * are relisted before the phase changes, so a test woken by a phase finds the listing already
 * updated.
 */
#include "support/fake_dfu_board.h"

#include "ostravel/supervision/discovery.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace ostravel::test {

namespace {

constexpr int APP = 0;
constexpr int NET = 3;

}  // namespace

struct FakeDfuBoard::State
{
    // The SMP port is built from the member `plan`, because `p` has been moved from by then; this
    // relies on `plan` being declared before `smp`, and `smp` before `smp_device`.
    explicit State(LivePortList& list, DfuBoardPlan p)
        : ports(list), plan(std::move(p)), smp(std::make_unique<FakeSmpPort>(plan.smp, plan.fault)),
          smp_device(smp->device())
    {
    }

    // Declared before `normal`, so it is destroyed after the board whose responder holds a pointer
    // to it.
    std::atomic<bool> asked_dfu{false};  // set by the normal board's thread
    LivePortList& ports;
    const DfuBoardPlan plan;
    FakeBoard normal;
    FakeBoard returned;
    // Reset by the tending thread under `lock` when the board leaves DFU mode; read by others
    // under `lock`.
    std::unique_ptr<FakeSmpPort> smp;
    // A copy of the path that outlives `smp`, so dfu_device() needs neither the port nor the lock.
    const QString smp_device;
    std::thread tending;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    Phase phase = Phase::Normal;
    bool stop = false;
    bool replug = false;
    // What the board held of each image when it left DFU mode.
    std::map<int, QByteArray> kept;
    std::map<int, bool> kept_verified;

    FakePortInfo dfu_port() const
    {
        // Starting from the normal board's entry carries its serial number over, unless the plan
        // drops it.
        FakePortInfo info = normal.port_info();
        info.device = plan.dfu_listed_as.value_or(smp_device);
        info.vid = DFU_VID;
        info.pid = DFU_PID;
        info.product = QStringLiteral("ZB310 bootloader");
        info.description = QStringLiteral("ZB310 bootloader");
        if (!plan.dfu_serial)
            info.serial.reset();
        return info;
    }
    bool both_whole() const
    {
        // Reads `smp` without the lock, which is sound only on the tending thread, the one that
        // resets the pointer. It must not be called after leave_dfu() has moved the port away.
        return smp->inspect([](const FakeSmpServer& s) { return s.image_verified(APP) && s.image_verified(NET); });
    }
    void set_phase(Phase next)
    {
        const std::lock_guard<std::mutex> guard(lock);
        phase = next;
        changed.notify_all();
    }
    void enter_dfu()
    {
        if (!plan.shows_dfu_port) {
            ports.hide(normal.device());
            // tend() has no branch for Gone, so the board stays in this phase until it is
            // destroyed.
            set_phase(Phase::Gone);
            return;
        }
        const FakePortInfo port = dfu_port();
        // The old port goes and the new ones come in a single change() call, rather than as
        // separate edits of the listing.
        ports.change([&](std::vector<FakePortInfo>& list) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const FakePortInfo& p) { return p.device == normal.device(); }),
                       list.end());
            list.push_back(port);
            list.insert(list.end(), plan.appearing_with_dfu.begin(), plan.appearing_with_dfu.end());
        });
        set_phase(Phase::Dfu);
    }
    void leave_dfu()
    {
        // Taken first, because the moved-from `smp` is null further down and the firmware version
        // still depends on this result.
        const bool whole = both_whole();
        const QString listed = dfu_port().device;
        std::unique_ptr<FakeSmpPort> leaving;
        {
            // The images are copied and the pointer is emptied under one lock, so image() and
            // image_verified() find either the live server or the kept copies, with no gap
            // between.
            const std::lock_guard<std::mutex> guard(lock);
            for (const int number : {APP, NET}) {
                kept[number] = smp->inspect([&](const FakeSmpServer& s) { return s.image(number); });
                kept_verified[number] = smp->inspect([&](const FakeSmpServer& s) { return s.image_verified(number); });
            }
            leaving = std::move(smp);
        }
        // Destroyed outside the lock, so calls such as phase() are not held up while the port is
        // torn down.
        leaving.reset();  // hangs up: the program's DFU-mode port fails
        // Set before the returned board is listed, so a program that finds the port there already
        // reads the right version.
        returned.set_firmware_version(whole ? plan.new_firmware : plan.firmware);
        ports.change([&](std::vector<FakePortInfo>& list) {
            list.erase(std::remove_if(list.begin(), list.end(), [&](const FakePortInfo& p) { return p.device == listed; }),
                       list.end());
            if (plan.comes_back)
                list.push_back(returned.port_info());
        });
        set_phase(plan.comes_back ? Phase::Returned : Phase::Gone);
    }
    void tend()
    {
        // When both images were first seen whole. Once set it stays, and the delay counts from it:
        // with 300 ms, images seen whole at 1000 ms make the board leave on the first pass at or
        // after 1300 ms.
        std::optional<std::chrono::steady_clock::time_point> whole_since;
        for (;;) {
            bool replug_now = false;
            Phase now;
            {
                std::unique_lock<std::mutex> guard(lock);
                // The 1 ms timeout turns the wait into polling, since neither the hang-up of the
                // normal port nor the arrival of image data signals this condition variable.
                changed.wait_for(guard, std::chrono::milliseconds(1), [this] { return stop || replug; });
                if (stop)
                    return;
                now = phase;
                // A replug request counts only in DFU mode. In other phases it is cleared on the
                // next line and dropped, not saved for later.
                replug_now = replug && now == Phase::Dfu;
                replug = false;
            }
            // Waiting for the hang-up as well as the request lets the planned answer go out before
            // the port leaves the listing. A planned answer that does not hang up leaves the board
            // in normal mode.
            if (now == Phase::Normal && asked_dfu.load() && normal.hung_up_at()) {
                enter_dfu();
            } else if (now == Phase::Dfu) {
                if (!whole_since && both_whole())
                    whole_since = std::chrono::steady_clock::now();
                const bool by_itself = whole_since && plan.leaves_dfu_after_ms
                    && std::chrono::steady_clock::now() - *whole_since
                        >= std::chrono::milliseconds(*plan.leaves_dfu_after_ms);
                if (replug_now || by_itself)
                    leave_dfu();
            }
        }
    }
};

FakeDfuBoard::FakeDfuBoard(LivePortList& ports, DfuBoardPlan plan)
    : _state(std::make_shared<State>(ports, std::move(plan)))
{
    State& s = *_state;
    s.normal.set_firmware_version(s.plan.firmware);
    FakePortInfo back = s.returned.port_info();
    // The returned board keeps its own device path but takes the first one's serial number, so
    // both can be recognised as the same board.
    back.serial = s.normal.port_info().serial;
    s.returned.set_port_info(back);
    // A plain pointer, because the State owns the board that owns this responder; a shared pointer
    // here would form a cycle and keep the State alive for good.
    std::atomic<bool>* asked = &s.asked_dfu;
    const Reply answer = s.plan.dfu_answer;
    s.normal.add_responder([asked, answer](const QByteArray& command) -> std::optional<Reply> {
        if (command != "AT+DFU")
            return std::nullopt;
        asked->store(true);
        return answer;
    });
    // Runs before the thread exists, so the phase is already Dfu or Gone when the constructor
    // returns. The normal port is never listed in this case.
    if (s.plan.starts_in_dfu) {
        s.normal.hang_up();
        s.enter_dfu();
    } else {
        ports.show(s.normal.port_info());
    }
    s.tending = std::thread([state = _state.get()] { state->tend(); });
}

FakeDfuBoard::~FakeDfuBoard()
{
    {
        // The lock is released before join(), since the thread must take it to see `stop`.
        const std::lock_guard<std::mutex> guard(_state->lock);
        _state->stop = true;
        _state->changed.notify_all();
    }
    _state->tending.join();
}

bool FakeDfuBoard::is_open() const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    // A missing SMP port counts as open, because it is gone by design once the board has left DFU
    // mode.
    return _state->normal.is_open() && _state->returned.is_open() && (!_state->smp || _state->smp->is_open());
}

QString FakeDfuBoard::error() const
{
    for (const QString& e : {_state->normal.error(), _state->returned.error()}) {
        if (!e.isEmpty())
            return e;
    }
    const std::lock_guard<std::mutex> guard(_state->lock);
    return _state->smp ? _state->smp->error() : QString();
}

QString FakeDfuBoard::serial() const { return _state->normal.port_info().serial.value_or(QString()); }

FakeBoard& FakeDfuBoard::normal() { return _state->normal; }

FakeBoard& FakeDfuBoard::returned() { return _state->returned; }

QString FakeDfuBoard::dfu_device() const
{
    return _state->plan.dfu_listed_as.value_or(_state->smp_device);
}

FakeDfuBoard::Phase FakeDfuBoard::phase() const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    return _state->phase;
}

bool FakeDfuBoard::wait_for_phase(Phase phase, int timeout_ms) const
{
    std::unique_lock<std::mutex> guard(_state->lock);
    // Tests the current phase only. Waiting for Dfu after the board has moved on to Returned runs
    // into the timeout and gives false.
    return _state->changed.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                    [&] { return _state->phase == phase; });
}

void FakeDfuBoard::replug()
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    // Only files the request; the tending thread acts on it later, so a test should wait for the
    // next phase before looking at the result.
    _state->replug = true;
    _state->changed.notify_all();
}

bool FakeDfuBoard::holding() const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    return _state->smp && _state->smp->holding();
}

bool FakeDfuBoard::release(int timeout_ms)
{
    // The lock is held for the whole release, so the tending thread cannot destroy the port
    // meanwhile; other calls that need the lock wait as long.
    const std::lock_guard<std::mutex> guard(_state->lock);
    return _state->smp && _state->smp->release(timeout_ms);
}

int FakeDfuBoard::unread_on_dfu_port() const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    return _state->smp ? _state->smp->unread_by_program() : 0;
}

int FakeDfuBoard::writes() const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    // The count lives in the SMP server and is not kept, so this gives 0 after the board has left
    // DFU mode.
    return _state->smp ? _state->smp->inspect([](const FakeSmpServer& s) { return s.writes(); }) : 0;
}

QByteArray FakeDfuBoard::image(int number) const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    if (!_state->smp)
        return _state->kept.count(number) ? _state->kept.at(number) : QByteArray();
    return _state->smp->inspect([&](const FakeSmpServer& s) { return s.image(number); });
}

bool FakeDfuBoard::image_verified(int number) const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    if (!_state->smp)
        return _state->kept_verified.count(number) && _state->kept_verified.at(number);
    return _state->smp->inspect([&](const FakeSmpServer& s) { return s.image_verified(number); });
}

}  // namespace ostravel::test
