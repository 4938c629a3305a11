#pragma once
// A stand-in for a board worker that a test steers by hand: its state, silence run and death
// reason are plain fields, every submitted command's future waits until the test settles it, and
// close() reports whatever the test says of its thread. For driving the supervisor tick by tick
// on a fake clock, with nothing running in the background.

#include "ostravel/at/worker.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostravel::test {

class FakeWorker
{
public:
    // What the supervisor would open by default; fakes are only ever made by FakeWorkers.
    static std::shared_ptr<FakeWorker> open(const QString& device);

    explicit FakeWorker(QString device) : device(std::move(device)) {}

    // The worker interface the supervisor reads.
    at::WorkerState state() const { return state_now; }
    std::optional<at::Silence> silence() const { return silence_run; }
    std::optional<at::DeathReason> death_reason() const { return death; }
    at::CommandFuture submit(const QString& text, double timeout);
    // Submits only while connected with every earlier command settled; else absent.
    std::optional<at::CommandFuture> submit_if_idle(const QString& text, double timeout);
    bool close(double join_timeout);

    // Steering.
    void connect() { state_now = at::WorkerState::Connected; }
    void die(at::DeathReason why);
    // Settles the future of the latest command.
    void answer(const QStringList& lines, const QString& final = QStringLiteral("OK"));
    void fail(const at::CommandError& error);

    const QString device;
    at::WorkerState state_now = at::WorkerState::Connecting;
    std::optional<at::Silence> silence_run;
    std::optional<at::DeathReason> death;
    // Whether close() finds the thread ended.
    bool thread_ends = true;
    // Called with each join time-out close() is given, before it answers.
    std::function<void(double join_timeout)> on_close;

    std::vector<std::pair<QString, double>> submitted;  // (text, time-out)
    std::vector<at::CommandFuture> futures;
    std::vector<double> close_calls;  // join time-outs, in order
};

// The supervisor's open_worker hook over fake workers: remembers every worker it opened, and
// fails to open the devices a test names.
class FakeWorkers
{
public:
    std::function<std::shared_ptr<FakeWorker>(const QString&)> opener();

    // From now on `device` fails to open with `message`.
    void refuse(const QString& device, const QString& message, bool permission_denied = false);
    void accept(const QString& device);

    std::vector<std::shared_ptr<FakeWorker>> opened;  // in the order opened
    std::shared_ptr<FakeWorker> last(const QString& device) const;
    int opens(const QString& device) const;
    // Every device an open was attempted on, failed ones included, in order.
    QStringList attempts;
    // Called with the device before each open; may throw whatever a test needs.
    std::function<void(const QString& device)> before_open;

private:
    std::map<QString, std::pair<QString, bool>> _refused;
};

}  // namespace ostravel::test
