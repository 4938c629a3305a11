/*
 * Compares the whole command, case included, with the two restarting commands and picks the
 * matching catalogue text, or nothing when neither fits.
 */
#include "ostravel/control/restarts.h"

#include "ostravel/strings.h"

namespace ostravel {

std::optional<QString> restart_comes_back(const QString& command)
{
    if (command == QLatin1String(FACTORY_RESET_COMMAND))
        return QString::fromUtf8(strings::COMES_BACK_FACTORY);
    if (command == QLatin1String(REBOOT_COMMAND))
        return QString::fromUtf8(strings::COMES_BACK_SAVED);
    return std::nullopt;
}

}  // namespace ostravel
