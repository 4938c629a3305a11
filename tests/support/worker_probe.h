#pragma once
// Small views of a board worker for assertions.

#include "ostravel/at/worker.h"

#include <QStringList>

namespace ostravel::test {

// The transcript as "tx ATE0", "rx OK", "drop ..." lines, oldest first.
QStringList traffic(const at::BoardWorker& worker);

// Waits until `future` is done; false at the deadline.
bool settles(const at::CommandFuture& future, int timeout_ms = 5000);

// "line | line / final" for an answer, the error's message for a failure, else "pending".
QString response_text(const at::CommandFuture& future);

// The kind of a failed future's error, or -1 when it has none.
int error_kind(const at::CommandFuture& future);

}  // namespace ostravel::test
