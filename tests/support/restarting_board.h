#pragma once
// A fake board that survives its own restarts: a FakeBoard answering from one FakeBoardModel
// with the Source operations of FakeSourceOps. When a restart or factory reset has hung the
// present board up, the next look at board() finds it back on a new pseudo-terminal under the
// same serial number, answering from the same model, as a real board re-enumerates after a
// restart. replug() brings it back after any other hang-up.

#include "support/fake_board.h"
#include "support/fake_board_model.h"
#include "support/fake_source_ops.h"

#include <memory>
#include <vector>

namespace ostravel::test {

class RestartingBoard
{
public:
    explicit RestartingBoard(FakeBoardState initial = {}, FakeSourceOptions options = {});

    // The board now present.
    FakeBoard& board();
    // Brings the board back under the same serial number; the old one stays hung up.
    FakeBoard& replug();
    // How many times the board has come back.
    int returns() const { return int(_boards.size()) - 1; }

    FakeBoardModel& model() { return _model; }
    FakeSourceOps& ops() { return _ops; }

private:
    void add_board(const FakePortInfo* previous);

    FakeBoardModel _model;
    FakeSourceOps _ops;
    std::vector<std::unique_ptr<FakeBoard>> _boards;  // the old ones stay, hung up
    int _restarts_seen = 0;
};

}  // namespace ostravel::test
