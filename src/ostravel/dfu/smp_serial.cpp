/*
 * Turns an SMP message into text lines for a serial port and gathers such lines back into
 * messages. Sending adds a length and a CRC, encodes the whole packet in base64 and cuts the text
 * into marked lines. FrameDecoder goes the other way: feed collects a line, take_line sorts it by
 * its marker, and take_frame adds its decoded bytes until the announced length is reached. The
 * unfinished line and packet are kept between calls, so input may be split at any byte.
 */
#include "ostravel/dfu/smp_serial.h"

#include "ostravel/dfu/smp_header.h"

#include <array>

namespace ostravel::dfu {

namespace {

// The CRC of every byte value, so that the CRC of a message takes one look-up per byte.
constexpr std::array<std::uint16_t, 256> crc16_table()
{
    std::array<std::uint16_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        // The value starts in the high byte and is shifted out bit by bit. For 1, seven shifts
        // give 0x8000, and the eighth drops that bit and leaves 0x1021.
        auto crc = std::uint16_t(value << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
        table[std::size_t(value)] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> CRC16_TABLE = crc16_table();

// A packet's length field counts the message and its CRC; 16 bits bound it.
constexpr int LARGEST_PACKET = 2 + 0xffff;
// Lines longer than any frame are noise; this only bounds the memory a babbling port takes.
constexpr int DEFAULT_LINE_LIMIT = 4096;

bool starts_with(const QByteArray& line, const char* marker)
{
    // The size test comes first because an empty or one-byte line has no second byte to look at.
    return line.size() >= 2 && line.at(0) == marker[0] && line.at(1) == marker[1];
}

}  // namespace

std::uint16_t crc16_xmodem(const QByteArray& bytes)
{
    std::uint16_t crc = 0;
    for (const char c : bytes)
        crc = std::uint16_t((crc << 8) ^ CRC16_TABLE[std::uint8_t((crc >> 8) ^ std::uint8_t(c))]);
    return crc;
}

QByteArray encode_frames(const QByteArray& message)
{
    // The length counts the message and the CRC but not itself: 10 for a message of 8 bytes.
    const int length = int(message.size()) + 2;
    const std::uint16_t crc = crc16_xmodem(message);
    QByteArray packet;
    packet.reserve(message.size() + PACKET_OVERHEAD);
    packet.append(char((length >> 8) & 0xff)).append(char(length & 0xff));
    packet.append(message);
    packet.append(char(crc >> 8)).append(char(crc & 0xff));

    const QByteArray text = packet.toBase64();
    QByteArray out;
    out.reserve(framed_size(int(message.size())));
    // The text is cut after encoding, yet take_frame decodes each line by itself, so
    // FRAME_BASE64_LIMIT must be a multiple of four.
    for (qsizetype at = 0; at < text.size(); at += FRAME_BASE64_LIMIT) {
        out.append(at == 0 ? PACKET_START : FRAME_CONTINUATION, 2);
        out.append(text.constData() + at, std::min<qsizetype>(FRAME_BASE64_LIMIT, text.size() - at));
        out.append('\n');
    }
    return out;
}

int framed_size(int message_size)
{
    // Base64 makes four characters of every three bytes begun, hence the rounding up. Each line
    // then adds its two marker bytes and a newline.
    const int text = (message_size + PACKET_OVERHEAD + 2) / 3 * 4;
    const int lines = (text + FRAME_BASE64_LIMIT - 1) / FRAME_BASE64_LIMIT;
    return text + 3 * lines;
}

FrameDecoder::FrameDecoder() : FrameDecoder(Limits{}) {}

FrameDecoder::FrameDecoder(Limits limits) : _limits(limits)
{
    if (_limits.max_packet <= 0 || _limits.max_packet > LARGEST_PACKET)
        _limits.max_packet = LARGEST_PACKET;
}

void FrameDecoder::reset()
{
    _line.clear();
    _line_too_long = false;
    _packet.clear();
    _in_packet = false;
}

std::vector<FrameDecoder::Item> FrameDecoder::feed(const QByteArray& bytes)
{
    std::vector<Item> out;
    const int line_limit = _limits.max_line > 0 ? _limits.max_line : DEFAULT_LINE_LIMIT;
    for (const char c : bytes) {
        if (c == '\n') {
            take_line(out);
            continue;
        }
        // The newline counts towards the limit, so a line may hold one byte less.
        if (_line.size() + 1 < line_limit)
            _line.append(c);
        else
            _line_too_long = true;
    }
    return out;
}

void FrameDecoder::take_line(std::vector<Item>& out)
{
    QByteArray line;
    // The swap empties the buffer for the next line before any of the returns below.
    line.swap(_line);
    const bool too_long = _line_too_long;
    _line_too_long = false;
    if (line.endsWith('\r'))
        line.chop(1);

    const bool first = starts_with(line, PACKET_START);
    const bool more = starts_with(line, FRAME_CONTINUATION);
    if (!first && !more)
        return;  // console noise between frames
    // Tested after the markers, so an overlong line of console noise is skipped without a fault
    // and leaves a packet in progress alone.
    if (too_long) {
        drop_packet(FrameDecoder::Fault::LineTooLong, out);
        return;
    }
    if (first) {
        // A new start replaces an unfinished packet without reporting a fault for it.
        _packet.clear();
        _in_packet = true;
    } else if (!_in_packet) {
        return;  // the rest of a packet whose start was lost
    }
    take_frame(line.mid(2), out);
}

void FrameDecoder::take_frame(const QByteArray& base64, std::vector<Item>& out)
{
    if (base64.isEmpty() || base64.size() % 4 != 0) {
        drop_packet(Fault::BadBase64, out);
        return;
    }
    // Padding may only close the last frame, so a packet already padded takes no more.
    if (_packet.size() % 3 != 0) {
        drop_packet(Fault::BadBase64, out);
        return;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        drop_packet(Fault::BadBase64, out);
        return;
    }
    _packet.append(*decoded);
    if (_packet.size() > _limits.max_packet) {
        drop_packet(Fault::PacketTooLarge, out);
        return;
    }
    if (_packet.size() < 2)
        return;
    const int length = (std::uint8_t(_packet.at(0)) << 8) | std::uint8_t(_packet.at(1));
    // The shortest packet holds a bare header and the CRC, so a length below 10 cannot be right.
    if (length < SMP_HEADER_SIZE + 2) {
        drop_packet(Fault::BadLength, out);
        return;
    }
    // An announced size over the limit is refused at once instead of after collecting that much.
    if (length + 2 > _limits.max_packet) {
        drop_packet(Fault::PacketTooLarge, out);
        return;
    }
    if (_packet.size() < length + 2)
        return;
    if (_packet.size() > length + 2) {
        drop_packet(Fault::BadLength, out);
        return;
    }
    // With a length of 10 the packet has 12 bytes: the message at 2 to 9 and the CRC at 10 and 11,
    // which are the indexes length and length + 1.
    const QByteArray message = _packet.mid(2, length - 2);
    const std::uint16_t sent =
        std::uint16_t((std::uint8_t(_packet.at(length)) << 8) | std::uint8_t(_packet.at(length + 1)));
    // Cleared before the CRC is compared, so the decoder is ready for the next packet whichever
    // way that goes.
    _packet.clear();
    _in_packet = false;
    if (crc16_xmodem(message) != sent) {
        out.push_back({Fault::BadCrc, {}});
        return;
    }
    out.push_back({Fault::None, message});
}

void FrameDecoder::drop_packet(Fault fault, std::vector<Item>& out)
{
    // With no packet open, the remaining continuation lines of the dropped one are skipped until a
    // new start comes.
    _packet.clear();
    _in_packet = false;
    out.push_back({fault, {}});
}

}  // namespace ostravel::dfu
