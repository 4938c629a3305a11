/*
 * Switches a board's role and starts its scans and explorations. Each action first checks the row
 * for a reason to refuse, and only then starts an operation or changes the role memory. A role
 * change that needs the board's cooperation is written to the memory by a hook handed over with
 * the operation, so the remembered role does not run ahead of the board.
 */
#pragma once
// The controller's role switch, scan and explore.

#include "ostravel/controller/controller.h"

#include "ostravel/control/board_ops.h"
#include "ostravel/control/explore.h"
#include "ostravel/control/scan.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

namespace ostravel {

template <class Worker>
void BasicBoardController<Worker>::set_role(const QString& key, const QString& role)
{
    if (role == LISTENER) {
        const DevicePtr row = _device(key);
        // Without a row there is no firmware, lock or running broadcast to check, so the role is
        // just remembered.
        if (!row) {
            _become_sink(key);
            return;
        }
        const QString title = strings::OP_SWITCH_TO_LISTENER;
        const versions::Firmware& firmware = row->record->firmware;
        // The same floor is applied on every update of the board list, which would set a listener
        // role recorded here back to Source.
        if (versions::predates(firmware, versions::LISTENER_FLOOR)) {
            _refuse(key, title, versions::sink_floor_clause(firmware));
            return;
        }
        if (const auto locked = row->runner->control_refusal(record_link(*row->record), row->status.get())) {
            _refuse(key, title, *locked);
            return;
        }
        // The started state has three values: both false and "cannot be told" switch at once, and
        // only a definite true takes the way through a stop.
        if (row->is_listener() || row->started() != true) {
            _become_sink(key);
            return;
        }
        // A broadcasting Source stops first; it becomes a listener only once it has.
        _begin(key, [](int instance) { return stop_for_sink_switch(instance); }, _becoming_sink(key));
        return;
    }
    // The join is dropped at once but the role changes only in the hook, so in between the board
    // reads as a listener without a join.
    forget_membership(key);
    const std::shared_ptr<Roles> memory = devices.shared_roles();
    _begin(key, [](int instance) { return make_source(instance); }, [memory, key] { memory->set_role(key, SOURCE); });
}

template <class Worker>
void BasicBoardController<Worker>::_become_sink(const QString& key)
{
    _becoming_sink(key)();
}

template <class Worker>
auto BasicBoardController<Worker>::_becoming_sink(const QString& key) const -> Hook
{
    // The hook may run after this call has returned, so it holds its own copies of the key and
    // callback and a share of the role memory.
    const std::shared_ptr<Roles> memory = devices.shared_roles();
    const std::function<void()> changed = _changed;
    return [memory, key, changed] {
        // The role is written before the callback runs, so whatever the callback reads already
        // sees a listener.
        memory->set_role(key, LISTENER);
        changed();
    };
}

template <class Worker>
void BasicBoardController<Worker>::scan(const QString& key)
{
    const DevicePtr row = _device(key);
    // A missing row skips only the firmware check here and the scan is still started, whereas
    // explore returns without one.
    if (row && versions::predates(row->record->firmware, versions::LISTENER_FLOOR)) {
        _refuse(key, strings::OP_SCAN, versions::sink_floor_clause(row->record->firmware, strings::FEATURE_SCAN));
        return;
    }
    start_operation(key, std::make_shared<const Operation>(scan_for_broadcasts()));
}

template <class Worker>
void BasicBoardController<Worker>::explore(const QString& key, const Broadcast& broadcast)
{
    const DevicePtr row = _device(key);
    if (!row)
        return;
    const QString title = strings::OP_EXPLORE;
    const versions::Firmware& firmware = row->record->firmware;
    if (versions::predates(firmware, versions::LISTENER_FLOOR)) {
        _refuse(key, title, versions::sink_floor_clause(firmware, strings::FEATURE_INSPECTION));
        return;
    }
    // The caller's broadcast serves only to find the entry by source identifier; the checks and
    // the operation below use the entry the board's runner holds now.
    const std::optional<Broadcast> entry = listed(key, broadcast);
    if (!entry) {
        _refuse(key, title, strings::NOT_LISTED);
        return;
    }
    if (const auto problem = describe_explore_problem(*entry, row->status.get(), row->is_listener())) {
        _refuse(key, title, *problem);
        return;
    }
    start_operation(key, std::make_shared<const Operation>(explore_broadcast(*entry)));
}

}  // namespace ostravel
