/*
 * Asks for refusals in order and returns the first, so the broadcast itself is examined only when
 * neither the runner nor a pending restart has answered.
 */
#include "ostravel/gui/panel/share_refusal.h"

#include "ostravel/share/source_share.h"
#include "ostravel/strings.h"

namespace ostravel::panel {

std::optional<QString> share_refusal(const RunnerView& runner, const versions::Firmware& firmware,
                                     const BoardStatus* status)
{
    if (auto refusal = runner.control_refusal(status))
        return refusal;
    if (runner.awaiting_restart())
        return QString::fromUtf8(strings::SHARE_RESTARTING);
    return bau::source_share(status, firmware).refusal;
}

}  // namespace ostravel::panel
