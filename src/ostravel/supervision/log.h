#pragma once
// The supervision log: every line the supervisor writes goes through one callback, one text per
// line. A tick's state lines (what the tick found) are buffered as a block; event lines (what
// changed) are written at once, after the state lines still pending, and make the tick's block
// be written whatever it holds. A block that repeats the previous tick's, in a tick without
// events, is left out unless UNCHANGED_TICK_HEARTBEAT seconds have passed since a block was last
// written; the first line written after left-out ticks carries a note that counts them.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ostravel {

inline constexpr double UNCHANGED_TICK_HEARTBEAT = 60.0;

// "+1 identical tick not logged", "+2 identical ticks not logged".
QString unwritten_note(int ticks);

class SupervisionLog
{
public:
    using Sink = std::function<void(const QString& line)>;
    using Clock = std::function<double()>;

    // A missing sink drops every line. `clock` is read once at the end of each tick that had a
    // state line.
    SupervisionLog(Sink sink, Clock clock);

    // Opens the block of a new tick.
    void begin_tick();
    // Buffers a state line of the tick in progress.
    void state(const QString& line);
    // Writes an event line now, after the pending state lines.
    void event(const QString& line);
    // Writes the state lines not yet written (and the note of left-out ticks, if any).
    void release();
    // Settles the tick's block: writes what is pending, or counts the tick as left out.
    void end_tick();

private:
    void write(const QString& line);

    Sink _sink;
    Clock _clock;
    QStringList _tick_state;
    int _released = 0;
    bool _tick_decided = false;
    std::optional<QStringList> _last_block;
    double _last_block_at = 0.0;
    int _unwritten_ticks = 0;
};

}  // namespace ostravel
