#pragma once
// The 8-byte header that opens every SMP message: operation, protocol version, body length,
// group, sequence number and command, all multi-byte fields big-endian.

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace ostravel::dfu {

enum class SmpOp : std::uint8_t { Read = 0, ReadAnswer = 1, Write = 2, WriteAnswer = 3 };

// The header's two-bit version field holds 0 for protocol version 1 and 1 for version 2.
inline constexpr int SMP_VERSION_1 = 1;
inline constexpr int SMP_VERSION_2 = 2;

inline constexpr int SMP_HEADER_SIZE = 8;

inline constexpr std::uint16_t OS_GROUP = 0;
inline constexpr std::uint8_t OS_PARAMETERS_COMMAND = 6;
inline constexpr std::uint16_t IMAGE_GROUP = 1;
inline constexpr std::uint8_t IMAGE_UPLOAD_COMMAND = 1;

// The error code of an answer to a command the board does not know.
inline constexpr int SMP_ERROR_NOT_SUPPORTED = 8;

struct SmpHeader {
    SmpOp op = SmpOp::Read;
    int version = SMP_VERSION_1;  // 1 or 2
    std::uint8_t flags = 0;
    std::uint16_t length = 0;  // bytes of CBOR after the header
    std::uint16_t group = 0;
    std::uint8_t sequence = 0;
    std::uint8_t command = 0;

    bool operator==(const SmpHeader& other) const;
};

QByteArray encode_header(const SmpHeader& header);

// Absent when `bytes` holds fewer than eight bytes, sets reserved bits, or names a version
// this client does not speak.
std::optional<SmpHeader> decode_header(const QByteArray& bytes);

// The answer operation that belongs to a request operation.
SmpOp answer_op(SmpOp request);

}  // namespace ostravel::dfu
