/*
 * Carries one serial connection from its first byte to its last on a single worker thread. Entries
 * put on the queue by other threads are taken one at a time by run(), and execute() waits out late
 * answers, writes the command, reads and settles its future. A command that times out stays in the
 * owed list, which changes how the next one is sent and how its answer is judged. Port failures
 * travel up as SerialError to run(), while other failures end with the command they struck.
 * Whichever way serving stops, finish() marks the worker dead, fails what is still queued and
 * closes the port.
 */
#include "ostravel/at/worker_core.h"

#include "ostravel/at/framing.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace ostravel::at {

namespace {

// Steady time does not move when the system time is changed. The settling code compares owed_until
// with the same steady clock, so that deadline must come from here and not from the replaceable
// `clock`.
double monotonic_now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A command goes on the wire as printable ASCII and one CR. Anything else is refused: a CR or LF
// inside it would put two commands on the wire and pair the answers wrongly.
std::optional<QString> unsendable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c < 0x7F)
            continue;
        // A tab as the third character reads "U+0009 at position 3": the index counts from 0, the
        // message from 1.
        const QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        const QString where = " at position " + QString::number(i + 1);
        if (c < 0x80)
            return "The command holds a control character (" + code + where + ") and was not sent.";
        return "The command holds a character outside ASCII (" + code + where + ") and was not sent.";
    }
    return std::nullopt;
}

// The match is exact, so a different case or an added space does not count as echo-resetting.
bool resets_echo(const QString& text)
{
    for (const char* command : ECHO_RESETTING)
        if (text == QLatin1String(command))
            return true;
    return false;
}

}  // namespace

void CommandQueue::put(Entry entry)
{
    {
        std::lock_guard lock(_guard);
        _entries.push_back(std::move(entry));
    }
    _ready.notify_one();
}

CommandQueue::Entry CommandQueue::take()
{
    std::unique_lock lock(_guard);
    // The predicate covers both a spurious wake-up and an entry put before the wait began.
    _ready.wait(lock, [this] { return !_entries.empty(); });
    Entry entry = std::move(_entries.front());
    _entries.pop_front();
    return entry;
}

bool CommandQueue::try_take(Entry& entry)
{
    std::lock_guard lock(_guard);
    if (_entries.empty())
        return false;
    entry = std::move(_entries.front());
    _entries.pop_front();
    return true;
}

WorkerCore::WorkerCore(BoardWorker::Log log_fn, BoardWorker::Clock clock_fn)
    : log(std::move(log_fn)),
      clock(clock_fn ? std::move(clock_fn) : BoardWorker::Clock(monotonic_now)),
      connect_cmd(std::make_shared<QueuedCommand>(QueuedCommand{"ATE0", DEFAULT_TIMEOUT, true, false, {}}))
{
}

// Until finish() sets the reason it is -1, so commands dropped by an orderly close get
// "cancelled". After a port failure they also learn which earlier answers were outstanding.
CommandError WorkerCore::death_error() const
{
    if (death_reason.load() != int(DeathReason::Disconnected))
        return CommandError::cancelled();
    CommandError gone = CommandError::board_gone();
    gone.owed_before = owed_at_death;
    return gone;
}

std::vector<OwedAnswer> WorkerCore::owed_news() const
{
    std::vector<OwedAnswer> news = heard_late;
    for (const OwedCommand& command : owed)
        if (!command.catch_up)
            news.push_back({command.text, command.final});
    return news;
}

std::optional<Silence> WorkerCore::current_silence() const
{
    std::lock_guard guard(silence_guard);
    return silence_run;
}

void WorkerCore::set_silence(std::optional<Silence> run)
{
    std::lock_guard guard(silence_guard);
    silence_run = run;
}

void WorkerCore::run()
{
    DeathReason reason = DeathReason::Closed;
    try {
        // Input left from before this connection would otherwise be read as the answer to ATE0.
        drain(std::nullopt);
        if (!closing)
            execute(*connect_cmd, false);
        while (true) {
            // Setting `closing` does not wake this wait; a stopping caller must also put an entry,
            // normally the null one.
            CommandQueue::Entry entry = queue.take();
            if (!entry)
                break;
            if (closing) {
                cancel(*entry, std::nullopt);
                break;
            }
            execute(*entry, true);
        }
        // Queued callers are failed first so that they do not wait for the echo exchange with the
        // board.
        cancel_queued();
        restore_echo();
    } catch (const SerialError&) {
        reason = DeathReason::Disconnected;
    } catch (...) {
        // Nothing else is expected here; the worker ends as closed and no caller sees it.
    }
    finish(reason);
}

void WorkerCore::execute(QueuedCommand& cmd, bool counted)
{
    // Whatever happens below, a counted command stops being pending once its future is settled.
    struct Release
    {
        WorkerCore& core;
        bool counted;
        // Being a destructor, this runs on each early return and also when a SerialError is
        // rethrown.
        ~Release() { core.release(counted); }
    } release_when_done{*this, counted};

    if (!cmd.future.set_running())
        return;
    bool written = false;
    ReadResult result;
    try {
        if (!owed.empty()) {
            settle_late_answer();
            // The wait can run out with answers still owed. A command that expects no response
            // skips the extra question, as no answer will be matched to it.
            if (!owed.empty() && !closing && cmd.expect_response)
                catch_up(cmd);
            // A close ended the wait: the command is not sent to a board still busy.
            if (closing) {
                cmd.future.fail(CommandError::cancelled());
                return;
            }
        }
        // Whatever came since the wait ended may hold an owed answer: it counts as heard.
        QByteArray drained;
        drain(std::nullopt, owed.empty() ? nullptr : &drained);
        take_drained(drained);
        if (const std::optional<QString> refusal = unsendable(cmd.text)) {
            cmd.future.fail(CommandError::encoding(*refusal));
            return;
        }
        record("tx", cmd.text, cmd.poll);
        // toLatin1() loses nothing here, since unsendable() has let through printable ASCII only.
        port->write(cmd.text.toLatin1() + '\r');
        written = true;
        // Set as soon as the command is written, because the board may act on it even if no answer
        // is read.
        if (resets_echo(cmd.text))
            echo_reset = true;
        if (!cmd.expect_response) {
            cmd.future.resolve(std::nullopt);
            return;
        }
        const bool own = read_answer(cmd, result);
        if (result.final && own) {
            // A board answers in order: whatever was owed came before this answer or never will.
            owed.clear();
            late_answers.clear();
            heard_late.clear();
        } else if (result.final) {
            answered_unsure(cmd, result.lines);
        }
        // Traffic is recorded before the future is settled, so a caller that wakes finds its
        // answer already in the transcript.
        for (const QByteArray& line : result.lines)
            record("rx", received_text(line), cmd.poll);
        record_unframed(result.unframed);
        late_secret.command_ended(cmd.text, result.final.has_value());
        if (!result.final) {
            time_out(cmd, !result.lines.empty());
        } else if (own) {
            answer(cmd, result);
        } else {
            set_silence(std::nullopt);
            cmd.future.fail(CommandError::unsure());
        }
    } catch (const SerialError& e) {
        record_lost(result);
        CommandError error = CommandError::disconnected(QString::fromLocal8Bit(e.what()), written);
        error.owed_before = owed_news();
        cmd.future.fail(std::move(error));
        // Rethrown so that run() ends as disconnected; the handlers below keep the worker serving.
        throw;
    } catch (const std::exception& e) {
        cmd.future.fail(CommandError::failure(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        cmd.future.fail(CommandError::failure(QStringLiteral("Unexpected failure.")));
    }
}

void WorkerCore::answer(QueuedCommand& cmd, const ReadResult& result)
{
    if (!resets_echo(cmd.text) || *result.final != "OK")
        echo_reset = false;
    Response response;
    // Writing i + 1 on the left avoids the wrap-around of size() - 1 on an empty list. The last
    // line is left out because it is the final one: "AT+X", "1", "OK" gives "AT+X" and "1", and
    // the echo check then leaves "1".
    for (size_t i = 0; i + 1 < result.lines.size(); ++i)
        response.lines << display_text(result.lines[i]);
    response.final = display_text(*result.final);
    if (!response.lines.isEmpty() && response.lines.first() == cmd.text)
        response.lines.removeFirst();
    set_silence(std::nullopt);
    cmd.future.resolve(std::move(response));
}

void WorkerCore::time_out(QueuedCommand& cmd, bool heard_anything)
{
    // Closing cuts the read short, so this is no real time-out: nothing becomes owed and no
    // silence is counted.
    if (closing) {
        cmd.future.fail(CommandError::cancelled());
        return;
    }
    // Each command owed is waited for as long again as its own time-out, after those before it.
    const double given_up_at = monotonic_now();
    // Must run before the push below, since an empty list means the old owed_until is stale.
    // Giving up at 100 s with a 5 s time-out sets 105; if the next such command gives up at 110,
    // it becomes 115.
    owed_until = (owed.empty() ? given_up_at : std::max(owed_until, given_up_at)) + cmd.timeout;
    owed.push_back({cmd.text, cmd.future, late_answers.size(), std::nullopt});
    if (heard_anything) {
        set_silence(std::nullopt);
    } else {
        const double now = clock();
        std::optional<Silence> run = current_silence();
        // Time-outs further apart than the gap start a new run. Within it, silence at 10 s and 12
        // s gives since 10, unanswered 2, last 12.
        if (run && now - run->last > SILENCE_RUN_GAP)
            run.reset();
        set_silence(run ? Silence{run->since, run->unanswered + 1, now} : Silence{now, 1, now});
    }
    cmd.future.fail(CommandError::timeout(cmd.text, cmd.timeout));
}

void WorkerCore::drain(std::optional<double> deadline, QByteArray* kept_out)
{
    QByteArray kept;
    qint64 unrecorded = 0;
    // With a deadline, `closing` is ignored: restore_echo() drains while it is already set.
    const auto go_on = [&] { return deadline ? monotonic_now() < *deadline : !closing.load(); };
    const auto record_kept = [&] { record_drop(kept, unrecorded); };
    try {
        qint64 waiting = 0;
        while (go_on() && (waiting = port->bytes_waiting()) > 0) {
            const QByteArray chunk = port->read(waiting);
            // With room for 10 bytes, a chunk of 25 adds 10 to the record and 15 to the unrecorded
            // count. Reading goes on past the limit, so the input is still cleared.
            const qint64 room = DRAIN_RECORD_MAX - kept.size();
            kept += chunk.left(room);
            unrecorded += std::max<qint64>(0, chunk.size() - room);
        }
    } catch (const SerialError&) {
        record_kept();
        throw;
    }
    record_kept();
    if (kept_out)
        *kept_out = kept;
}

void WorkerCore::restore_echo()
{
    const std::optional<Response> connected = connect_cmd->future.value();
    const std::optional<Silence> run = current_silence();
    // Echo is turned back on only if ATE0 was answered with success, no reset is noted and the
    // board has not been silent too often; otherwise closing would wait for nothing.
    if (!connected || !connected->ok() || echo_reset || (run && run->unanswered >= ECHO_RESTORE_SILENCE))
        return;
    ReadResult result;
    try {
        drain(monotonic_now() + ECHO_RESTORE_TIMEOUT);
        record("tx", "ATE1", false);
        port->write("ATE1\r");
        // No stop function is passed, because `closing` would end this read at once; the time-out
        // alone bounds it.
        read_response(*port, result, ECHO_RESTORE_TIMEOUT);
    } catch (const SerialError&) {
        record_lost(result);
        // Swallowed on purpose: a port lost at this point still counts as an orderly close.
        return;
    }
    for (const QByteArray& line : result.lines)
        record("rx", received_text(line), false);
    record_unframed(result.unframed);
}

void WorkerCore::record(const QString& direction, const QString& line, bool poll)
{
    // Received and dropped text passes through late_secret before it is stored, and the log gets
    // that same result.
    const QString text = direction == QLatin1String("tx") ? line : late_secret.received(line);
    transcript.append(direction, text, poll);
    if (!log)
        return;
    try {
        log(direction, text);
    } catch (...) {
        // The record is kept; a failing log must not disturb the board's traffic.
    }
}

void WorkerCore::record_drop(const QByteArray& kept, qint64 unrecorded)
{
    if (!kept.isEmpty())
        record("drop", drop_text(kept, unrecorded), false);
}

void WorkerCore::record_unframed(const QByteArray& bytes)
{
    if (!strip(bytes).isEmpty())
        record("drop", drop_text(bytes.left(DRAIN_RECORD_MAX), std::max<qint64>(0, bytes.size() - DRAIN_RECORD_MAX)),
               false);
}

void WorkerCore::record_lost(const ReadResult& result)
{
    // What arrived before a port failure belongs to no answer; keep it in the traffic anyway.
    for (const QByteArray& line : result.lines)
        record("drop", drop_text(line.left(LINE_RECORD_MAX), std::max<qint64>(0, line.size() - LINE_RECORD_MAX)), false);
    record_unframed(result.unframed);
}

// For counted entries that never reached execute(), whose Release would otherwise lower `pending`.
// The connect command is not counted and must not come through here.
void WorkerCore::cancel(QueuedCommand& cmd, std::optional<CommandError> error)
{
    cmd.future.fail(error ? *error : CommandError::cancelled());
    release(true);
}

void WorkerCore::cancel_queued()
{
    CommandQueue::Entry entry;
    while (queue.try_take(entry))
        if (entry)
            cancel(*entry, death_error());
}

void WorkerCore::release(bool counted)
{
    if (!counted)
        return;
    std::lock_guard guard(lock);
    --pending;
}

void WorkerCore::finish(DeathReason reason)
{
    {
        // The lock ends with this block because cancel_queued() takes it again through release(),
        // and a std::mutex locked twice by one thread would deadlock. `dead` is set last, so
        // whoever sees it finds the reason and the owed answers in place.
        std::lock_guard guard(lock);
        if (reason == DeathReason::Disconnected)
            owed_at_death = owed_news();
        death_reason = int(reason);
        dead = true;
    }
    cancel_queued();
    // Covers a connect command that never ran because closing came first, so that nobody waits on
    // it for ever.
    connect_cmd->future.fail(death_error());
    if (port) {
        port->close();
        port.reset();
    }
}

}  // namespace ostravel::at
