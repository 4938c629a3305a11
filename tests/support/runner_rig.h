#pragma once
// One board's operation runner driven against a RestartingBoard through the real board worker,
// with what the supervisor does reduced to what the runner reads: a board whose port went
// away is retired (no worker, "disconnected"), and a board that is back gets a new worker.
// The worker's traffic and the runner's log go into an optional session record.

#include "ostravel/at/worker.h"
#include "ostravel/control/runner.h"
#include "ostravel/sessionlog/sessionlog.h"
#include "support/restarting_board.h"

#include <QString>

#include <functional>
#include <memory>

namespace ostravel::test {

class RunnerRig
{
public:
    explicit RunnerRig(RestartingBoard& board, std::shared_ptr<SessionLog> record = nullptr);
    ~RunnerRig();
    RunnerRig(const RunnerRig&) = delete;
    RunnerRig& operator=(const RunnerRig&) = delete;

    // Opens a worker on the board now present; false when it does not connect in time.
    bool connect();
    // The runner's view of the board on this pass.
    BoardLink link();
    // Runs at the start of every look at the board, before the rig reads it, so that a test can
    // land a hang-up at a chosen moment of a pass.
    void before_each_look(std::function<void()> hook) { _before_look = std::move(hook); }
    OperationRunner& runner() { return _runner; }

    // Starts `operation` and steps the runner until it is idle; false when it refused to start
    // or was still busy at the deadline.
    bool run(const OperationPtr& operation, int timeout_ms = 10000);
    // Asks the runner for the retry it offers and steps it until it is idle; false when it
    // offered none or was still busy at the deadline.
    bool retry(int timeout_ms = 10000);
    // Steps the runner, bringing a worker up on a board that came back, until the runner has
    // been shown the returned board connected and its restart wait has ended; false at the
    // deadline.
    bool await_return(int timeout_ms = 5000);

private:
    bool run_out(int timeout_ms);

    RestartingBoard& _board;
    std::shared_ptr<SessionLog> _record;
    OperationRunner _runner;
    FakeBoard* _opened_on = nullptr;
    std::shared_ptr<at::BoardWorker> _worker;
    std::function<void()> _before_look;
};

}  // namespace ostravel::test
