#pragma once
// Whether an update may start now. A refusal is a clause without a final period, which the
// window puts into its own sentence; absent means allowed. Both are pure: the window asks them
// for every board on every redraw, and again just before it makes a flow.

#include "ostravel/control/runner.h"
#include "ostravel/dfu/flow.h"
#include "ostravel/supervision/records.h"

#include <QString>

#include <optional>

namespace ostravel::dfu {

// The rules every update shares, over the busy flows of `running` (ended ones count for
// nothing): an update already running for `key`; one that cannot tell its board from another;
// an update whose own board has no stable identity while any runs; and, for an update that
// starts by sending its board into DFU mode (`enters_dfu`), another board on its way there.
// `key` is absent for a port known as no board's.
std::optional<QString> describe_shared_refusal(const std::optional<QString>& key, bool stable_identity,
                                               const UpdateFlows& running, bool enters_dfu);

// An update of a connected board: the shared rules first, then the board's state and worker,
// then an operation running on it.
std::optional<QString> describe_update_refusal(const QString& key, bool stable_identity, BoardState state,
                                               bool has_worker, const OperationRunner& runner,
                                               const UpdateFlows& running);

template <class Worker>
std::optional<QString> describe_update_refusal(const BasicBoardRecord<Worker>& record, const OperationRunner& runner,
                                               const UpdateFlows& running)
{
    return describe_update_refusal(record.key, record.stable_identity, record.state, record.worker != nullptr, runner,
                                   running);
}

}  // namespace ostravel::dfu
