// How an operation ends, the restart wait, and the endings asked from outside: retry, decline,
// conclude and refuse.
#include "ostravel/control/runner.h"

#include "ostravel/control/failure.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

#include <QLocale>

#include <algorithm>

namespace ostravel {

using strings::fill;

namespace {

// Treats an absent text and an empty one alike, so an empty override falls back to the step's own
// sentence.
bool given(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

constexpr char HOOK_FAILED_LOG[] =
    "an operation's success hook failed — the operation itself succeeded and the board carried it out; "
    "what is lost is the record it kept. Traceback follows:";

}  // namespace

// Ends the operation as done. All state is settled and the runner made idle before the hook runs,
// because the hook may start another operation on this runner and would otherwise have its new
// state overwritten here.
void OperationRunner::succeed()
{
    const OperationPtr op = _operation;
    const auto done = std::make_shared<Outcome>(op->title, true);
    done->message = _done_message.value_or(op->done_note);
    _done_message.reset();
    _outcome = done;

    // A save clears the flag. Otherwise it is only ever raised, and only when a step landed, so a
    // later operation that changes nothing cannot hide an earlier unsaved change.
    if (op->saves)
        _unsaved = false;
    else if (op->changes && _landed && !op->self_persists)
        _unsaved = true;
    if (op->expects_restart) {
        _usb_id_stored.reset();
        _usb_id_before.reset();
    }
    // An operation that succeeds without restarting the board ends a wait begun by an earlier one.
    // What the board came back with was not followed, so everything is read again instead of this
    // operation's own list.
    const bool unseen = _awaiting_restart && !op->expects_restart;
    _awaiting_restart = op->expects_restart;
    if (_awaiting_restart) {
        _restart_deadline = _clock() + RESTART_WAIT_S;
        _restart_outcome = done;
    } else {
        _restart_outcome = nullptr;
    }
    _rereads = unseen ? REREADS_EVERYTHING : op->rereads;
    // Moved to a local so that a start() made inside the hook can set _then without destroying the
    // function being run.
    const Hook then = std::move(_then);
    _then = nullptr;
    _retryable = nullptr;
    _retryable_then = nullptr;
    _failed = nullptr;
    _operation = nullptr;
    _pending.reset();

    if (!then)
        return;
    try {
        then();
    } catch (...) {
        log_hook_failure(std::current_exception());
        // The hook recorded an outcome of its own (or started another operation): that stays.
        if (_outcome != done)
            return;
        const QString detail = describe_failure(std::current_exception()).detail();
        // `done` is the object _outcome points to, so the warning appears on the outcome already
        // shown, which stays a success.
        done->warning = fill(strings::RECORD_FAILED, {{"detail", detail}});
    }
}

void OperationRunner::log_hook_failure(const std::exception_ptr& failure)
{
    _log(QString::fromUtf8(HOOK_FAILED_LOG));
    for (const QString& line : describe_failure(failure).lines())
        _log(QStringLiteral("  ") + line);
}

// Ends the operation as failed and sorts the failure three ways: sent but unanswered, answered but
// unreadable, and the rest (refused or never sent). Silence always offers a retry, an unreadable
// answer never does, and the rest follow the step's retry_offered.
void OperationRunner::fail(const Step& step, const QString& message, const Failure& how)
{
    const OperationPtr op = _operation;
    const bool heard_nothing = how.sent && !how.answered;
    const bool unread = how.sent && how.answered && !how.readable;
    const bool rereads_usb_id =
        std::find(op->rereads.begin(), op->rereads.end(), REREAD_USB_ID) != op->rereads.end();
    // Without an answer, the board may have restarted or changed its identifiers, so the noted
    // pair can no longer be relied on.
    if (heard_nothing && (op->expects_restart || rereads_usb_id)) {
        _usb_id_stored.reset();
        _usb_id_before.reset();
    }
    bool retry = false;
    QString state_left;
    if (heard_nothing) {
        retry = true;
        state_left = given(how.left_behind) ? *how.left_behind : step.unknown;
    } else if (unread) {
        state_left = given(step.unreadable) ? *step.unreadable : step.left_behind;
    } else {
        retry = step.retry_offered;
        state_left = given(how.left_behind) ? *how.left_behind : step.left_behind;
    }
    // Uncertainty counts as a change: an unanswered or unreadable step may have altered the board
    // even if no step landed. A failed save leaves the flag as it was.
    if ((heard_nothing || unread || _landed) && op->changes && !op->saves && !op->self_persists)
        _unsaved = true;

    const auto failed = std::make_shared<Outcome>(op->title, false);
    failed->message = message;
    failed->step = step.key;
    if (how.sent && _sent)
        failed->command = redact(*_sent);
    failed->left_behind = state_left;
    failed->retry_offered = retry;
    failed->dropped = how.dropped;
    _outcome = failed;

    if (retry) {
        // The hook is kept beside the operation so that a successful retry still runs it; _then
        // itself is cleared below.
        _retryable = op;
        _retryable_then = _then;
        _failed = failed;
    } else {
        _retryable = nullptr;
        _retryable_then = nullptr;
        _failed = nullptr;
    }
    _then = nullptr;
    _rereads = heard_nothing && op->expects_restart ? REREADS_EVERYTHING : op->rereads;
    _operation = nullptr;
    _pending.reset();
}

// Turns an exception into a failed outcome. With `answered`, the failure counts as unreadable and
// offers no retry; without it, `sent` is false, so the outcome names no command and the step's
// retry_offered decides.
void OperationRunner::abandon(const std::exception_ptr& failure, bool answered)
{
    if (!_operation || _operation->steps.empty()) {
        // Only a success hook's failure gets here, and that was logged already.
        return;
    }
    const OperationPtr keep = _operation;  // fail() lets go of it; the step must outlive that
    const Step& step = current_step();
    const QString detail = describe_failure(failure).detail();
    Failure how;
    if (answered) {
        how.readable = false;
        fail(step, fill(strings::ANSWER_UNREADABLE, {{"detail", detail}}), how);
    } else {
        how.sent = false;
        fail(step, fill(strings::COMMAND_UNBUILDABLE, {{"detail", detail}}), how);
    }
}

void OperationRunner::hear_owed_restart(bool gone)
{
    // Only while the time-out's line is still the one shown, and nothing else runs.
    if (!_owed_restart || busy() || _outcome != _owed_restart->failure)
        return;
    // With no final answer yet and the board still there, the owed restart is kept for a later
    // pass.
    const std::optional<QString> final = _owed_restart->future.late_final();
    if (!final && !gone)
        return;
    const OwedRestart owed = std::move(*_owed_restart);
    // Cleared before succeed() or judge_refusal(), so one late answer is told once, even if the
    // hook starts another operation.
    _owed_restart.reset();
    const QString command = owed.failure->command.value_or(QString());
    if (final == u"OK") {
        // The board took it after all: the operation is done, and the restart is awaited.
        _operation = owed.operation;
        _then = owed.then;
        // One past the last step: 3 for a three-step operation. The late refusal below uses 2
        // instead, since it is judged against the last step.
        _index = owed.operation->steps.size();
        _done_message = fill(strings::ANSWERED_LATE_DONE, {{"command", command}, {"done", owed.operation->done_note}});
        succeed();
        return;
    }
    if (final) {
        // A late refusal is judged as one that came in time.
        _operation = owed.operation;
        // Put back so that fail() can store the hook again if the refused step offers a retry.
        _then = owed.then;
        _index = owed.operation->steps.size() - 1;
        judge_refusal(owed.operation->steps.back(), at::Response{{}, *final});
        return;
    }
    // A changed copy replaces the time-out's outcome. When _failed was that same outcome it must
    // follow, or decline_retry() would quote the old left-behind text.
    const auto left = std::make_shared<Outcome>(*owed.failure);
    left->left_behind = fill(strings::LEFT_GONE_AFTER, {{"command", command}});
    _outcome = left;
    if (_failed == owed.failure)
        _failed = left;
}

void OperationRunner::stop_awaiting_restart(const BoardLink& board)
{
    _awaiting_restart = false;
    _rereads = REREADS_EVERYTHING;
    const QString seconds = QString::number(RESTART_WAIT_S, 'g', QLocale::FloatingPointShortest);
    _log(fill(strings::RESTART_NOT_SEEN_LOG, {{"board", board.key}, {"seconds", seconds}}));
    const OutcomePtr awaited = std::move(_restart_outcome);
    _restart_outcome = nullptr;
    // Compared by identity: if another outcome has been shown since, it stays, and only the log
    // tells of the restart that was not seen.
    if (awaited && _outcome == awaited) {
        _outcome = std::make_shared<Outcome>(awaited->title, true);
        _outcome->warning = fill(strings::RESTART_NOT_SEEN, {{"seconds", seconds}});
    }
}

bool OperationRunner::retry(const BoardLink& board)
{
    if (!retry_offered())
        return false;
    const OperationPtr again = _retryable;
    const Hook then = _retryable_then;
    return start(board, again, then);
}

std::optional<QString> OperationRunner::retry_name() const
{
    if (!retry_offered() || !_retryable->gives_name)
        return std::nullopt;
    // The name comes from the operation's stored state; no entry there gives no name.
    const QString* name = _retryable->state.get_if<QString>(QStringLiteral("NAME"));
    return name ? std::optional<QString>(*name) : std::nullopt;
}

std::optional<QString> OperationRunner::retry_title() const
{
    if (!retry_offered())
        return std::nullopt;
    return _retryable->title;
}

void OperationRunner::decline_retry(const QString& reason)
{
    if (!retry_offered())
        return;
    // Built from _failed, not from the outcome on show, so declining twice does not wrap the
    // earlier-attempt sentence around itself.
    const auto declined = std::make_shared<Outcome>(_failed->title, false);
    declined->message = fill(strings::NOTHING_SENT_THIS_TIME, {{"reason", reason}});
    declined->step = _failed->step;
    declined->command = _failed->command;
    if (given(_failed->left_behind))
        declined->left_behind = fill(strings::EARLIER_ATTEMPT, {{"left_behind", *_failed->left_behind}});
    declined->retry_offered = true;
    declined->dropped = _failed->dropped;
    _outcome = declined;
}

void OperationRunner::conclude(OutcomePtr outcome)
{
    // All three go together: retry_offered() looks only at _retryable, and decline_retry() then
    // reads _failed without a check.
    _retryable = nullptr;
    _retryable_then = nullptr;
    _failed = nullptr;
    _outcome = std::move(outcome);
}

void OperationRunner::refuse(const QString& title, const QString& reason)
{
    auto refused = std::make_shared<Outcome>(title, false);
    refused->message = fill(strings::NOTHING_SENT, {{"reason", reason}});
    // Going through conclude() means a refused request also withdraws any retry on offer.
    conclude(std::move(refused));
}

}  // namespace ostravel
