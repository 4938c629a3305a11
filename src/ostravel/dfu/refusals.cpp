/*
 * Goes through the reasons against starting an update in a fixed order and returns the first that
 * holds. The rules on other updates look only at flows that are still busy; the rules for a
 * connected board ask those first and then look at the board itself.
 */
#include "ostravel/dfu/refusals.h"

#include "ostravel/strings.h"

namespace ostravel::dfu {

using strings::fill;

std::optional<QString> describe_shared_refusal(const std::optional<QString>& key, bool stable_identity,
                                               const UpdateFlows& running, bool enters_dfu)
{
    UpdateFlows busy;
    for (const auto& flow : running) {
        if (flow && flow->busy())
            busy.push_back(flow);
    }
    for (const auto& flow : busy) {
        // The test of key matters because two absent optionals are equal: a port without a key
        // must not match a flow without one.
        if (key && flow->board_key() == key)
            return QString(strings::UPDATE_RUNNING_HERE);
    }
    for (const auto& flow : busy) {
        if (flow->followed_by_arrival())
            return QString(strings::UPDATE_RUNNING_UNMATCHED);
    }
    // With no stable identity this board could not be told from the others on its return, so it
    // waits until no flow is busy.
    if (!stable_identity && !busy.empty())
        return QString(key ? strings::UPDATE_NO_SERIAL_ALONE : strings::UPDATE_PORT_ALONE);
    if (enters_dfu) {
        for (const auto& flow : busy) {
            if (flow->holds_new_ports())
                return QString(strings::UPDATE_ENTERING_ELSEWHERE);
        }
    }
    return std::nullopt;
}

std::optional<QString> describe_update_refusal(const QString& key, bool stable_identity, BoardState state,
                                               bool has_worker, const OperationRunner& runner,
                                               const UpdateFlows& running)
{
    if (auto shared = describe_shared_refusal(key, stable_identity, running, true))
        return shared;
    if (state != BoardState::Connected || !has_worker)
        return fill(strings::BOARD_IS, {{"state", to_text(state)}});
    if (runner.busy()) {
        // The runner may be busy without an operation to name; the title is then empty.
        const QString title = runner.operation() ? runner.operation()->title : QString();
        return fill(strings::ALREADY_RUNNING, {{"operation", title}});
    }
    return std::nullopt;
}

}  // namespace ostravel::dfu
