#pragma once
// Routes the firmware-update libraries' log messages into the session record.
//
// The SMP client and the uploader log through Qt logging categories. Once captured, a category,
// and every category below it ("<name>.<more>"), has its threshold set to info: debug messages
// are dropped, and each message of level info and above becomes one record line under the tag
// "lib": "<category> <LEVEL>: <message>", LEVEL being INFO, WARNING, ERROR (qCritical) or
// CRITICAL (qFatal). Captured messages reach no other handler; every other message passes on,
// untouched, to the handler that was installed before.
//
// The handler is process-wide and installed once; capturing again replaces the record of each
// named category, so a message is never written twice. It runs on whichever thread logs.

#include <QStringList>

#include <memory>

namespace ostravel {

class SessionLog;

// The update libraries' categories: the SMP protocol messages ("ostravel.dfu.smp"), the SMP
// client and its serial transport ("ostravel.dfu.client"), and the update's own category
// ("ostravel.dfu"), below which the uploader logs as "ostravel.dfu.uploader".
QStringList library_log_channels();

void capture_library_logging(std::shared_ptr<SessionLog> session,
                             const QStringList& names = library_log_channels());

}  // namespace ostravel
