/*
 * Maps supervisor records one to one, in their order, to the views the pollers step on; the list
 * version dereferences every pointer, so none may be null.
 */
#include "ostravel/status/polled_boards.h"

#include "ostravel/control/worker_channel.h"

namespace ostravel {

PolledBoard polled_board(const BoardRecord& record)
{
    return {board_link(record.key, to_text(record.state), record.worker), record.firmware};
}

std::vector<PolledBoard> polled_boards(const std::vector<std::shared_ptr<const BoardRecord>>& records)
{
    std::vector<PolledBoard> boards;
    boards.reserve(records.size());
    for (const auto& record : records)
        boards.push_back(polled_board(*record));
    return boards;
}

}  // namespace ostravel
