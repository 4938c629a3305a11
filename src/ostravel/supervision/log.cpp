/*
 * Collects a tick's state lines and decides at its end whether they reach the sink. A tick runs
 * begin_tick, then state and event in any mix, then end_tick. _released counts the buffered lines
 * already written, so release sends only the rest, however often it is called.
 */
#include "ostravel/supervision/log.h"

namespace ostravel {

QString unwritten_note(int ticks)
{
    return QStringLiteral("+") + QString::number(ticks) + QStringLiteral(" identical tick")
        + (ticks == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" not logged");
}

SupervisionLog::SupervisionLog(Sink sink, Clock clock) : _sink(std::move(sink)), _clock(std::move(clock)) {}

void SupervisionLog::begin_tick()
{
    _tick_state.clear();
    _released = 0;
    _tick_decided = false;
}

void SupervisionLog::state(const QString& line)
{
    _tick_state.append(line);
}

void SupervisionLog::event(const QString& line)
{
    release();
    write(line);
    _tick_decided = true;
}

void SupervisionLog::release()
{
    QStringList pending = _tick_state.mid(_released);
    if (_unwritten_ticks != 0) {
        const QString note = unwritten_note(_unwritten_ticks);
        // The note goes on the written copy only: the block compared next tick stays as found.
        if (!pending.isEmpty())
            pending.first() += QStringLiteral("  (") + note + u')';
        else
            write(u'(' + note + u')');
        _unwritten_ticks = 0;
    }
    for (const QString& line : pending)
        write(line);
    _released = _tick_state.size();
}

void SupervisionLog::end_tick()
{
    const QStringList block = _tick_state;
    if (block.isEmpty()) {
        // The tick failed before its first line: nothing to compare or write.
        _released = 0;
        return;
    }
    const double now = _clock();
    // The first tick is always written, as _last_block is still empty. With identical ticks every
    // 10 seconds, a block written at 0 is left out from 10 to 50 and written again at 60, noted as
    // +5.
    const bool unchanged = !_tick_decided && _last_block == block && now - _last_block_at < UNCHANGED_TICK_HEARTBEAT;
    if (unchanged) {
        ++_unwritten_ticks;
    } else {
        release();
        _last_block_at = now;
    }
    // Holds the whole block, including lines an event already released.
    _last_block = block;
    _tick_state.clear();
    _released = 0;
}

void SupervisionLog::write(const QString& line)
{
    if (_sink)
        _sink(line);
}

}  // namespace ostravel
