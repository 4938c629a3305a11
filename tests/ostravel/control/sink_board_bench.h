#pragma once
// A listener board for the runner on a pseudo-terminal: the fake board with its status model,
// its Source operations and its listener side, driven through a real board worker.

#include "support/fake_sink_ops.h"
#include "support/restarting_board.h"
#include "support/runner_rig.h"

#include <QByteArrayList>

#include <memory>

namespace ostravel::testing {

struct SinkBoardBench {
    test::RestartingBoard board;
    test::FakeSinkOps sink{board.board(), board.model()};
    test::RunnerRig rig{board};

    OperationRunner& runner() { return rig.runner(); }
    bool run(const Operation& op, int timeout_ms = 5000)
    {
        return rig.run(std::make_shared<const Operation>(op), timeout_ms);
    }
    // Every command the board received after the worker's own "ATE0".
    QByteArrayList commands()
    {
        QByteArrayList all = board.board().commands();
        all.removeAll("ATE0");
        return all;
    }
};

}  // namespace ostravel::testing
