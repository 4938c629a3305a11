#pragma once
// A listener board for the runner on a pseudo-terminal: the fake board with its status model
// and listener side, a real board worker on it, and a runner driven the way the window drives
// it, stepped until the operation ends or a deadline passes.

#include "ostravel/control/runner.h"
#include "ostravel/control/worker_channel.h"
#include "support/fake_board.h"
#include "support/fake_board_model.h"
#include "support/fake_sink_ops.h"
#include "support/waiting.h"

#include <QByteArrayList>

#include <memory>

namespace ostravel::testing {

inline test::FakeBoardModel& attached(test::FakeBoard& board, test::FakeBoardModel& model)
{
    model.attach(board);
    return model;
}

struct SinkBoardBench {
    test::FakeBoard board;
    test::FakeBoardModel model;
    test::FakeSinkOps sink{board, attached(board, model)};
    std::shared_ptr<at::BoardWorker> worker = at::BoardWorker::open(board.device());
    OperationRunner runner;

    ~SinkBoardBench() { worker->close(1.0); }

    BoardLink link() const
    {
        const bool up = worker->state() == at::WorkerState::Connected;
        return board_link("SER-SINK", up ? "connected" : "identifying", worker);
    }
    bool connected() const
    {
        return test::wait_until([&] { return worker->state() == at::WorkerState::Connected; }, 3000);
    }
    // Runs `op` to its end; false when it was refused or still ran at the deadline.
    bool run(const Operation& op, int timeout_ms = 5000)
    {
        runner.step(link());
        if (!runner.start(link(), std::make_shared<const Operation>(op)))
            return false;
        return test::wait_until(
            [&] {
                runner.step(link());
                return !runner.busy();
            },
            timeout_ms);
    }
    // Every command the board received after the worker's own "ATE0".
    QByteArrayList commands() const
    {
        QByteArrayList all = board.commands();
        all.removeAll("ATE0");
        return all;
    }
};

}  // namespace ostravel::testing
