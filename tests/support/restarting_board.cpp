/*
 * Keeps one model and one set of Source operations while the boards in front of them come and go.
 * The last board in the list is the present one, and each new one is attached to the same model.
 */
#include "support/restarting_board.h"

namespace ostravel::test {

RestartingBoard::RestartingBoard(FakeBoardState initial, FakeSourceOptions options)
    : _model(std::move(initial)), _ops(_model, std::move(options))
{
    add_board(nullptr);
}

FakeBoard& RestartingBoard::board()
{
    FakeBoard& present = *_boards.back();
    // Both are needed: a hang-up without a new restart is left for replug().
    if (present.hung_up_at() && _ops.restarts() > _restarts_seen)
        return replug();
    return present;
}

FakeBoard& RestartingBoard::replug()
{
    const FakePortInfo previous = _boards.back()->port_info();
    add_board(&previous);
    return *_boards.back();
}

void RestartingBoard::add_board(const FakePortInfo* previous)
{
    // Noting the count here makes each restart bring the board back only once.
    _restarts_seen = _ops.restarts();
    auto board = std::make_unique<FakeBoard>();
    board->set_firmware_version(_ops.firmware());
    if (previous) {
        FakePortInfo info = *previous;
        // The copied details still name the old pseudo-terminal.
        info.device = board->device();
        // A USB identifier pair stored before the restart is the one the board now presents.
        const FakeBoardState state = _model.state();
        info.vid = state.vid;
        info.pid = state.pid;
        board->set_port_info(info);
    }
    _model.attach(*board);
    _boards.push_back(std::move(board));
}

}  // namespace ostravel::test
