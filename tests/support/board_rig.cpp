/*
 * Makes fake boards and the workers opened on them, and keeps hold of both until the rig is
 * destroyed. Workers from open() and connected() pass through adopt(), so the destructor reaches
 * them even after the test drops its own pointer.
 */
#include "support/board_rig.h"

#include "support/worker_probe.h"

namespace ostravel::test {

BoardRig::~BoardRig()
{
    // Each worker gets close(0) before the longer close of any, so one slow worker does not delay
    // the others' request.
    for (const auto& worker : _workers)
        worker->close(0);
    for (const auto& worker : _workers)
        worker->close(5.0);
    _workers.clear();
    _boards.clear();
}

FakeBoard& BoardRig::board()
{
    // Held by pointer, so references handed out earlier survive the vector's growth.
    _boards.push_back(std::make_unique<FakeBoard>());
    return *_boards.back();
}

std::shared_ptr<at::BoardWorker> BoardRig::open(const FakeBoard& board, at::BoardWorker::Log log,
                                                at::BoardWorker::Clock clock)
{
    return adopt(
        at::BoardWorker::start(at::BoardWorker::port_opener(board.device()), std::move(log), std::move(clock)));
}

std::shared_ptr<at::BoardWorker> BoardRig::connected(const FakeBoard& board, at::BoardWorker::Log log,
                                                     at::BoardWorker::Clock clock)
{
    auto worker = open(board, std::move(log), std::move(clock));
    settles(worker->ready());
    return worker;
}

std::shared_ptr<at::BoardWorker> BoardRig::adopt(std::shared_ptr<at::BoardWorker> worker)
{
    _workers.push_back(worker);
    return worker;
}

}  // namespace ostravel::test
