#include "support/runner_rig.h"

#include "ostravel/control/worker_channel.h"
#include "support/waiting.h"

namespace ostravel::test {

namespace {

const QString KEY = QStringLiteral("RIG");

}  // namespace

RunnerRig::RunnerRig(RestartingBoard& board, std::shared_ptr<SessionLog> record)
    : _board(board),
      _record(std::move(record)),
      _runner([record = _record](const QString& line) {
          if (record)
              record->event(line);
      })
{
}

RunnerRig::~RunnerRig()
{
    if (_worker)
        _worker->close(1.0);
}

bool RunnerRig::connect()
{
    _opened_on = &_board.board();
    const QString device = _opened_on->device();
    at::BoardWorker::Log log;
    if (_record)
        log = [record = _record, device](const QString& direction, const QString& text) {
            record->wire(device, direction, text);
        };
    _worker = at::BoardWorker::open(device, log);
    return wait_until([&] { return _worker->state() == at::WorkerState::Connected; }, 3000);
}

BoardLink RunnerRig::link()
{
    if (_before_look)
        _before_look();
    // The supervisor retires a board whose worker died or whose port vanished from the list. The
    // list is read far less often than the worker reads its port, so a worker waiting on an
    // answer sees a hang-up first and fails the command itself; retiring it at once instead
    // would cancel that command, which no board on a real list meets.
    const bool vanished = _opened_on->hung_up_at() && !_runner.busy();
    const bool gone = _worker && (_worker->state() == at::WorkerState::Dead || vanished);
    if (gone) {
        _worker->close(1.0);
        _worker = nullptr;
    }
    if (!_worker)
        return board_link(KEY, QStringLiteral("disconnected"), nullptr);
    const bool up = _worker->state() == at::WorkerState::Connected;
    return board_link(KEY, up ? QStringLiteral("connected") : QStringLiteral("identifying"), _worker);
}

bool RunnerRig::run(const OperationPtr& operation, int timeout_ms)
{
    if (!_runner.start(link(), operation))
        return false;
    return run_out(timeout_ms);
}

bool RunnerRig::retry(int timeout_ms)
{
    if (!_runner.retry(link()))
        return false;
    return run_out(timeout_ms);
}

bool RunnerRig::run_out(int timeout_ms)
{
    return wait_until(
        [&] {
            _runner.step(link());
            return !_runner.busy();
        },
        timeout_ms);
}

bool RunnerRig::await_return(int timeout_ms)
{
    // One look per pass, as the supervisor steps a runner once per tick: a hang-up between two
    // looks would show the runner a board gone that this pass never brought back. The runner
    // stops waiting as soon as the board goes, so its wait alone does not say the board is back.
    const FakeBoard* const restarted = _opened_on;
    return wait_until(
        [&] {
            const BoardLink now = link();
            _runner.step(now);
            if (!now.channel && &_board.board() != restarted)
                connect();
            const bool back = _opened_on != restarted && now.state == BOARD_CONNECTED;
            return back && !_runner.awaiting_restart();
        },
        timeout_ms);
}

}  // namespace ostravel::test
