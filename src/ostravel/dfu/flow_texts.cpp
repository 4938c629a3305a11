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

// The long and the short text of the running state; both are filled with the same fields.
std::pair<const char*, const char*> UpdateFlow::running_texts() const
{
    switch (_state) {
    case UpdateState::Entering: return {strings::UPDATE_ENTERING, strings::UPDATE_BRIEF_ENTERING};
    case UpdateState::Watching: return {strings::UPDATE_WATCHING, strings::UPDATE_BRIEF_WATCHING};
    case UpdateState::UploadingApp:
    case UpdateState::UploadingNet: return {strings::UPDATE_WRITING, strings::UPDATE_BRIEF_WRITING};
    case UpdateState::Flashing: return {strings::UPDATE_STORING, strings::UPDATE_BRIEF_STORING};
    case UpdateState::Returning:
        if (_awaiting_power_cycle)
            return {strings::UPDATE_STILL_IN_DFU, strings::UPDATE_BRIEF_STILL_IN_DFU};
        return {strings::UPDATE_REPLUG, strings::UPDATE_BRIEF_REPLUG};
    case UpdateState::Done:
    case UpdateState::Failed:
        break;
    }
    return {nullptr, nullptr};
}

strings::Fields UpdateFlow::running_fields() const
{
    return {{"core", _state == UpdateState::UploadingApp ? strings::UPDATE_APP_SLOT : strings::UPDATE_NET_SLOT},
            {"percent", QString::number(upload_percent())},
            {"remaining", QString::number(remaining_seconds())}};
}

std::optional<QString> UpdateFlow::progress() const
{
    const char* text = running_texts().first;
    if (_report || !text)
        return std::nullopt;
    return fill(text, running_fields());
}

QString UpdateFlow::brief() const
{
    const char* text = running_texts().second;
    // An ended flow always has its report.
    if (_report || !text)
        return _report && _report->ok ? strings::UPDATE_BRIEF_DONE : strings::UPDATE_BRIEF_FAILED;
    return fill(text, running_fields());
}

std::optional<QString> UpdateFlow::abandon_warning(const std::optional<QString>& board) const
{
    if (!busy())
        return std::nullopt;
    const QString of = board && !board->isEmpty() ? fill(strings::UPDATE_OF, {{"board", *board}}) : QString();
    return fill(cable_critical() ? ABANDON_UPDATE_WARNING : ABANDON_RETURN_WARNING, {{"of", of}});
}

}  // namespace ostravel::dfu
