// What a running update says of itself: its long and short progress texts and the question on
// closing the window over it.

#include "ostravel/dfu/flow.h"

#include <cmath>

namespace ostravel::dfu {

using strings::fill;

int UpdateFlow::remaining_seconds() const
{
    // Halfway values go to the even number, and a deadline already passed shows 0.
    const double left = std::nearbyint(_deadline.value_or(0.0) - _clock());
    return left < 0 ? 0 : int(left);
}

std::optional<QString> UpdateFlow::progress() const
{
    switch (_state) {
    case UpdateState::Entering: return QString(strings::UPDATE_ENTERING);
    case UpdateState::Watching: return QString(strings::UPDATE_WATCHING);
    case UpdateState::UploadingApp:
    case UpdateState::UploadingNet:
        return fill(strings::UPDATE_WRITING,
                    {{"core", _state == UpdateState::UploadingApp ? strings::UPDATE_APP_SLOT : strings::UPDATE_NET_SLOT},
                     {"percent", QString::number(upload_percent())}});
    case UpdateState::Flashing:
        return fill(strings::UPDATE_STORING, {{"remaining", QString::number(remaining_seconds())}});
    case UpdateState::Returning:
        return QString(_awaiting_power_cycle ? strings::UPDATE_STILL_IN_DFU : strings::UPDATE_REPLUG);
    case UpdateState::Done:
    case UpdateState::Failed:
        break;
    }
    return std::nullopt;
}

QString UpdateFlow::brief() const
{
    if (_report)
        return _report->ok ? strings::UPDATE_BRIEF_DONE : strings::UPDATE_BRIEF_FAILED;
    switch (_state) {
    case UpdateState::Entering: return strings::UPDATE_BRIEF_ENTERING;
    case UpdateState::Watching: return strings::UPDATE_BRIEF_WATCHING;
    case UpdateState::UploadingApp:
    case UpdateState::UploadingNet:
        return fill(strings::UPDATE_BRIEF_WRITING,
                    {{"core", _state == UpdateState::UploadingApp ? strings::UPDATE_APP_SLOT : strings::UPDATE_NET_SLOT},
                     {"percent", QString::number(upload_percent())}});
    case UpdateState::Flashing:
        return fill(strings::UPDATE_BRIEF_STORING, {{"remaining", QString::number(remaining_seconds())}});
    case UpdateState::Returning:
        return _awaiting_power_cycle ? strings::UPDATE_BRIEF_STILL_IN_DFU : strings::UPDATE_BRIEF_REPLUG;
    case UpdateState::Done:
    case UpdateState::Failed:
        break;
    }
    return strings::UPDATE_BRIEF_FAILED;  // an ended flow always has its report
}

std::optional<QString> UpdateFlow::abandon_warning(const std::optional<QString>& board) const
{
    if (!busy())
        return std::nullopt;
    const QString of = board && !board->isEmpty() ? fill(strings::UPDATE_OF, {{"board", *board}}) : QString();
    return fill(cable_critical() ? ABANDON_UPDATE_WARNING : ABANDON_RETURN_WARNING, {{"of", of}});
}

}  // namespace ostravel::dfu
