#pragma once
// The logging channels of the update code. The session record captures every channel whose
// name starts with "ostravel.dfu".

#include <QLoggingCategory>

namespace ostravel::dfu {

// The SMP client's traffic and decisions.
Q_DECLARE_LOGGING_CATEGORY(lcSmp)
// The record of each failed upload.
Q_DECLARE_LOGGING_CATEGORY(lcUploader)

}  // namespace ostravel::dfu
