/*
 * Packs an SMP header into its eight bytes, reads it back, and pairs request operations with
 * answer operations. Encoding masks the operation and version to their bits, while decoding
 * rejects a first byte with bits it does not know.
 */
#include "ostravel/dfu/smp_header.h"

#include <tuple>

namespace ostravel::dfu {

bool SmpHeader::operator==(const SmpHeader& other) const
{
    return std::tie(op, version, flags, length, group, sequence, command)
        == std::tie(other.op, other.version, other.flags, other.length, other.group,
                    other.sequence, other.command);
}

QByteArray encode_header(const SmpHeader& header)
{
    QByteArray out(SMP_HEADER_SIZE, '\0');
    // Version 1 is stored as 0 and version 2 as 1, so a version 2 write opens with (1 << 3) | 2 =
    // 0x0a.
    const int version_bits = (header.version - 1) & 0x3;
    out[0] = char((version_bits << 3) | (int(header.op) & 0x7));
    out[1] = char(header.flags);
    out[2] = char(header.length >> 8);
    out[3] = char(header.length & 0xff);
    out[4] = char(header.group >> 8);
    out[5] = char(header.group & 0xff);
    out[6] = char(header.sequence);
    out[7] = char(header.command);
    return out;
}

std::optional<SmpHeader> decode_header(const QByteArray& bytes)
{
    if (bytes.size() < SMP_HEADER_SIZE)
        return std::nullopt;
    // Plain char may be signed: without this cast a byte such as 0xff would widen to -1 and spoil
    // the 16-bit fields.
    const auto byte = [&](int i) { return std::uint8_t(bytes.at(i)); };
    if (byte(0) & 0xe0)
        return std::nullopt;
    const int version_bits = (byte(0) >> 3) & 0x3;
    if (version_bits > 1)
        return std::nullopt;
    if (byte(0) & 0x4)  // operations 4 to 7 do not exist
        return std::nullopt;
    SmpHeader header;
    header.op = SmpOp(byte(0) & 0x3);
    header.version = version_bits + 1;
    header.flags = byte(1);
    header.length = std::uint16_t((byte(2) << 8) | byte(3));
    header.group = std::uint16_t((byte(4) << 8) | byte(5));
    header.sequence = byte(6);
    header.command = byte(7);
    return header;
}

SmpOp answer_op(SmpOp request)
{
    // An answer operation maps to itself.
    return request == SmpOp::Write || request == SmpOp::WriteAnswer ? SmpOp::WriteAnswer
                                                                     : SmpOp::ReadAnswer;
}

}  // namespace ostravel::dfu
