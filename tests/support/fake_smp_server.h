#pragma once
// A board's SMP server as a bootloader's serial recovery runs it, without any I/O: bytes from
// the client go in, the frames of its answers come out. It keeps lines of at most 128 bytes
// and a receive buffer of its own size, drops a packet with a bad CRC, bad base64, an
// over-long line or too many bytes without answering, answers the parameters query with
// "not supported" unless told otherwise, writes only the flash-aligned part of a chunk that is
// not the last, answers a chunk at a wrong offset with the offset it expects, starts over at
// offset 0, echoes sequence numbers and answers with indefinite-length maps.
//
// A fault plan makes it misbehave from a given write on. A host feeds it (FakeSmpPort on a
// pseudo-terminal, FakeSmpLine in memory) and carries out what its output asks: delays,
// hanging up, no longer reading.

#include "ostravel/dfu/smp_message.h"
#include "ostravel/dfu/smp_serial.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace ostravel::test {

// How the board meets the parameters query.
enum class SmpParameters { NotSupported, Advertised, Silent };

struct SmpBoardSettings {
    int receive_buffer = 1024;
    int max_line = 128;
    int write_alignment = 4;
    SmpParameters parameters = SmpParameters::NotSupported;
    bool indefinite_maps = true;
    int erase_delay_ms = 0;  // the answer to a write at offset 0 waits this long
};

enum class SmpFault {
    None,
    Slow,           // answers wait `delay_ms`
    ErrorV1,        // {"rc": rc, "rsn": reason}
    ErrorV2,        // a version 2 answer {"err": {"group": group, "rc": rc}}
    NoOffset,       // {"rc": rc} (or {} without rc) and no offset
    WrongSequence,  // answers under another sequence number
    BadCrc,         // answers whose CRC is wrong
    MatchFalse,     // the write that completes the image says the hash does not match
    RepeatOffset,   // keeps answering the offset it had reached, taking nothing more
    LagOneChunk,    // keeps each chunk but answers the offset before it, once
    Silent,         // answers nothing more
    Babbles,        // answers nothing more and writes console text without end
    StopReading,    // answers, then takes no more bytes from the line
    HangUp,         // hangs up instead of answering
    Held,           // holds back the answer to that one write until the host lets it go, taking
                    // no bytes meanwhile, as a board busy writing flash for as long as a test says
    HeldQuery,      // the same for parameters query number `from_write` (counted from 0)
};
struct SmpFaultPlan {
    SmpFault fault = SmpFault::None;
    int from_write = 0;  // the first upload request (counted from 0) it applies to
    int delay_ms = 0;
    std::optional<qint64> rc;
    QString reason;
    qint64 group = 1;
};

class FakeSmpServer
{
public:
    struct Reply {
        QByteArray bytes;
        int delay_ms = 0;
        bool held = false;  // the host sends it, and what follows, only when told to
    };
    struct Output {
        std::vector<Reply> replies;
        bool stop_reading = false;
        bool hang_up = false;
        bool babble = false;  // from now on, console lines without end (console_line)
    };

    explicit FakeSmpServer(SmpBoardSettings settings = {}, SmpFaultPlan fault = {});

    // Takes bytes written by the client and gives what the board does about them.
    Output receive(const QByteArray& bytes);
    // The `n`th line of console text a babbling board writes: no SMP frame.
    static QByteArray console_line(int n);

    // The bytes the board holds of an image, in order.
    QByteArray image(int number) const;
    // The board holds all `len` bytes of the image and they hash to the SHA-256 sent.
    bool image_verified(int number) const;
    int requests() const { return _requests; }
    int writes() const { return _writes; }
    int dropped() const { return _dropped; }
    // The image bytes written to image `number` since its upload last began at offset 0, counted
    // as often as they were sent, whether kept or not.
    qint64 bytes_sent(int number) const;
    // The decoded packet size of every upload request, in order.
    const std::vector<int>& write_packets() const { return _write_packets; }
    const SmpBoardSettings& settings() const { return _settings; }

private:
    struct Image {
        QByteArray data;
        qint64 len = 0;
        QByteArray sha;
        qint64 sent = 0;
    };

    void take_packet(const QByteArray& message, Output& out);
    void take_write(const dfu::SmpMessage& request, Output& out);
    QCborMap write_answer(const QCborMap& body, bool lagging);
    QByteArray frames(const dfu::SmpHeader& request, const QCborMap& body, int version,
                      bool bad_crc = false, bool wrong_sequence = false) const;

    SmpBoardSettings _settings;
    SmpFaultPlan _fault;
    dfu::FrameDecoder _decoder;
    std::map<int, Image> _images;
    int _current = 0;  // the image being written
    int _requests = 0;
    int _writes = 0;
    int _queries = 0;
    int _dropped = 0;
    std::vector<int> _write_packets;
    std::optional<qint64> _stuck_at;  // RepeatOffset
};

}  // namespace ostravel::test
