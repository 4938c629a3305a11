#pragma once
// The supervisor's board records as the status pollers see them: key, connection state, the
// record's worker as a command channel, and the firmware text. The `link` of each is also what
// the operation runners take, so the window makes the views once per pass and hands both.

#include "ostravel/status/poller.h"
#include "ostravel/supervision/supervisor.h"

#include <memory>
#include <vector>

namespace ostravel {

PolledBoard polled_board(const BoardRecord& record);
// In the records' order.
std::vector<PolledBoard> polled_boards(const std::vector<std::shared_ptr<const BoardRecord>>& records);

}  // namespace ostravel
