// Keeping a late answer from settling the next command. A board that answers after the time-out
// (busy writing its settings, or listening for broadcasts) still sends that answer, and a board
// runs its commands in order: the late answer arrives before the answer to whatever was sent
// next. Without care it would be read as that next command's answer, and every answer after it
// would be one behind. The same holds for a new connection to a board that a program closed or
// killed mid-command had left busy: its answer comes before the one to "ATE0".
// A board may also never answer a command at all. Then the wait for its answer runs out, and an
// answer heard after that may be the owed one's or the next command's own. So the worker asks the
// board a question of its own first, whose answer shows where the owed answers end; where even
// that is not answered, the next command takes only an answer it can tell apart. A late answer is
// credited to an owed command only where no other can be the one it answers, since a caller
// learns from that what the board had done.

#include "ostravel/at/answer_tags.h"
#include "ostravel/at/framing.h"
#include "ostravel/at/worker_core.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ostravel::at {

namespace {

double seconds_now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Before the next command while answers are owed: reads until an answer has come for each owed
// command (until `owed_until` at most), then until the line has been quiet for LATE_ANSWER_QUIET
// (at most LATE_ANSWER_SETTLE_MAX after the last of those answers, so a babbling port cannot hold
// the command back), and records what came as discarded input. Once an answer has come for each,
// nothing is owed any more. A close ends the wait at once.
void WorkerCore::settle_late_answer()
{
    QByteArray kept;
    qint64 unrecorded = 0;
    LineFramer framer;
    std::vector<QByteArray> lines;
    std::optional<double> final_at;
    double last_heard = seconds_now();
    const auto heard_final = [&](const QByteArray& line) {
        lines.push_back(line);
        const bool was_owed = !owed.empty();
        heard_late_answer(std::exchange(lines, {}));
        if (was_owed && owed.empty())
            final_at = last_heard;
    };
    try {
        while (!closing) {
            const double now = seconds_now();
            if (!owed.empty() && now >= owed_until)
                break;
            const bool settled = owed.empty()
                && (now - last_heard >= LATE_ANSWER_QUIET || now - *final_at >= LATE_ANSWER_SETTLE_MAX);
            if (settled)
                break;
            const QByteArray chunk = port->read(READ_CHUNK);
            if (chunk.isEmpty())
                continue;
            last_heard = seconds_now();
            const qint64 room = DRAIN_RECORD_MAX - kept.size();
            kept += chunk.left(room);
            unrecorded += std::max<qint64>(0, chunk.size() - room);
            framer.append(chunk);
            while (const std::optional<QByteArray> line = framer.next_line()) {
                if (is_final(*line))
                    heard_final(*line);
                else
                    lines.push_back(*line);
            }
        }
    } catch (const SerialError&) {
        record_drop(kept, unrecorded);
        throw;
    }
    if (const QByteArray rest = strip(framer.take_rest()); is_final(rest))
        heard_final(rest);
    record_drop(kept, unrecorded);
}

// A late answer (its lines, final line last) came while commands were owed. Final lines beyond
// one for each owed command, and an answer no owed command fits, change nothing. Once an answer
// has come for each, the pairing is exact and the owed commands are done with.
void WorkerCore::heard_late_answer(std::vector<QByteArray> lines)
{
    if (late_answers.size() >= owed.size())
        return;
    const std::vector<std::vector<size_t>> fitting = fitting_owed(nullptr, &lines);
    if (fitting.back().empty())
        return;
    late_answers.push_back(std::move(lines));
    note_paired(fitting);
    if (late_answers.size() == owed.size())
        retire_owed();
}

// The first of CATCH_UP_QUERIES whose answer neither an owed command nor `next` can give: its
// name is none of theirs. Should the question go unanswered in time, its answer still cannot be
// taken for the next command's own.
std::optional<QString> WorkerCore::catch_up_query(const QString& next) const
{
    for (const char* query : CATCH_UP_QUERIES) {
        const QString text = QString::fromLatin1(query);
        const QByteArray name = command_name(text);
        const auto same_name = [&](const OwedCommand& command) { return command_name(command.text) == name; };
        if (command_name(next) != name && std::none_of(owed.begin(), owed.end(), same_name))
            return text;
    }
    return std::nullopt;
}

// The wait for the owed answers ran out, and `next` is to go out. A command the board never
// answered leaves the next one's answer in doubt: a bare "OK" may be either's. So the board is
// asked a question first that no owed command can answer. It answers in order: once that answer
// is in, whatever came before it was the owed commands', and nothing more of theirs will come.
// Left unanswered, or not told apart, the question is owed like any command, and its own answer,
// tagged, still shows where the owed answers end when it comes later. It is given no longer to
// answer than `next` is.
void WorkerCore::catch_up(const QueuedCommand& next)
{
    // ATE0 unanswered: perhaps no board at all, and nothing to ask it more than the caller does.
    if (!connect_cmd->future.value())
        return;
    // The last question is still unanswered and so was what came after it: the board is silent.
    const auto asked = [](const OwedCommand& command) { return command.catch_up; };
    if (std::any_of(owed.begin(), owed.end(), asked) && current_silence())
        return;
    const std::optional<QString> text = catch_up_query(next.text);
    if (!text)
        return;
    QByteArray drained;
    drain(std::nullopt, &drained);
    take_drained(drained);
    if (owed.empty() || closing)
        return;
    QueuedCommand query{*text, std::min(next.timeout, CATCH_UP_TIMEOUT), true, true, {}};
    ReadResult result;
    bool own = false;
    try {
        record("tx", query.text, query.poll);
        port->write(query.text.toLatin1() + '\r');
        own = read_beside_owed(query, result);
    } catch (const SerialError&) {
        record_lost(result);
        throw;
    }
    if (result.final && own) {
        retire_owed();
    } else {
        owed.push_back({query.text, query.future, late_answers.size(), std::nullopt, true});
        if (result.final)
            heard_late_answer(result.lines);
        else
            owed_until = std::max(owed_until, seconds_now()) + query.timeout;
    }
    if (result.final)
        echo_reset = false;
    for (const QByteArray& line : result.lines)
        record("rx", received_text(line), query.poll);
    record_unframed(result.unframed);
    late_secret.command_ended(query.text, result.final.has_value());
}

// Input discarded just before a command is written while answers are owed: the answers in it
// came late, like those the wait heard.
void WorkerCore::take_drained(const QByteArray& bytes)
{
    LineFramer framer;
    framer.append(bytes);
    std::vector<QByteArray> lines;
    while (const std::optional<QByteArray> line = framer.next_line()) {
        lines.push_back(*line);
        if (is_final(*line))
            heard_late_answer(std::exchange(lines, {}));
    }
    if (const QByteArray rest = strip(framer.take_rest()); is_final(rest)) {
        lines.push_back(rest);
        heard_late_answer(std::move(lines));
    }
}

// Which commands each late answer, and then `answer` when given, can be the answer to: the owed
// ones, and `next` after them when given.
std::vector<std::vector<size_t>> WorkerCore::fitting_owed(const QueuedCommand* next,
                                                          const std::vector<QByteArray>* answer) const
{
    std::vector<LateCandidate> candidates;
    for (const OwedCommand& command : owed)
        candidates.push_back({command.text, command.answers_before});
    if (next)
        candidates.push_back({next->text, late_answers.size()});
    if (!answer)
        return fitting_commands(candidates, late_answers);
    std::vector<std::vector<QByteArray>> answers = late_answers;
    answers.push_back(*answer);
    return fitting_commands(candidates, answers);
}

// Tells each owed command whose late answer is known beyond doubt what that answer ended with.
// More answers only ever narrow what an answer can be, so what is told stays true.
void WorkerCore::note_paired(const std::vector<std::vector<size_t>>& fitting)
{
    for (size_t j = 0; j < fitting.size(); ++j) {
        if (fitting[j].size() != 1 || fitting[j].front() >= owed.size())
            continue;
        OwedCommand& command = owed[fitting[j].front()];
        if (command.final)
            continue;
        command.final = display_text(late_answers[j].back());
        command.future.note_late_final(*command.final);
    }
}

// Nothing is owed any more: the owed commands join those done with, each with what it was told.
// The worker's own questions concern no caller.
void WorkerCore::retire_owed()
{
    for (const OwedCommand& command : owed) {
        if (command.catch_up)
            continue;
        heard_late.push_back({command.text, command.final});
        if (heard_late.size() > LATE_ANSWERS_KEPT)
            heard_late.erase(heard_late.begin());
    }
    owed.clear();
    late_answers.clear();
}

// `cmd` got an answer that could not be told from an owed one's: it fails as unsure, and it and
// the owed commands are done with, so that one answer lost does not make each later command
// unsure in turn.
void WorkerCore::answered_unsure(const QueuedCommand& cmd, const std::vector<QByteArray>& lines)
{
    const std::vector<std::vector<size_t>> fitting = fitting_owed(&cmd, &lines);
    late_answers.push_back(lines);
    note_paired(fitting);
    retire_owed();
    heard_late.push_back({cmd.text, std::nullopt});
    if (heard_late.size() > LATE_ANSWERS_KEPT)
        heard_late.erase(heard_late.begin());
}

// Reads the answer to `cmd`, just written, within its time-out. False when the answer read may
// be an owed command's (see read_beside_owed). The connect command may meet an answer that a
// program before this one left owed: then an answer holding a line of another command is that
// command's, and an answer followed within LATE_ANSWER_QUIET by more input is taken for an
// earlier one, the answer read from what followed taking its place; both are recorded as
// discarded input and the reading goes on. When what followed ends without a final line, the
// connect command's first answer is the likelier one, and what followed is discarded after it.
// On a port failure `result` holds everything read and not yet recorded, in order.
bool WorkerCore::read_answer(const QueuedCommand& cmd, ReadResult& result)
{
    const auto stop = [this] { return closing.load(); };
    if (&cmd != connect_cmd.get()) {
        if (!owed.empty())
            return read_beside_owed(cmd, result);
        read_response(*port, result, cmd.timeout, stop);
        return true;
    }
    const double deadline = seconds_now() + cmd.timeout;
    read_response(*port, result, cmd.timeout, stop);
    while (result.final) {
        if (holds_another_commands_line(cmd.text, result.lines)) {
            const QByteArray rest = result.unframed;
            record_dropped_lines(result.lines);
            read_response(*port, result, deadline - seconds_now(), stop, rest);
            continue;
        }
        ReadResult next;
        if (!answer_follows(result, next, seconds_now() + LATE_ANSWER_QUIET, deadline))
            return true;
        if (!next.final) {
            // Kept as what followed the answer, and recorded after it.
            for (const QByteArray& line : next.lines)
                result.unframed += line + "\r\n";
            return true;
        }
        record_dropped_lines(result.lines);
        result = std::move(next);
    }
    return true;
}

// Reads the answer to `cmd` while owed answers may still come: a wait for them ran out. An
// answer is the command's own only where no owed command fits it (a tag tells, or an answer has
// come for each owed command already); one that only owed commands fit is set aside as theirs.
// One that both fit is set aside when another answer follows it by the command's deadline, since
// the board answers this command last; when nothing follows, or only lines that end no answer,
// the answer is not told apart and the function returns false with it in `result`. The cost of
// that wait falls only on commands sent after a wait that ran out.
bool WorkerCore::read_beside_owed(const QueuedCommand& cmd, ReadResult& result)
{
    const auto stop = [this] { return closing.load(); };
    const double deadline = seconds_now() + cmd.timeout;
    read_response(*port, result, cmd.timeout, stop);
    while (result.final) {
        const std::vector<size_t> fits = fitting_owed(&cmd, &result.lines).back();
        const size_t own = owed.size();
        if (fits.size() == 1 && fits.front() == own)
            return true;
        if (std::find(fits.begin(), fits.end(), own) == fits.end()) {
            const QByteArray rest = result.unframed;
            heard_late_answer(result.lines);
            record_dropped_lines(result.lines);
            read_response(*port, result, deadline - seconds_now(), stop, rest);
            continue;
        }
        ReadResult next;
        if (!answer_follows(result, next, deadline, deadline))
            return false;
        if (!next.final) {
            for (const QByteArray& line : next.lines)
                result.unframed += line + "\r\n";
            return false;
        }
        heard_late_answer(result.lines);
        record_dropped_lines(result.lines);
        result = std::move(next);
    }
    return true;
}

// After an answer in `result`: whether more arrives before `quiet_until`; if so, `next` is the
// answer read from it until `deadline` (and at least LATE_ANSWER_QUIET).
bool WorkerCore::answer_follows(ReadResult& result, ReadResult& next, double quiet_until, double deadline)
{
    QByteArray head = result.unframed;
    while (strip(head).isEmpty() && !closing && seconds_now() < quiet_until) {
        try {
            head += port->read(READ_CHUNK);
        } catch (const SerialError&) {
            result.unframed = head;
            throw;
        }
    }
    if (strip(head).isEmpty())
        return false;
    result.unframed.clear();
    try {
        read_response(*port, next, std::max(deadline - seconds_now(), LATE_ANSWER_QUIET),
                      [this] { return closing.load(); }, head);
    } catch (const SerialError&) {
        result.lines.insert(result.lines.end(), next.lines.begin(), next.lines.end());
        result.unframed = next.unframed;
        throw;
    }
    return true;
}

void WorkerCore::record_dropped_lines(const std::vector<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    record_drop(text.left(DRAIN_RECORD_MAX), std::max<qint64>(0, text.size() - DRAIN_RECORD_MAX));
}

}  // namespace ostravel::at
