/*
 * Builds one board row directly from a RowSpec, with the key given to both record and device.
 */
#include "support/device_rows.h"

#include "ostravel/controller/roles.h"

namespace ostravel::test {

std::shared_ptr<Device> device_row(const RowSpec& spec)
{
    auto record = std::make_shared<Device::Record>();
    record->key = spec.key;
    record->port = QStringLiteral("/dev/ttyACM0");
    record->state = spec.state;
    record->firmware = spec.firmware;
    auto device = std::make_shared<Device>(spec.key, record, std::make_shared<OperationRunner>());
    auto status = std::make_shared<BoardStatus>();
    status->source_index = spec.input;
    device->status = status;
    // Otherwise `listening` keeps what Device gave it, and the row is no listener.
    if (spec.listener)
        device->listening = QString::fromUtf8(UNJOINED);
    return device;
}

}  // namespace ostravel::test
