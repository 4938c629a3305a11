/*
 * Forwards the update view's reads to the flow, in a source file because views.h only
 * forward-declares the update types.
 */
#include "ostravel/gui/panel/views.h"

#include "ostravel/dfu/flow.h"

namespace ostravel::panel {

std::optional<QString> FlowLens::progress() const
{
    return _flow.progress();
}

QString FlowLens::brief() const
{
    return _flow.brief();
}

const dfu::UpdateReport* FlowLens::report() const
{
    // Turns an absent report into null; otherwise points at the flow's report without copying it.
    return _flow.report() ? &*_flow.report() : nullptr;
}

}  // namespace ostravel::panel
