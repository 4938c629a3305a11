/*
 * Derives from a board's last status whether its role is running, and instantiates the device
 * templates for the real worker. The answer has three values: nullopt means the status does not
 * settle the question, which callers must keep apart from false.
 */
#include "ostravel/controller/model_impl.h"

#include "ostravel/status/vocabulary.h"

namespace ostravel {

std::optional<qint64> unseen_created(const BoardStatus* status, const OperationRunner* runner,
                                     const std::optional<QString>& listening)
{
    if (listening || !status || !runner)
        return std::nullopt;
    const std::optional<int> created = runner->created_instance();
    return unpolled_created_instance(*status, created ? std::optional<qint64>(*created) : std::nullopt);
}

std::optional<bool> role_started(const BoardStatus* status, bool listener, bool joined,
                                 const std::optional<QString>& listening, const std::optional<qint64>& unseen)
{
    if (!status)
        return std::nullopt;
    if (listener) {
        // Here only a join can vouch for the listener, so the answer is true or unknown, never
        // false.
        if (status->sink_state_floored)
            return joined ? std::optional<bool>(true) : std::nullopt;
        const std::optional<qint64> state = status->sink_state_key();
        // Idle counts as not started only when `listening` is the unjoined text; otherwise it
        // stays unknown.
        if (state == IDLE_NUMBER)
            return listening == QString::fromUtf8(UNJOINED) ? std::optional<bool>(false) : std::nullopt;
        if (state && sink_state_word(*state))
            return true;
        return std::nullopt;
    }
    // A created instance that is still unseen turns a plain "no" into unknown.
    if (status->not_configured())
        return unseen ? std::nullopt : std::optional<bool>(false);
    const std::optional<qint64> state = status->broadcast_key();
    if (state == STARTING_NUMBER || state == STREAMING_NUMBER)
        return true;
    if (state == IDLE_NUMBER || state == STOPPED_NUMBER)
        return false;
    return std::nullopt;
}

template struct BasicDevice<at::BoardWorker>;
template class BasicDevices<at::BoardWorker>;

}  // namespace ostravel
