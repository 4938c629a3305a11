#pragma once
// Inside a BoardWorker: the state its thread and its callers share, and the thread's own work.
// Only at/worker.cpp and at/worker_core.cpp include this.

#include "ostravel/at/late_secret.h"
#include "ostravel/at/serial_io.h"
#include "ostravel/at/worker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace ostravel::at {

struct QueuedCommand
{
    QString text;
    double timeout = DEFAULT_TIMEOUT;
    bool expect_response = true;
    bool poll = false;
    CommandFuture future;
};

// First in, first out, unbounded, safe between threads. A null entry is the stop marker.
class CommandQueue
{
public:
    using Entry = std::shared_ptr<QueuedCommand>;
    void put(Entry entry);
    Entry take();                        // waits as long as it takes
    bool try_take(Entry& entry);         // false when empty

private:
    std::mutex _guard;
    std::condition_variable _ready;
    std::deque<Entry> _entries;
};

// A command that timed out and whose answer may still come; its future is told the final line of
// that answer once a late answer is known beyond doubt to be that command's.
struct OwedCommand
{
    QString text;
    CommandFuture future;
    size_t answers_before = 0;     // late answers heard before it was written: none is its own
    std::optional<QString> final;  // of its late answer, once told
    bool catch_up = false;         // the worker's own question, which no caller waits for
};

struct WorkerCore
{
    WorkerCore(BoardWorker::Log log_fn, BoardWorker::Clock clock_fn);

    // Set once.
    const BoardWorker::Log log;
    const BoardWorker::Clock clock;
    const std::shared_ptr<QueuedCommand> connect_cmd;
    std::unique_ptr<SerialIo> port;  // the worker's thread only

    CommandQueue queue;
    // Guards the decisions on pending, closing, dead and death_reason; never held while the
    // port is used, a future is settled or the log is called.
    std::mutex lock;
    std::atomic<bool> closing{false};
    std::atomic<bool> dead{false};
    std::atomic<int> death_reason{-1};  // a DeathReason once set, written before `dead`
    std::atomic<int> pending{0};

    mutable std::mutex silence_guard;
    std::optional<Silence> silence_run;

    Transcript transcript{TRANSCRIPT_MAX};
    bool echo_reset = false;  // the worker's thread only
    // The commands that timed out since every answer owed last came, whose answers may still
    // come, oldest first; the late answers heard since, each as its lines (final line last),
    // oldest first; and until when (monotonic seconds) the next command waits for them, each
    // time-out adding its own. The worker's thread only.
    std::deque<OwedCommand> owed;
    std::vector<std::vector<QByteArray>> late_answers;
    double owed_until = 0;
    // The owed commands done with since a caller's command was last answered in its own right,
    // oldest first, each with its late final line where one was told; the worker's thread only.
    std::vector<OwedAnswer> heard_late;
    // What a command that never reached the wire is told of those answers once the port failed:
    // the heard answers, then those still owed. Set once, before `dead`.
    std::vector<OwedAnswer> owed_at_death;
    LateSecret late_secret;   // the worker's thread only

    // The thread body: drain, connect, serve until stopped or the port fails, then finish.
    void run();
    // Called while holding `lock` or on the worker's thread.
    CommandError death_error() const;
    std::optional<Silence> current_silence() const;

private:
    void execute(QueuedCommand& cmd, bool counted);
    void answer(QueuedCommand& cmd, const struct ReadResult& result);
    void time_out(QueuedCommand& cmd, bool heard_anything);
    void record_drop(const QByteArray& kept, qint64 unrecorded);
    // Discards waiting input and records it; `kept_out` gets what the record holds of it.
    void drain(std::optional<double> deadline, QByteArray* kept_out = nullptr);
    // In worker_settle.cpp: keeping a late answer from settling the next command.
    void settle_late_answer();
    void catch_up(const QueuedCommand& next);
    std::optional<QString> catch_up_query(const QString& next) const;
    std::vector<OwedAnswer> owed_news() const;
    void heard_late_answer(std::vector<QByteArray> lines);
    void take_drained(const QByteArray& bytes);
    std::vector<std::vector<size_t>> fitting_owed(const QueuedCommand* next,
                                                  const std::vector<QByteArray>* answer) const;
    void note_paired(const std::vector<std::vector<size_t>>& fitting);
    void retire_owed();
    void answered_unsure(const QueuedCommand& cmd, const std::vector<QByteArray>& lines);
    bool read_answer(const QueuedCommand& cmd, struct ReadResult& result);
    bool read_beside_owed(const QueuedCommand& cmd, struct ReadResult& result);
    bool answer_follows(struct ReadResult& result, struct ReadResult& next, double quiet_until, double deadline);
    void record_dropped_lines(const std::vector<QByteArray>& lines);
    void restore_echo();
    void record(const QString& direction, const QString& text, bool poll);
    void record_unframed(const QByteArray& bytes);
    void record_lost(const struct ReadResult& result);
    void cancel(QueuedCommand& cmd, std::optional<CommandError> error);
    void cancel_queued();
    void release(bool counted);
    void finish(DeathReason reason);
    void set_silence(std::optional<Silence> run);
};

}  // namespace ostravel::at
