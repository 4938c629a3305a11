// Starting an operation and driving it: the refusals before anything is sent, the per-pass
// driver, a new connection of the board, and submitting the next step.
#include "ostravel/control/runner.h"

#include "ostravel/at/command.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

#include <algorithm>
#include <chrono>

namespace ostravel {

using strings::fill;

namespace {

// The steady clock does not jump when the system time is changed, so deadlines hold; its zero
// point is arbitrary.
double monotonic_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::optional<const char*> unsendable_text(const QString& command)
{
    // The first offending character decides the text: 0x20 to 0x7e pass, a line feed (0x0a) counts
    // as a control character, and a letter such as é (0xe9) as not ASCII.
    for (const QChar c : command) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return strings::COMMAND_CONTROL_CHARACTER;
        if (c.unicode() > 0x7f)
            return strings::COMMAND_NOT_ASCII;
    }
    return std::nullopt;
}

std::optional<QString> describe_unsendable(const Operation& operation, const OpState& state)
{
    // Each step is tried, even one its skip function would pass over later, and the first
    // unsendable command ends the search.
    for (const Step& step : operation.steps) {
        QString text;
        try {
            text = step.command(state);
        } catch (...) {
            continue;  // it may be buildable once earlier steps have filled the state
        }
        if (const auto refusal = unsendable_text(text))
            return fill(*refusal, {{"step", step.key}});
    }
    return std::nullopt;
}

OperationRunner::OperationRunner(LogFn log, ClockFn clock)
    : _clock(clock ? std::move(clock) : ClockFn(monotonic_seconds)),
      _log(log ? std::move(log) : LogFn([](const QString&) {})),
      _firmware_instance(SOURCE_INSTANCE)
{
}

bool OperationRunner::start(const BoardLink& board, OperationPtr operation, Hook then)
{
    if (const auto reason = refusal(board)) {
        _outcome = std::make_shared<Outcome>(operation->title, false);
        _outcome->message = fill(strings::NOTHING_SENT, {{"reason", *reason}});
        return false;
    }
    OpState state = operation->state;
    // Filled in before the check below, because a builder that needs the instance would throw
    // without it and its command would go unchecked. An instance the operation brings is kept.
    if (!state.contains(QStringLiteral("instance")))
        state.set(QStringLiteral("instance"), instance());
    if (const auto unsendable = describe_unsendable(*operation, state)) {
        refuse(operation->title, *unsendable);
        return false;
    }
    _operation = operation;
    _outcome = nullptr;
    _then = std::move(then);
    // A NAME that is present but holds no text clears the intended name; an operation without the
    // key leaves the earlier one standing.
    if (operation->state.contains(QStringLiteral("NAME"))) {
        const QString* name = operation->state.get_if<QString>(QStringLiteral("NAME"));
        _intended_name = name ? std::optional<QString>(*name) : std::nullopt;
    }
    _state = std::move(state);
    _index = 0;
    _pending.reset();
    _landed = false;
    _submitted = 0;
    _done_message.reset();
    try {
        submit_next(board);
    } catch (...) {
        abandon(std::current_exception(), false);
    }
    return _outcome == nullptr;
}

void OperationRunner::step(const BoardLink& board)
{
    if (!same_connection(board.channel, _worker))
        new_connection(board);
    if (!_operation) {
        hear_owed_restart(false);
        if (_awaiting_restart && _clock() >= _restart_deadline)
            stop_awaiting_restart(board);
        return;
    }
    const OperationPtr keep = _operation;  // endings drop the runner's hold on it
    // True only while an answer is being harvested, so abandon can tell a failure there from one
    // in preparing the next command.
    bool answered = false;
    try {
        if (_pending) {
            if (!_pending->done())
                return;
            const at::CommandFuture future = *_pending;
            // Cleared before harvest so that the same answer is not taken up again on a later
            // pass, even when harvest throws.
            _pending.reset();
            answered = true;
            if (!harvest(future))
                return;
            ++_index;
            answered = false;
        }
        submit_next(board);
    } catch (...) {
        abandon(std::current_exception(), answered);
    }
}

void OperationRunner::new_connection(const BoardLink& board)
{
    // Has to run before the owed restart is forgotten on the next line.
    hear_owed_restart(true);
    _owed_restart.reset();
    _worker = board.channel;
    _created.reset();
    _firmware_instance = SOURCE_INSTANCE;
    _intended_name.reset();
    _awaiting_restart = false;
    _found.clear();
    _scanned = false;
    _explored.reset();
    if (!board.channel)
        return;  // gone: what the user was told stays until the board is back
    // Reached only with a new channel: the unsaved mark, the USB ids and the retry are kept while
    // the board is away.
    _unsaved = false;
    _usb_id_stored.reset();
    _usb_id_before.reset();
    const OutcomePtr noted = _outcome && _outcome->dropped ? _outcome : nullptr;
    _retryable = nullptr;
    _retryable_then = nullptr;
    _failed = nullptr;
    if (!noted) {
        _outcome = nullptr;
        return;
    }
    // A fresh object, since outcomes are told apart by identity. Its dropped flag is false, so
    // another reconnection clears it instead of renewing it.
    _outcome = std::make_shared<Outcome>(noted->title, false);
    _outcome->message = strings::CONNECTION_CAME_BACK;
    _outcome->step = noted->step;
    _outcome->command = noted->command;
    _outcome->left_behind = strings::CONNECTION_CAME_BACK_LEFT;
}

void OperationRunner::submit_next(const BoardLink& board)
{
    const OperationPtr op = _operation;
    // Skipping is judged on the working state, so values absorbed by earlier steps count. When all
    // remaining steps are skipped, the operation succeeds without sending more.
    while (_index < op->steps.size()) {
        const Step& candidate = op->steps[_index];
        if (!candidate.skip || !candidate.skip(_state))
            break;
        ++_index;
    }
    if (_index >= op->steps.size()) {
        succeed();
        return;
    }
    const Step& step = op->steps[_index];
    if (!board.channel || board.state != BOARD_CONNECTED) {
        Failure how;
        how.sent = false;
        how.dropped = board.state == BOARD_DISCONNECTED;
        fail(step, fill(strings::BOARD_IS, {{"state", board.state}}), how);
        return;
    }
    const QString text = step.command(_state);
    if (const auto refusal = unsendable_text(text)) {
        // A value absorbed earlier in this operation can make a command unsendable only now.
        Failure how;
        how.sent = false;
        fail(step, fill(*refusal, {{"step", step.key}}), how);
        return;
    }
    _pending = board.channel->submit(text, step.timeout);
    // Recorded after submit returns, so a throw from it leaves the last command and the count as
    // they were.
    _sent = text;
    ++_submitted;
}

const Step& OperationRunner::current_step() const
{
    const Steps& steps = _operation->steps;
    // _index can stand past the last step once all are done: with 3 steps, index 3 gives steps[2].
    // Needs a running operation with at least one step.
    return steps[std::min(_index, steps.size() - 1)];
}

}  // namespace ostravel
