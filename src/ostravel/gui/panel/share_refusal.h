#pragma once
// Why a Source board's broadcast cannot be shared as a Broadcast Audio URI now: the board panel
// disables Share with it, and the main window asks again before it opens the share dialog, so
// both give the same answer for the same board. A bare sentence without any prefix, or nothing
// when sharing may go ahead. GUI thread, like its callers.

#include "ostravel/gui/panel/views.h"
#include "ostravel/versions.h"

#include <QString>

#include <optional>

namespace ostravel::panel {

// The first that applies: the runner's control refusal (an operation running, the board not
// connected, the board being read); that the board is restarting; why `source_share` cannot
// make a URI of the board's broadcast.
std::optional<QString> share_refusal(const RunnerView& runner, const versions::Firmware& firmware,
                                     const BoardStatus* status);

template <class Record>
std::optional<QString> share_refusal(const OperationRunner& runner, const Record& record, const BoardStatus* status)
{
    return share_refusal(RunnerLens(runner, record), record.firmware, status);
}

}  // namespace ostravel::panel
