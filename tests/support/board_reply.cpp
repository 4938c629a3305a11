/*
 * Builds a fake board's scripted answers as lists of actions. The text makers come down to raw(),
 * which puts all their bytes in a single Write, while the const methods copy the reply and add to
 * the copy, so one reply can serve as the base of several. Because late(), after_received() and
 * after_release() insert at the front, the one called last runs first.
 */
#include "support/board_reply.h"

namespace ostravel::test {

Reply Reply::lines(const QByteArrayList& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return raw(bytes);
}

Reply Reply::ok(const QByteArrayList& info)
{
    QByteArrayList all = info;
    all << "OK";
    return lines(all);
}

Reply Reply::error()
{
    return lines({"ERROR"});
}

Reply Reply::cme(const QByteArray& code)
{
    return lines({"+CME ERROR: " + code});
}

Reply Reply::raw(const QByteArray& bytes)
{
    Reply reply;
    reply.actions.push_back({BoardAction::Kind::Write, bytes, 0});
    return reply;
}

Reply Reply::pieces(const QByteArrayList& pieces)
{
    Reply reply;
    for (const QByteArray& piece : pieces)
        reply.actions.push_back({BoardAction::Kind::WriteAlone, piece, 0});
    return reply;
}

Reply Reply::burst(int total)
{
    QByteArray bytes;
    // Whole 55-byte lines are added until the size reaches the total: for 100, two make 110 and
    // the cut drops the last 10 bytes, CR LF included.
    for (int n = 0; bytes.size() < total; ++n)
        bytes += "+NOISE: " + QByteArray::number(n) + " the quick brown fox jumps over the lazy dog\r\n";
    bytes.truncate(total);
    return raw(bytes);
}

Reply Reply::silent()
{
    Reply reply;
    reply.echoed = false;
    return reply;
}

Reply Reply::hang_up()
{
    Reply reply;
    reply.echoed = false;
    reply.actions.push_back({BoardAction::Kind::HangUp, {}, 0});
    return reply;
}

Reply Reply::late(int ms) const
{
    Reply reply = *this;
    reply.actions.insert(reply.actions.begin(), {BoardAction::Kind::Pause, {}, ms});
    return reply;
}

Reply Reply::after_received(const QByteArray& command, int count) const
{
    Reply reply = *this;
    reply.actions.insert(reply.actions.begin(), {BoardAction::Kind::Await, command, count});
    return reply;
}

Reply Reply::after_release(const QByteArray& gate) const
{
    Reply reply = *this;
    reply.actions.insert(reply.actions.begin(), {BoardAction::Kind::AwaitRelease, gate, 0});
    return reply;
}

Reply Reply::then(const Reply& next) const
{
    Reply reply = *this;
    // Only the actions of the next reply are taken; this reply's echo setting stands, so a hang-up
    // added here does not silence the echo.
    reply.actions.insert(reply.actions.end(), next.actions.begin(), next.actions.end());
    return reply;
}

Reply Reply::then_hang_up(int read_ms) const
{
    Reply reply = *this;
    // A reply that ends in any other kind of action, or has none, is left as it is, and the read
    // time goes unused.
    if (!reply.actions.empty() && reply.actions.back().kind == BoardAction::Kind::Write) {
        reply.actions.back().kind = BoardAction::Kind::WriteAlone;
        reply.actions.back().ms = read_ms;
    }
    return reply.then(hang_up());
}

}  // namespace ostravel::test
