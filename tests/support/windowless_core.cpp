/*
 * Runs the supervisor, runners, pollers, device list and controller together on two Qt timers,
 * without a window. After start(), a repeating timer ticks the supervisor and redraws, while a
 * single-shot one redraws alone as long as work is pending. A redraw passes the supervisor's
 * records through runners, pollers and device list, in that order. Log lines, questions and
 * exceptions are collected for tests to read; the timers need a running event loop.
 */
#include "support/windowless_core.h"

#include "ostravel/status/polled_boards.h"

#include <exception>

namespace ostravel::test {

WindowlessCore::WindowlessCore(std::function<void()> before_tick)
    : supervisor(hooks()), runners([this](const QString& line) { events << line; }),
      devices(nullptr, [this](const QString& line) { events << line; }),
      controller(devices, runners, supervisor, callbacks()), _before_tick(std::move(before_tick))
{
    _ticker.setInterval(TICK_MS);
    QObject::connect(&_ticker, &QTimer::timeout, &_ticker, [this] { tick(); });
    _stepper.setSingleShot(true);
    _stepper.setInterval(STEP_MS);
    QObject::connect(&_stepper, &QTimer::timeout, &_stepper, [this] { step(); });
}

WindowlessCore::~WindowlessCore()
{
    // The timers stop first, so that no tick or step can reach the supervisor once it is closing.
    _ticker.stop();
    _stepper.stop();
    supervisor.close();
    supervisor.wait_closed(1.25);
}

Supervisor::Hooks WindowlessCore::hooks()
{
    Supervisor::Hooks made;
    made.log = [this](const QString& line) { events << line; };
    return made;
}

ControllerCallbacks WindowlessCore::callbacks()
{
    ControllerCallbacks made;
    made.confirm = [this](const QString& question) {
        // Returns at once with the preset answer, so a test sets it before the action that asks.
        questions << question;
        return answer;
    };
    made.log = [this](const QString& line) { events << line; };
    // Deferred: a follow-up announces its change from inside the runners' step, where a redraw
    // would step the runners again.
    made.changed = [this] { QTimer::singleShot(0, &_stepper, [this] { step(); }); };
    return made;
}

void WindowlessCore::start()
{
    _ticker.start();
    tick();
}

void WindowlessCore::select(const QString& key)
{
    if (!devices.select(key))
        return;
    for (const auto& record : supervisor.boards()) {
        if (record->key == key) {
            const PolledBoard board = polled_board(*record);
            pollers.refresh(key, &board);
        }
    }
}

std::shared_ptr<const BoardStatus> WindowlessCore::status(const QString& key) const
{
    const auto* held = _statuses.find(key);
    // The shared pointer keeps this status alive after the next redraw replaces _statuses.
    return held ? *held : nullptr;
}

template <class Work>
void WindowlessCore::guarded(Work work)
{
    try {
        // An exception must not escape into Qt's event loop. It ends this pass only: the repeating
        // timer keeps running and the next tick tries again.
        work();
    } catch (const std::exception& failure) {
        faults << QString::fromUtf8(failure.what());
    } catch (...) {
        faults << QStringLiteral("unknown failure");
    }
}

void WindowlessCore::tick()
{
    ++ticks;
    guarded([this] {
        if (_before_tick)
            _before_tick();
        supervisor.tick();
        redraw(true);
    });
}

void WindowlessCore::step()
{
    guarded([this] { redraw(false); });
}

void WindowlessCore::redraw(bool tick)
{
    const auto records = supervisor.boards();
    const std::vector<PolledBoard> boards = polled_boards(records);
    std::vector<BoardLink> links;
    QStringList keys;
    for (const PolledBoard& board : boards) {
        links.push_back(board.link);
        keys << board.link.key;
    }
    // The runners go first because the paused keys and rereads of the poll pass are taken from
    // them after this update.
    const RunnerList stepped = runners.update(links);
    PollPass pass;
    pass.paused = runners.paused_keys();
    pass.listeners = devices.listener_keys(keys);
    pass.selected = devices.selected();
    pass.rereads = runners.rereads();
    pass.tick = tick;
    _statuses = pollers.update(boards, pass);
    // What the pollers have just read goes back to the runners, ready for their next update.
    runners.learn_instances(pollers.instances());
    runners.retire_intended_names(pollers.names_read());
    devices.update(records, stepped, _statuses, runners.paused_keys());
    if (!runners.busy_keys().empty() || !pollers.refreshing_keys().empty()) {
        // Starting an active timer would restart its interval, so a tick's redraw leaves a pending
        // step alone.
        if (!_stepper.isActive())
            _stepper.start();
    }
}

}  // namespace ostravel::test
