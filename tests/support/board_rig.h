#pragma once
// Fake boards and the workers opened on them, torn down in the safe order whatever way a test
// ends: every worker is closed and waited for first, then every board hangs up. A board whose
// pseudo-terminal vanished under a still-open worker would free its device number for the next
// board while the old worker still holds the serial port's lock on that name.

#include "ostravel/at/worker.h"
#include "support/fake_board.h"

#include <memory>
#include <vector>

namespace ostravel::test {

class BoardRig
{
public:
    BoardRig() = default;
    ~BoardRig();
    BoardRig(const BoardRig&) = delete;
    BoardRig& operator=(const BoardRig&) = delete;

    FakeBoard& board();
    // A worker on `board` through the real serial port code (PortOpenError when it does not open).
    std::shared_ptr<at::BoardWorker> open(const FakeBoard& board, at::BoardWorker::Log log = {},
                                          at::BoardWorker::Clock clock = {});
    // The same, once its connect command has settled.
    std::shared_ptr<at::BoardWorker> connected(const FakeBoard& board, at::BoardWorker::Log log = {},
                                               at::BoardWorker::Clock clock = {});
    // Takes a worker made elsewhere into the tear-down.
    std::shared_ptr<at::BoardWorker> adopt(std::shared_ptr<at::BoardWorker> worker);

private:
    std::vector<std::unique_ptr<FakeBoard>> _boards;
    std::vector<std::shared_ptr<at::BoardWorker>> _workers;
};

}  // namespace ostravel::test
