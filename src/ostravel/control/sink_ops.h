#pragma once
// Starting and stopping a listener board.
//
//   stop_sink()                       one "AT+PBSNKSTOP"; already stopped (120) counts as done
//   start_sink(config, instance, status, firmware)
//       stop whatever the listener is doing (any answer will do), on firmware before
//       SINK_REPLACES_SOURCE_FLOOR delete the board's own broadcast, set the side and language
//       where the firmware takes them (SINK_CONFIG_FLOOR), then start the listener:
//         typed name          AT+PBSNKSTART="<name>",<0|1>[,"<passphrase>"]
//         picked broadcast    AT+PBSNKSTART=<identifier>[,"<passphrase>"]
//         before SINK_START_BY_ID_FLOOR
//                             AT+PBSNKSTART="<name>","<passphrase or empty>",<identifier>
//       An answer of 19 (searching, not found yet) is a successful start.
//
// The builders check nothing: the configuration is one describe_sink_problem accepted, and
// values go out unescaped. An absent or unreadable firmware version gets the current sequence.
// The underscored functions are the pieces the operations are made of, open to their tests.

#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"
#include "ostravel/versions.h"

#include <QString>

#include <map>

namespace ostravel {

struct BoardStatus;

Operation stop_sink();
Operation start_sink(const SinkConfig& config, int instance, const BoardStatus* status,
                     const versions::Firmware& firmware);

// One "AT+PBSNKCONF=" setting: `tag` in double quotes, a comma and `rendered` as given.
Step _sink_setting_step(const QString& tag, const QString& rendered, const QString& doing);

// The three start commands, from the operation state's JOIN_* keys.
QString _join_by_id(const OpState& state);
QString _join_by_name(const OpState& state);
QString _join_by_typed_name(const OpState& state);

// "OK", or the board's answer that it is searching and has not found the broadcast yet.
bool _search_started(const at::Response& response);

}  // namespace ostravel
