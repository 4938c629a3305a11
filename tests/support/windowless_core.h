#pragma once
// The core as the main window drives it, without a window: the supervisor, the operation
// runners, the status pollers, the board list and the board controller, ticked by a repeating
// 1 s timer and stepped by a single-shot 50 ms stepper on the test's event loop (QTRY_* runs
// it). The redraw follows the window's order: runners, pollers, what the runners learn from the
// pollers, then the rows. The ports are the program's own listing, through the port-list file.
// A failure inside a tick or step is caught and kept in `faults`, as the window's guard would.

#include "ostravel/control/runners.h"
#include "ostravel/controller/controller.h"
#include "ostravel/controller/model.h"
#include "ostravel/status/pollers.h"
#include "ostravel/supervision/supervisor.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace ostravel::test {

class WindowlessCore
{
public:
    static constexpr int TICK_MS = 1000;
    static constexpr int STEP_MS = 50;

    // `before_tick` runs first on every tick: the test's world changing (ports listed anew).
    explicit WindowlessCore(std::function<void()> before_tick = {});
    // Stops the timers, closes the supervisor and waits for every worker.
    ~WindowlessCore();
    WindowlessCore(const WindowlessCore&) = delete;
    WindowlessCore& operator=(const WindowlessCore&) = delete;

    // Starts the timer and runs one tick at once, as the window does when it opens.
    void start();
    // The user picks a board: the row is selected and the board read again.
    void select(const QString& key);

    Devices::DevicePtr row(const QString& key) const { return devices.get(key); }
    std::shared_ptr<const BoardStatus> status(const QString& key) const;

    QStringList events;     // every log line of the supervisor, runners, rows and controller
    QStringList questions;  // every question asked; each is answered `answer`
    bool answer = true;
    QStringList faults;
    int ticks = 0;

    Supervisor supervisor;
    OperationRunners runners;
    StatusPollers pollers;
    Devices devices;
    BoardController controller;

private:
    Supervisor::Hooks hooks();
    ControllerCallbacks callbacks();
    void tick();
    void step();
    void redraw(bool tick);
    template <class Work>
    void guarded(Work work);

    std::function<void()> _before_tick;
    BoardStatuses _statuses;
    QTimer _ticker;
    QTimer _stepper;
};

}  // namespace ostravel::test
