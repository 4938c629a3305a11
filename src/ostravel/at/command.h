#pragma once
// The small values around a board's command channel that every user of it meets: the answer to
// one command, the run of unanswered commands a worker is in, how a command fails, and the
// one-shot future that carries a command's outcome from the worker's thread to its caller.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace ostravel::at {

// The answer to one AT command, in display form: the lines between the command and its final
// line (without the echo of the command) and the final line.
struct Response
{
    QStringList lines;
    QString final;

    bool ok() const { return final == u"OK"; }
    friend bool operator==(const Response& a, const Response& b)
    {
        return std::tie(a.lines, a.final) == std::tie(b.lines, b.final);
    }
    friend bool operator!=(const Response& a, const Response& b) { return !(a == b); }
};

// A worker's current run of commands that got no answer line at all, in seconds of the worker's
// clock. Immutable: a longer run is a new record.
struct Silence
{
    double since = 0;     // when the wait of the run's first unanswered command ended
    int unanswered = 1;   // how many commands of the run went unanswered
    double last = 0;      // when the wait of the latest one ended

    friend bool operator==(const Silence& a, const Silence& b)
    {
        return std::tie(a.since, a.unanswered, a.last) == std::tie(b.since, b.unanswered, b.last);
    }
};

// A command that gave up before its answer came, as a later command met it: its text and the
// final line of its answer, absent while that has not come or could not be told from another's.
struct OwedAnswer
{
    QString command;
    std::optional<QString> final;
};

// How a command failed. The first three kinds are the channel's own; an encoding error refuses a
// command text that cannot go on the wire; a failure is anything unexpected on the worker's thread.
struct CommandError
{
    enum class Kind { CommandTimeout, BoardDisconnected, CommandCancelled, EncodingError, Failure };

    Kind kind = Kind::Failure;
    QString message;
    // BoardDisconnected only: the command's bytes had been written before the port failed.
    bool reached_wire = false;
    // BoardDisconnected: the commands that gave up since the board last answered a command in
    // its own right, oldest first, each with what came of its answer before the port failed. A
    // board runs its commands in order, so such a command whose answer came as "OK" was taken,
    // and one with no final line (none came, or none could be told from another command's) may
    // have been.
    std::vector<OwedAnswer> owed_before;
    // Failure only: the board answered the command, but its answer could not be told from a late
    // answer to an earlier command, so whether the board took this command is not known.
    bool answer_unsure = false;

    bool is(Kind k) const { return kind == k; }

    // "No response to AT+CGMR in 3.0s."
    static CommandError timeout(const QString& text, double seconds);
    // A port failure while a command ran; an empty message becomes "The serial port failed.".
    static CommandError disconnected(const QString& message, bool reached_wire = false);
    // A command met a worker that had died of a port failure: "The board disconnected.".
    static CommandError board_gone();
    // "The connection was closed."
    static CommandError cancelled();
    static CommandError encoding(const QString& message);
    // A Failure with answer_unsure: an answer came while an earlier command's late answer might
    // still come, and nothing told the two apart by the command's time-out. The command was sent;
    // whether the board took it is not known. The message names no command, so no passphrase can
    // reach it.
    static CommandError unsure();
    static CommandError failure(const QString& message);
};

// The name of a failure kind, for a failure whose message is empty: "CommandTimeout",
// "BoardDisconnected", "CommandCancelled", "EncodingError", and "CommandError" for any other.
QString to_text(CommandError::Kind kind);

// "2.0", "0.5", "3.0", "100000.0": the shortest decimal form that reads back as `seconds`,
// always with a fraction; the exponent form ("1e-07") only below 1e-4 and from 1e16.
QString seconds_text(double seconds);

// The one-shot outcome of a command, shared by the worker (which completes it) and the caller
// (which polls it on later ticks). Copies share one state. Completion and every read are safe
// from any thread and never wait for the board; the first completion wins and later ones are
// dropped silently. No exception ever travels through it.
class CommandFuture
{
public:
    CommandFuture();

    // Completed, failed or cancelled.
    bool done() const;
    bool cancelled() const;
    // Done with an error (a cancelled future counts as failed).
    bool failed() const;
    // The value of a future that is done without error: a Response, or absent for a command
    // that expects no response. Absent while pending or failed.
    std::optional<Response> value() const;
    // The error of a failed future (CommandCancelled for one cancelled by its holder); absent
    // while pending or completed with a value.
    std::optional<CommandError> error() const;

    // Cancels a future that is neither running nor done. True when the future is cancelled
    // after the call (also when it was already), false when it runs or is done.
    bool cancel();
    // Marks the future as running so that it can no longer be cancelled; false when it was
    // cancelled (or completed) already.
    bool set_running();
    // Complete the future unless it is done already; true when this call completed it.
    bool resolve(std::optional<Response> value);
    bool fail(CommandError error);

    // A command that timed out may still be answered, and a board that answers has done what
    // it answered: the final line (display form) of the answer the worker read as this
    // command's after its time-out; absent until then, and for any other command.
    std::optional<QString> late_final() const;
    // The worker's side of it: notes `final` on a future that failed with a time-out. False,
    // with nothing noted, for any other future or when a late final line was noted already.
    bool note_late_final(const QString& final);

    // Whether both refer to the same command.
    bool same_as(const CommandFuture& other) const { return _state == other._state; }

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace ostravel::at
