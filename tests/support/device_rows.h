#pragma once
// Board rows as the main window hands them to a board panel, made without a supervisor: a record
// on a port, a fresh runner and an empty status, in the role and state a test asks for.

#include "ostravel/controller/model.h"

#include <QString>

#include <memory>
#include <optional>

namespace ostravel::test {

struct RowSpec
{
    QString key = QStringLiteral("A1B2C3");
    bool listener = false;  // the Sink role, joined to nothing
    BoardState state = BoardState::Connected;
    std::optional<qint64> input;  // the audio device the status reports in use
    std::optional<QString> firmware = QStringLiteral("1.3.0");
};

std::shared_ptr<Device> device_row(const RowSpec& spec = {});

}  // namespace ostravel::test
