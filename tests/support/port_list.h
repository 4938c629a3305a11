#pragma once
// Writes the port listing file that the program reads instead of the system's serial ports when
// OSTRAVEL_PORT_LIST names it: a JSON array of {"device", "vid", "pid", "serial",
// "manufacturer", "product", "description"}, numbers or null, texts or null.

#include "support/fake_board.h"

#include <QString>

#include <vector>

namespace ostravel::test {

// Writes `ports` to `path` (replacing it whole, so a reader never sees half a list); false when
// the file cannot be written.
bool write_port_list(const QString& path, const std::vector<FakePortInfo>& ports);

}  // namespace ostravel::test
