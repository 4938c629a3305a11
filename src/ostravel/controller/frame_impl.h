#pragma once
// The controller's frame: construction, refusals, the hand-over with its log line, and building
// an operation for the instance the board's runner addresses.

#include "ostravel/controller/controller.h"

#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"

#include <stdexcept>

namespace ostravel {

template <class Worker>
BasicBoardController<Worker>::BasicBoardController(Devices& devices, OperationRunners& operations,
                                                   Supervisor& supervisor, ControllerCallbacks callbacks)
    : devices(devices), operations(operations), _supervisor(supervisor), _confirm(std::move(callbacks.confirm)),
      _log(std::move(callbacks.log)), _changed(std::move(callbacks.changed))
{
    if (!_confirm || !_log || !_changed)
        throw std::invalid_argument("the board controller needs its confirm, log and changed callbacks");
}

template <class Worker>
void BasicBoardController<Worker>::_refuse(const QString& key, const QString& title, const QString& reason)
{
    operations.runner(key)->refuse(title, reason);
    _changed();
}

template <class Worker>
void BasicBoardController<Worker>::start_operation(const QString& key, OperationPtr operation, Hook then)
{
    // Looked up afresh: a question may have let ticks change the board meanwhile.
    const DevicePtr row = _device(key);
    if (!row)
        return;
    _log(operation->title + QStringLiteral(" — asked of ") + key + QStringLiteral(" on ")
         + row->record->port.value_or(QStringLiteral("None")));
    operations.runner(key)->start(record_link(*row->record), std::move(operation), std::move(then));
    _changed();
}

template <class Worker>
void BasicBoardController<Worker>::_begin(const QString& key, const Builder& build, Hook then)
{
    start_operation(key, build(operations.runner(key)->instance()), std::move(then));
}

template <class Worker>
QString BasicBoardController<Worker>::_named(const DevicePtr& row) const
{
    return shown_text(board_display_name(*row->record, row->status.get()));
}

}  // namespace ostravel
