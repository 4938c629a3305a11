#pragma once
// What a fake board does in answer to one command: a short program of writes, pauses and a
// possible hang-up, run on the board's own thread while it goes on recording what it receives.

#include <QByteArray>
#include <QByteArrayList>
#include <QMetaType>

#include <vector>

namespace ostravel::test {

struct BoardAction
{
    enum class Kind {
        Write,       // write the bytes in one write
        WriteAlone,  // write the bytes, then wait until the program has read them (`ms`, or
                     // 50 ms when 0, at the most)
        Pause,       // do nothing for `ms` milliseconds; later commands wait their turn
        HangUp,      // close the board's side: the program's port fails, as when unplugged
        Await,       // do nothing until the board has received the command `bytes` `ms` times in
                     // all; later commands wait their turn
        AwaitRelease,  // do nothing until the test has released the gate `bytes`; later commands
                       // wait their turn
    };
    Kind kind = Kind::Write;
    QByteArray bytes;
    int ms = 0;
};

class Reply
{
public:
    // Each line followed by CR LF, in one write.
    static Reply lines(const QByteArrayList& lines);
    // Information lines, then "OK".
    static Reply ok(const QByteArrayList& info = {});
    static Reply error();
    // "+CME ERROR: " followed by `code` as given ("22", "-5", "" or anything else).
    static Reply cme(const QByteArray& code);
    // Exactly these bytes, in one write.
    static Reply raw(const QByteArray& bytes);
    // Each piece in a write of its own, each read by the program before the next is written:
    // for line ends split between CR and LF, or a character split between reads.
    static Reply pieces(const QByteArrayList& pieces);
    // `total` bytes of unsolicited lines ("+NOISE: ..." each), in one write.
    static Reply burst(int total);
    // No answer and no echo at all.
    static Reply silent();
    // Hangs up at once, without an echo.
    static Reply hang_up();

    // This reply after a pause of `ms` milliseconds.
    Reply late(int ms) const;
    // This reply once the board has received `command` `count` times in all (counting those
    // before): a board still busy until the program after the one that asked opens it.
    Reply after_received(const QByteArray& command, int count) const;
    // This reply once the test has let it go with FakeBoard::release(gate): an answer held back
    // until what the test does meanwhile is under way, whatever the machine's load.
    Reply after_release(const QByteArray& gate) const;
    // This reply, then `next`.
    Reply then(const Reply& next) const;
    // This reply, read by the program, then a hang-up (bytes still in flight when a terminal
    // hangs up are lost). The board waits up to `read_ms` for the program to read it.
    Reply then_hang_up(int read_ms = 50) const;

    // Whether the board echoes the command first while its echo is on.
    bool echoed = true;
    std::vector<BoardAction> actions;
};

}  // namespace ostravel::test

Q_DECLARE_METATYPE(ostravel::test::Reply)
