#pragma once
// The controller's actions on a board as a whole: name, USB identifiers, dismissal, input,
// save, factory reset, restart and retry. A retry that the board's state or another board's
// name now speaks against is declined with the reason, sending nothing, and stays on offer.

#include "ostravel/controller/controller.h"

#include "ostravel/control/board_ops.h"
#include "ostravel/control/board_validation.h"
#include "ostravel/control/source_validation.h"
#include "ostravel/controller/state_refusals.h"
#include "ostravel/supervision/discovery.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

namespace ostravel {

template <class Worker>
void BasicBoardController<Worker>::set_board_name(const QString& key, const QString& name)
{
    const QString stripped = trim_white_space(name);
    if (const auto problem = describe_board_name_problem(stripped)) {
        _refuse(key, strings::OP_SET_BOARD_NAME, *problem);
        return;
    }
    start_operation(key, ostravel::set_board_name(stripped));
}

template <class Worker>
void BasicBoardController<Worker>::set_usb_id(const QString& key, const QString& vendor, const QString& product)
{
    const DevicePtr row = _device(key);
    if (!row)
        return;
    const QString title = strings::OP_SET_USB_ID;
    if (versions::predates(row->record->firmware, versions::USBID_FLOOR)) {
        _refuse(key, title, versions::usb_id_write_floor_clause(row->record->firmware));
        return;
    }
    auto problem = describe_usb_id_problem(vendor, strings::USB_ID_VENDOR);
    if (!problem)
        problem = describe_usb_id_problem(product, strings::USB_ID_PRODUCT);
    if (problem) {
        _refuse(key, title, *problem);
        return;
    }
    const UsbIds pair{trim_white_space(vendor).toInt(nullptr, 16), trim_white_space(product).toInt(nullptr, 16)};
    const QString question = strings::fill(strings::USB_ID_WARNING,
                                           {{QStringLiteral("board"), _named(row)},
                                            {QStringLiteral("usb_id"), format_usb_id(pair)},
                                            {QStringLiteral("default"), format_usb_id({DEFAULT_VID, DEFAULT_PID})}});
    if (!_confirm(question))
        return;
    // The runner and the pair the board presented are taken once the user has answered.
    const RunnerPtr runner = operations.runner(key);
    const std::optional<UsbIds> before = row->status ? row->status->usb_ids : std::nullopt;
    // Weak: the runner keeps this follow-up, and must not keep itself alive through it.
    const std::weak_ptr<OperationRunner> noted = runner;
    start_operation(key, ostravel::set_usb_id(pair.vendor, pair.product), [noted, pair, before] {
        if (const RunnerPtr runner = noted.lock())
            runner->note_usb_id_stored(pair, before);
    });
}

template <class Worker>
std::optional<QString> BasicBoardController<Worker>::dismiss(const QString& key)
{
    // The supervisor decides first, so a refused dismissal forgets nothing.
    if (auto refused = _supervisor.dismiss(key))
        return refused;
    roles().forget(key);
    _changed();
    return std::nullopt;
}

template <class Worker>
void BasicBoardController<Worker>::set_input_source(const QString& key, int index)
{
    std::optional<QString> device;
    if (const DevicePtr row = _device(key); row && row->status) {
        const auto named = row->status->devices.find(index);
        if (named != row->status->devices.end())
            device = named->second;
    }
    start_operation(key, ostravel::set_input_source(index, device));
}

template <class Worker>
void BasicBoardController<Worker>::save(const QString& key)
{
    const std::shared_ptr<Roles> memory = devices.shared_roles();
    start_operation(key, save_configuration(), [memory, key] { memory->record_save(key); });
}

template <class Worker>
void BasicBoardController<Worker>::factory_reset(const QString& key)
{
    const DevicePtr row = _device(key);
    if (!row)
        return;
    if (!_confirm(strings::fill(strings::FACTORY_RESET_WARNING, {{QStringLiteral("board"), _named(row)}})))
        return;
    forget_membership(key);
    roles().forget_role(key);
    start_operation(key, ostravel::factory_reset());
}

template <class Worker>
void BasicBoardController<Worker>::reboot(const QString& key)
{
    const DevicePtr row = _device(key);
    if (!row)
        return;
    if (!_confirm(strings::fill(strings::RESTART_WARNING, {{QStringLiteral("board"), _named(row)}})))
        return;
    forget_membership(key);
    start_operation(key, ostravel::reboot());
}

template <class Worker>
void BasicBoardController<Worker>::retry(const QString& key)
{
    const DevicePtr row = _device(key);
    if (!row)
        return;
    const RunnerPtr runner = operations.runner(key);
    const BoardLink link = record_link(*row->record);
    // What the board reports may have settled the attempt that failed (a Start answered too late
    // finds the board on the air): what the operation's own control refuses now, so does a retry.
    // A board the runner refuses is left to the runner, which says why.
    std::optional<QString> declined;
    if (const std::optional<QString> title = runner->retry_title(); title && !runner->refusal(link))
        declined = retry_refusal(*title, role_facts(*row));
    const std::optional<QString> name = runner->retry_name();
    const QSet<QString> held = row->status ? row->status->names_held() : QSet<QString>();
    if (!declined && name && !held.contains(*name))
        declined = name_conflict(key, *name);
    if (declined)
        runner->decline_retry(*declined);
    else
        runner->retry(link);
    _changed();
}

}  // namespace ostravel
