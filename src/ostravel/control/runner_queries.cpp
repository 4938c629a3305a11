// What the window reads of a runner: progress, refusals, the close warning and the USB
// identifier note.
#include "ostravel/control/runner.h"

#include "ostravel/status/record.h"
#include "ostravel/strings.h"

namespace ostravel {

using strings::fill;

// The step that current_step gives supplies the "doing" words, so the text changes as the
// operation moves on. An idle runner has no progress at all, not an empty text.
std::optional<QString> OperationRunner::progress() const
{
    if (!_operation)
        return std::nullopt;
    return fill(strings::OPERATION_DOING, {{"title", _operation->title}, {"doing", current_step().doing}});
}

std::optional<QString> OperationRunner::refusal(const BoardLink& board) const
{
    // A running operation is named before the link is looked at, so a board that drops out in the
    // middle of one is still reported as busy.
    if (_operation)
        return fill(strings::ALREADY_RUNNING, {{"operation", _operation->title}});
    if (!board.channel || board.state != BOARD_CONNECTED)
        return fill(strings::BOARD_IS, {{"state", board.state}});
    return std::nullopt;
}

std::optional<QString> OperationRunner::control_refusal(const BoardLink& board, const BoardStatus* status) const
{
    auto reason = refusal(board);
    if (!reason && status && status->refreshing)
        return QString(strings::READING_THE_BOARD);
    return reason;
}

// Nothing is returned when no operation runs or when the running one is marked as changing
// nothing, as a scan is. Otherwise the words come from the first later step that would still run:
// with _index 0, step 1 skipped and step 2 not, step 2's left_behind is quoted.
std::optional<QString> OperationRunner::interruption_warning(const QString& board) const
{
    if (!_operation || !_operation->changes)
        return std::nullopt;
    const Steps& steps = _operation->steps;
    for (size_t i = _index + 1; i < steps.size(); ++i) {
        const Step& next = steps[i];
        // A step without a skip function will run; the others are asked against the state as it
        // stands now.
        if (!next.skip || !next.skip(_state)) {
            return fill(strings::INTERRUPT_OPERATION_WARNING,
                        {{"operation", _operation->title}, {"board", board}, {"left_behind", next.left_behind}});
        }
    }
    return fill(strings::INTERRUPT_LAST_COMMAND_WARNING, {{"operation", _operation->title}, {"board", board}});
}

void OperationRunner::note_usb_id_stored(UsbIds stored, std::optional<UsbIds> read)
{
    // The baseline is taken only while neither value is set, so later stores are compared with the
    // first reading. With A read, storing B notes B; storing A afterwards clears the note.
    if (!_usb_id_stored && !_usb_id_before)
        _usb_id_before = read;
    if (_usb_id_before && stored == *_usb_id_before)
        _usb_id_stored.reset();
    else
        _usb_id_stored = stored;
}

}  // namespace ostravel
