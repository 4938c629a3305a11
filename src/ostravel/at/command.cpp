/*
 * Builds the errors a command can fail with and carries a command's outcome from one thread to
 * another. Copies of a CommandFuture point at one State, whose mutex is held for each read or
 * change. A future begins Pending, may pass through Running, and settles once as Resolved, Failed
 * or Cancelled; later attempts to settle it return false and change nothing. After that, only a
 * future that failed with a time-out takes one more note, the final line that came late.
 */
#include "ostravel/at/command.h"

#include <QLocale>

#include <cmath>
#include <mutex>

namespace ostravel::at {

QString seconds_text(double seconds)
{
    // Decimal notation from 1e-4 up to 1e16, as a reader expects seconds written; the exponent
    // form only beyond. The shortest 'g' form would turn a clock reading of 100000 into "1e+05".
    const double magnitude = std::fabs(seconds);
    // Zero is let in by itself because it lies below 1e-4. Infinity and NaN take the 'e' branch,
    // where they come out as words.
    const bool decimal = std::isfinite(seconds) && (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16));
    QString text = QString::number(seconds, decimal ? 'f' : 'e', QLocale::FloatingPointShortest);
    // A whole number such as 3 prints as "3" and becomes "3.0". Text with an exponent stays as it
    // is, and the test for 'n' keeps "inf" and "nan" from gaining a fraction.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += u".0";
    return text;
}

QString to_text(CommandError::Kind kind)
{
    switch (kind) {
    case CommandError::Kind::CommandTimeout:
        return QStringLiteral("CommandTimeout");
    case CommandError::Kind::BoardDisconnected:
        return QStringLiteral("BoardDisconnected");
    case CommandError::Kind::CommandCancelled:
        return QStringLiteral("CommandCancelled");
    case CommandError::Kind::EncodingError:
        return QStringLiteral("EncodingError");
    case CommandError::Kind::Failure:
        break;
    }
    return QStringLiteral("CommandError");
}

CommandError CommandError::timeout(const QString& text, double seconds)
{
    return {Kind::CommandTimeout, "No response to " + text + " in " + seconds_text(seconds) + "s.", false, {}, false};
}

CommandError CommandError::disconnected(const QString& message, bool reached_wire)
{
    return {Kind::BoardDisconnected, message.isEmpty() ? QStringLiteral("The serial port failed.") : message,
            reached_wire, {}, false};
}

CommandError CommandError::board_gone()
{
    return {Kind::BoardDisconnected, QStringLiteral("The board disconnected."), false, {}, false};
}

CommandError CommandError::cancelled()
{
    return {Kind::CommandCancelled, QStringLiteral("The connection was closed."), false, {}, false};
}

CommandError CommandError::encoding(const QString& message)
{
    return {Kind::EncodingError, message, false, {}, false};
}

CommandError CommandError::unsure()
{
    CommandError error = failure(QStringLiteral(
        "The board answered, but its answer could not be told from a late answer to an earlier command."));
    // The kind stays Failure, so this flag is what sets the error apart from other failures.
    error.answer_unsure = true;
    return error;
}

CommandError CommandError::failure(const QString& message)
{
    return {Kind::Failure, message, false, {}, false};
}

// What the copies of a future share. The stage decides which optional counts: value belongs to
// Resolved and may be absent even there, error belongs to Failed, and late_final is filled only
// after a time-out.
struct CommandFuture::State
{
    enum class Stage { Pending, Running, Resolved, Failed, Cancelled };
    mutable std::mutex guard;
    Stage stage = Stage::Pending;
    std::optional<Response> value;
    std::optional<CommandError> error;
    std::optional<QString> late_final;
};

CommandFuture::CommandFuture() : _state(std::make_shared<State>()) {}

bool CommandFuture::done() const
{
    std::lock_guard lock(_state->guard);
    return _state->stage != State::Stage::Pending && _state->stage != State::Stage::Running;
}

bool CommandFuture::cancelled() const
{
    std::lock_guard lock(_state->guard);
    return _state->stage == State::Stage::Cancelled;
}

bool CommandFuture::failed() const
{
    std::lock_guard lock(_state->guard);
    return _state->stage == State::Stage::Failed || _state->stage == State::Stage::Cancelled;
}

std::optional<Response> CommandFuture::value() const
{
    std::lock_guard lock(_state->guard);
    // Absent can also mean a command that resolved without a response; done() and failed() tell
    // the cases apart.
    return _state->stage == State::Stage::Resolved ? _state->value : std::nullopt;
}

std::optional<CommandError> CommandFuture::error() const
{
    std::lock_guard lock(_state->guard);
    // Cancelling stores no error in the state, so one is made here for each call.
    if (_state->stage == State::Stage::Cancelled)
        return CommandError::cancelled();
    return _state->stage == State::Stage::Failed ? _state->error : std::nullopt;
}

bool CommandFuture::cancel()
{
    std::lock_guard lock(_state->guard);
    // After set_running() has succeeded this returns false, so a running command cannot turn into
    // a cancelled one.
    if (_state->stage != State::Stage::Pending)
        return _state->stage == State::Stage::Cancelled;
    _state->stage = State::Stage::Cancelled;
    return true;
}

bool CommandFuture::set_running()
{
    std::lock_guard lock(_state->guard);
    // Testing and changing the stage under one lock settles a race with cancel(): whichever locks
    // first wins, and the other gets false.
    if (_state->stage != State::Stage::Pending)
        return false;
    _state->stage = State::Stage::Running;
    return true;
}

bool CommandFuture::resolve(std::optional<Response> value)
{
    std::lock_guard lock(_state->guard);
    // Pending is accepted as well as Running, so a command can be completed without having been
    // marked as running.
    if (_state->stage != State::Stage::Pending && _state->stage != State::Stage::Running)
        return false;
    _state->stage = State::Stage::Resolved;
    _state->value = std::move(value);
    return true;
}

bool CommandFuture::fail(CommandError error)
{
    std::lock_guard lock(_state->guard);
    if (_state->stage != State::Stage::Pending && _state->stage != State::Stage::Running)
        return false;
    _state->stage = State::Stage::Failed;
    _state->error = std::move(error);
    return true;
}

std::optional<QString> CommandFuture::late_final() const
{
    std::lock_guard lock(_state->guard);
    return _state->late_final;
}

bool CommandFuture::note_late_final(const QString& final)
{
    std::lock_guard lock(_state->guard);
    // A cancelled future is refused too: failed() reports it as failed, but its stage is not
    // Failed.
    const bool timed_out = _state->stage == State::Stage::Failed && _state->error
        && _state->error->is(CommandError::Kind::CommandTimeout);
    if (!timed_out || _state->late_final)
        return false;
    // Stage and error stay as they are, so even a late "OK" shows only through late_final() and
    // value() remains absent.
    _state->late_final = final;
    return true;
}

}  // namespace ostravel::at
