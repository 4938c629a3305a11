#pragma once
// The serial framing of SMP messages. A message travels as a packet: a big-endian length
// (message plus CRC), the message, and a CRC-16/XMODEM of the message. The packet is base64
// encoded and cut into frame lines of at most 127 bytes with their newline: the first line
// starts 0x06 0x09, every further line 0x04 0x14.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace ostravel::dfu {

inline constexpr int FRAME_LINE_LIMIT = 127;  // bytes, marker and newline included
inline constexpr int FRAME_BASE64_LIMIT = FRAME_LINE_LIMIT - 3;
inline constexpr char PACKET_START[] = "\x06\x09";
inline constexpr char FRAME_CONTINUATION[] = "\x04\x14";
// The length field and the CRC around every message.
inline constexpr int PACKET_OVERHEAD = 4;

std::uint16_t crc16_xmodem(const QByteArray& bytes);

// The frame lines of one message, ready to write.
QByteArray encode_frames(const QByteArray& message);

// Bytes written on the wire for a message of `message_size` bytes.
int framed_size(int message_size);

// Reassembles messages from the bytes read off a serial line, however they were split.
// Lines that start with neither marker are console noise and are skipped; a packet that
// fails its checks is reported and dropped, and decoding goes on with the next frame.
class FrameDecoder {
public:
    struct Limits {
        int max_line = 0;    // longest accepted line with its newline; 0 for no limit
        int max_packet = 0;  // longest decoded packet, length field and CRC included
    };
    enum class Fault { None, BadBase64, BadLength, BadCrc, LineTooLong, PacketTooLarge };
    struct Item {
        Fault fault = Fault::None;
        QByteArray message;  // the SMP message when `fault` is None
    };

    FrameDecoder();
    explicit FrameDecoder(Limits limits);

    // Takes the next bytes from the line and gives every packet they completed, in order.
    std::vector<Item> feed(const QByteArray& bytes);

    // Forgets a partly read line and packet.
    void reset();

private:
    void take_line(std::vector<Item>& out);
    void take_frame(const QByteArray& base64, std::vector<Item>& out);
    void drop_packet(Fault fault, std::vector<Item>& out);

    Limits _limits;
    QByteArray _line;
    bool _line_too_long = false;
    QByteArray _packet;
    bool _in_packet = false;
};

}  // namespace ostravel::dfu
