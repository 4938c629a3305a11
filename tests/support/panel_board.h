#pragma once
// One board as the main window hands it to a board panel, for panel tests: its record, status
// and row fields are the test's to change between refreshes, and its runner and firmware update
// are stand-ins (panel_views.h). A new one is a connected Source on firmware 1.3.0 with an empty
// status and a runner that refuses nothing. Header-only: it needs the GUI library, which only
// the tests under gui/ link.

#include "ostravel/controller/model.h"
#include "ostravel/gui/panel/board_panel.h"
#include "support/panel_views.h"
#include "support/status_fixtures.h"

#include <memory>
#include <optional>

namespace ostravel::test {

// A broadcast as a scan reports it, with an address that exploring can send.
inline Broadcast heard(const QString& name, const QString& id, bool encrypted = false)
{
    return Broadcast(name, id, encrypted, QStringLiteral("C0:11:22:33:44:55"), QStringLiteral("1"),
                     QStringLiteral("0"));
}

// A Sink's side (Any) and language ("eng") read.
inline void listener_read(BoardStatus& s)
{
    s.sink_location = value(QStringLiteral("0"));
    s.sink_location_value = 0;
    s.sink_language = value(QStringLiteral("eng"));
    s.sink_language_value = QStringLiteral("eng");
}

struct PanelBoard
{
    std::shared_ptr<Device::Record> record = std::make_shared<Device::Record>();
    std::shared_ptr<BoardStatus> status = std::make_shared<BoardStatus>();
    bool with_status = true;
    // The row's fields besides the record and status.
    std::optional<QString> listening;
    std::optional<qint64> unseen;
    bool listening_carried = false;
    bool joined = false;
    std::optional<QString> joined_source_id;
    bool joined_with_code = false;
    std::optional<std::pair<QString, bool>> joined_target;
    QStringList own_encrypted;
    StandInRunner runner;
    std::optional<StandInUpdate> update;
    bool advanced = true;

    PanelBoard()
    {
        record->key = QStringLiteral("SER1");
        record->serial = QStringLiteral("SER1");
        record->port = QStringLiteral("/dev/ttyACM0");
        record->state = BoardState::Connected;
        record->firmware = QStringLiteral("1.3.0");
    }

    BoardPanel::DevicePtr row() const
    {
        auto device = std::make_shared<Device>(record->key, record, std::make_shared<OperationRunner>());
        device->status = with_status ? status : nullptr;
        device->listening = listening;
        device->unseen = unseen;
        device->listening_carried = listening_carried;
        device->joined = joined;
        device->joined_source_id = joined_source_id;
        device->joined_with_code = joined_with_code;
        device->joined_target = joined_target;
        device->own_encrypted = own_encrypted;
        return device;
    }

    void refresh(BoardPanel& panel, const std::optional<panel::UpdateRefusals>& firmware = std::nullopt) const
    {
        panel.update_from(row(), runner, update ? &*update : nullptr, firmware, advanced);
    }
};

}  // namespace ostravel::test
