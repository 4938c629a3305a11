#pragma once
// BoardWorker: the command channel of one board. It owns the board's serial port and one thread
// of its own that runs queued AT commands one at a time; callers on the GUI thread submit a
// command, get its future at once and look at it again on a later tick. Nothing here waits for
// the board except opening a port and close() with a positive join time-out.
//
// Lifecycle: "connecting" while the thread drains stale input and sends "ATE0"; "connected" once
// that got any final line, "unresponsive" when it did not; "dead" once the thread has ended
// (after close(), or when the port failed). A dead worker never comes back.

#include "ostravel/at/command.h"
#include "ostravel/at/protocol.h"
#include "ostravel/at/transcript.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace ostravel::at {

class SerialIo;
struct WorkerCore;

inline constexpr double PORT_READ_TIMEOUT = 0.05;
inline constexpr double PORT_WRITE_TIMEOUT = 2.0;
inline constexpr double DEFAULT_TIMEOUT = RESPONSE_TIMEOUT;
// A command left unanswered more than this long after the previous one starts a new run.
inline constexpr double SILENCE_RUN_GAP = 30.0;
inline constexpr size_t TRANSCRIPT_MAX = 500;
// How much discarded input one drop record keeps; the rest is only counted.
inline constexpr qint64 DRAIN_RECORD_MAX = 4096;
// Time for draining and for the answer to "ATE1" when a worker closes cleanly.
inline constexpr double ECHO_RESTORE_TIMEOUT = 0.5;
// Commands after which the board's echo is back at its default (on) by itself.
inline constexpr std::array<const char*, 3> ECHO_RESETTING{"AT+REBOOT", "AT+CONFDEF", "AT+DFU"};
// From this many unanswered commands on, closing sends no "ATE1".
inline constexpr int ECHO_RESTORE_SILENCE = 2;
// A command that timed out may still be answered. The next command is not written until an
// answer has come for each command owed (waiting at most as long again as each one's own
// time-out, one after the other, and never past a close) and the line has then been quiet this
// long (but no longer than LATE_ANSWER_SETTLE_MAX after the last of those answers); what came is
// kept as discarded input. A late answer is paired with an owed command, and that command's
// future told its final line, only where no other owed command can be the one it answers (the
// board answers in order; tags and shapes, see answer_tags.h, tell more). When the wait ran out,
// the board is first asked one of CATCH_UP_QUERIES (recorded as a poll) whose answer no owed
// command can give: once that answer is in, everything owed has come or never will, and the next
// command goes to a board that has caught up. Where that question goes unanswered too (or cannot
// be asked: the connection's ATE0 went unanswered, or an earlier such question is still owed and
// the board has said nothing since), the next command takes an answer as its own only where it
// cannot be an owed one's: a tag or its shape tells, or another answer follows it by the
// command's time-out (the board answers that command last); else the command fails as unsure
// (CommandError::unsure) and nothing is owed any more. A new connection, where a program before
// this one may have left an answer owed, takes its answer for an earlier command's when more
// follows it within the quiet time, or when it holds a line tagged for another command. A
// command that a port failure ends, on the wire or kept off it, is told what came of the answers
// owed since the board last answered a caller's command in its own right
// (CommandError::owed_before; the newest LATE_ANSWERS_KEPT done with, and every one still owed;
// the worker's own questions are never named), so that its caller can tell whether an earlier
// send was taken.
// The command that gave up is told its own late final line (CommandFuture::late_final).
inline constexpr double LATE_ANSWER_QUIET = 0.25;
inline constexpr double LATE_ANSWER_SETTLE_MAX = 0.75;
inline constexpr size_t LATE_ANSWERS_KEPT = 16;
// Reading queries that every board answers with a line tagged with their own name and no secret;
// the first whose name neither an owed command nor the command that waits has is asked, with the
// time-out of the command that waits but at most CATCH_UP_TIMEOUT.
inline constexpr std::array<const char*, 3> CATCH_UP_QUERIES{"AT+BTDEVNAME?", "AT+PBSRCSTATE=?", "AT+AUDDEVSET?"};
inline constexpr double CATCH_UP_TIMEOUT = DEFAULT_TIMEOUT;

enum class WorkerState { Connecting, Connected, Unresponsive, Dead };
enum class DeathReason { Closed, Disconnected };

QString to_text(WorkerState state);   // "connecting", "connected", "unresponsive", "dead"
QString to_text(DeathReason reason);  // "closed", "disconnected"

class BoardWorker
{
public:
    // Called on the worker's thread with ("tx" | "rx" | "drop", text) for every transcript record.
    using Log = std::function<void(const QString& direction, const QString& text)>;
    // Seconds on a monotonic clock; stamps silence runs.
    using Clock = std::function<double()>;
    // Makes the open port; runs on the worker's thread, which then owns the port.
    using PortOpener = std::function<std::unique_ptr<SerialIo>()>;

    // Opens `device` at BAUD 8N1 with the port time-outs above and starts a worker on it.
    // Throws PortOpenError with the operating system's words when the port does not open; no
    // worker and no thread are left behind.
    static std::shared_ptr<BoardWorker> open(const QString& device, Log log = {});
    // The same on a port of the caller's making (tests, other transports); whatever `opener`
    // throws reaches the caller. `clock` defaults to the monotonic clock.
    static std::shared_ptr<BoardWorker> start(PortOpener opener, Log log = {}, Clock clock = {});
    // How open() makes its port: `device` at BAUD 8N1 with the port time-outs above.
    static PortOpener port_opener(const QString& device);

    // Asks the thread to stop and never waits: a thread still ending is left to finish alone.
    ~BoardWorker();
    BoardWorker(const BoardWorker&) = delete;
    BoardWorker& operator=(const BoardWorker&) = delete;

    // Queues `text` (without line end) and returns its future; never fails. A closing or dead
    // worker returns a future already failed with its death error. With `expect_response`
    // false the future holds an absent value once the text is written. `poll` marks the
    // command's transcript records.
    CommandFuture submit(const QString& text, double timeout = DEFAULT_TIMEOUT, bool expect_response = true,
                         bool poll = false);
    // Submits as a poll only while "connected" with nothing queued or running; else absent.
    std::optional<CommandFuture> submit_if_idle(const QString& text, double timeout = DEFAULT_TIMEOUT,
                                                bool expect_response = true);
    // Marks the worker closing and queues a stop, then waits up to `join_timeout` seconds (0:
    // not at all; never on the worker's own thread) for the thread to end. True once it has.
    // Safe to repeat.
    bool close(double join_timeout = 5.0);

    WorkerState state() const;
    // Absent while the thread runs (also while closing).
    std::optional<DeathReason> death_reason() const;
    // The current run of unanswered commands, or absent.
    std::optional<Silence> silence() const;
    // A copy of the newest TRANSCRIPT_MAX records, oldest first.
    std::vector<TranscriptRecord> transcript() const;
    // A copy of the kept records numbered `seq` or later, oldest first: what a reader that has
    // taken everything before `seq` still lacks, without copying the rest.
    std::vector<TranscriptRecord> transcript_since(qint64 seq) const;
    // Commands submitted and not yet finished or cancelled (the connect command never counts).
    int pending() const;
    // The future of the connect command "ATE0".
    CommandFuture ready() const;

private:
    BoardWorker(Log log, Clock clock);

    std::shared_ptr<WorkerCore> _core;
    std::unique_ptr<QThread> _thread;
};

}  // namespace ostravel::at
