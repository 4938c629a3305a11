// Judging the finished command of the current step: a channel failure, a refusal, or an
// accepted answer whose values the step takes into the operation state.
#include "ostravel/control/runner.h"

#include "ostravel/at/command.h"
#include "ostravel/at/protocol.h"
#include "ostravel/control/restarts.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

#include <algorithm>
#include <stdexcept>

namespace ostravel {

using strings::fill;

namespace {

// "{code}" in a step's refusal text becomes the code in words: "(EINVAL 22)" or "(error 34)".
QString code_in_words(int code)
{
    const at::ErrorCodeRow* row = at::find_error_code(code);
    const QString number = QString::number(code);
    if (row && row->name[0] != '\0')
        return fill(strings::REFUSAL_CODE_NAMED, {{"name", QString::fromUtf8(row->name)}, {"code", number}});
    return fill(strings::REFUSAL_CODE, {{"code", number}});
}

}  // namespace

bool OperationRunner::harvest(const at::CommandFuture& future)
{
    const OperationPtr op = _operation;
    const Step& step = op->steps[_index];
    if (const std::optional<at::CommandError> error = future.error()) {
        Failure how;
        how.answered = false;
        using Kind = at::CommandError::Kind;
        const bool last = _index + 1 == op->steps.size();
        if (error->is(Kind::CommandTimeout)) {
            const Hook then = _then;
            fail(step, strings::NO_ANSWER, how);
            // A board may still answer a restart it is carrying out, or go away doing it.
            if (op->expects_restart && last)
                _owed_restart = OwedRestart{future, op, _outcome, then, _sent.value_or(QString())};
        } else if (error->is(Kind::BoardDisconnected)) {
            const Earlier earlier = earlier_send(*error);
            const bool restarted_before = earlier.taken && earlier.comes_back && !earlier.last_step;
            if (op->expects_restart && error->reached_wire && last && !restarted_before)
                return true;  // the restart the operation asked for
            how.sent = error->reached_wire;
            how.dropped = error->reached_wire || _index > 0;
            if (earlier.taken && op->expects_restart && earlier.last_step) {
                // The restart came from the earlier send, which the board had taken.
                _done_message = fill(strings::TAKEN_BEFORE_DONE, {{"command", redact(earlier.command)}, {"done", op->done_note}});
                _index = op->steps.size() - 1;
                return true;
            }
            if (!earlier.command.isEmpty()) {
                const char* left = !earlier.taken           ? strings::LEFT_MAY_HAVE_TAKEN_BEFORE
                                   : error->reached_wire    ? strings::LEFT_RESTARTING_ON_BEFORE
                                   : earlier.comes_back     ? strings::LEFT_RESTARTED_BEFORE
                                                            : strings::LEFT_TAKEN_BEFORE;
                how.left_behind = fill(left, {{"command", redact(earlier.command)},
                                              {"comes_back", earlier.comes_back.value_or(QString())}});
            }
            fail(step, strings::BOARD_DISCONNECTED, how);
        } else if (error->is(Kind::CommandCancelled)) {
            how.dropped = true;
            if (const std::optional<QString> restarted = restart_taken_late()) {
                how.left_behind = fill(strings::LEFT_RESTARTING_ON_BEFORE,
                                       {{"command", *restarted}, {"comes_back", *restart_comes_back(*restarted)}});
            } else if (op->expects_restart && last && _sent) {
                how.left_behind = fill(strings::LEFT_CLOSED_BEFORE_ANSWER, {{"command", redact(*_sent)}});
            }
            fail(step, strings::CONNECTION_CLOSED, how);
        } else if (error->answer_unsure) {
            how.left_behind = QString::fromUtf8(strings::LEFT_ANSWER_UNSURE);
            fail(step, QString::fromUtf8(strings::ANSWER_UNSURE), how);
        } else {
            fail(step, error->message.isEmpty() ? at::to_text(error->kind) : error->message, how);
        }
        return false;
    }
    const std::optional<at::Response> response = future.value();
    if (!response)
        throw std::logic_error("the command was answered without a response");
    if (!step.accepts(*response))
        return judge_refusal(step, *response);
    return take_answer(step, *response);
}

// The port failed at the first command of this attempt, and the worker names the commands that
// gave up before it, with their late answers. While nothing of this attempt went out, the newest
// of them that is a step of this operation was sent by an earlier attempt: its answer tells what
// that attempt did, which is what the board is left in. A command that restarts the board tells
// that whatever operation sent it: answered "OK", the board is restarting on it, and that is why
// it went, also when this attempt's command had gone out meanwhile; never answered, the board
// may have taken it. An answer other than "OK" tells nothing beyond the step's own sentence.
OperationRunner::Earlier OperationRunner::earlier_send(const at::CommandError& error) const
{
    Earlier found;
    if (_submitted != 1)
        return found;
    const Steps& steps = _operation->steps;
    const auto step_of = [&](const QString& command) -> std::optional<size_t> {
        for (size_t i = 0; i < steps.size(); ++i) {
            try {
                if (steps[i].command(_state) == command)
                    return i;
            } catch (...) {
                // A command that needs what a later step absorbs was not sent before either.
            }
        }
        return std::nullopt;
    };
    std::vector<at::OwedAnswer> owed = error.owed_before;
    if (const std::optional<QString> restarted = restart_taken_late()) {
        // Heard before everything the worker still names, which it forgets once answered.
        const auto same = [&](const at::OwedAnswer& answer) { return answer.command == *restarted; };
        if (std::none_of(owed.begin(), owed.end(), same))
            owed.insert(owed.begin(), {*restarted, QStringLiteral("OK")});
    }
    for (auto it = owed.rbegin(); it != owed.rend(); ++it) {
        const bool ok = it->final == u"OK";
        const std::optional<QString> comes_back = restart_comes_back(it->command);
        const std::optional<size_t> index = step_of(it->command);
        // Once this attempt's command went out, only a restart the board took still tells more.
        const bool tells = error.reached_wire ? comes_back && ok : index || comes_back;
        if (!tells)
            continue;
        if (it->final && !ok) {
            if (index)
                return found;
            continue;
        }
        found.command = it->command;
        found.taken = ok;
        found.last_step = index && *index + 1 == steps.size();
        found.comes_back = comes_back;
        return found;
    }
    return found;
}

std::optional<QString> OperationRunner::restart_taken_late() const
{
    if (!_owed_restart || _owed_restart->future.late_final() != u"OK")
        return std::nullopt;
    return _owed_restart->command;
}

bool OperationRunner::judge_refusal(const Step& step, const at::Response& response)
{
    const std::optional<QString> described = at::describe_error(response.final);
    QString reason = described && !described->isEmpty()
                         ? *described
                         : fill(strings::BOARD_ANSWERED, {{"answer", shown_text(response.final)}});
    const std::optional<int> code = at::error_code(response.final);
    if (code) {
        const auto listed = step.refusals.find(*code);
        if (listed != step.refusals.end()) {
            // A plain substitution: other braces in the step's text stay as they are.
            reason = QString(listed->second).replace(QStringLiteral("{code}"), code_in_words(*code));
        }
    }
    Failure how;
    if (code == GOAL_ALREADY_MET) {
        how.left_behind = step.already_met;
    } else if (code) {
        const auto entry = step.left_behind_for.find(*code);
        if (entry != step.left_behind_for.end())
            how.left_behind = entry->second;
    }
    fail(step, reason, how);
    return false;
}

bool OperationRunner::take_answer(const Step& step, const at::Response& response)
{
    if (step.absorb) {
        if (const std::optional<QString> problem = step.absorb(response, _state)) {
            Failure how;
            how.readable = false;
            fail(step, *problem, how);
            return false;
        }
    }
    if (const int* created = _state.get_if<int>(QStringLiteral("created")))
        _created = *created;
    if (const auto* found = _state.get_if<std::vector<Broadcast>>(QStringLiteral("found"))) {
        _found = *found;
        _scanned = true;
        ++_scans;
        _explored.reset();
    }
    if (const ExploreAnswerPtr* explored = _state.get_if<ExploreAnswerPtr>(QStringLiteral("explored")))
        _explored = *explored;  // the same object on later steps of the operation
    _landed = _landed || response.ok() || step.refusal_lands;
    return true;
}

}  // namespace ostravel
