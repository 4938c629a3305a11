/*
 * Defines the logging categories under the names by which output is filtered.
 */
#include "ostravel/dfu/smp_logging.h"

namespace ostravel::dfu {

Q_LOGGING_CATEGORY(lcSmp, "ostravel.dfu.smp")
Q_LOGGING_CATEGORY(lcUploader, "ostravel.dfu.uploader")

}  // namespace ostravel::dfu
