#pragma once
// The commands on which a board restarts once it has answered them OK. Any operation may meet
// one of them among the answers owed before its own command, sent by another operation: a board
// that took it is restarting, whatever the operation that meets it asked for.

#include <QString>

#include <optional>

namespace ostravel {

inline constexpr char REBOOT_COMMAND[] = "AT+REBOOT";
inline constexpr char FACTORY_RESET_COMMAND[] = "AT+CONFDEF";

// What the board comes back with after restarting on `command` (exact text, as sent), as the
// catalogue words "it drops out of this list and comes back …"; absent for any other command.
std::optional<QString> restart_comes_back(const QString& command);

}  // namespace ostravel
