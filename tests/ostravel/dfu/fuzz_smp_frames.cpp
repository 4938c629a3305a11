// Feeds arbitrary bytes, cut into arbitrary pieces, to the SMP frame decoder and the message
// decoder. Whatever they accept must survive being framed again unchanged.

#include "ostravel/dfu/smp_message.h"
#include "ostravel/dfu/smp_serial.h"

#include <cstddef>
#include <cstdint>

using namespace ostravel::dfu;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void take(const std::vector<FrameDecoder::Item>& items)
{
    for (const auto& item : items) {
        if (item.fault != FrameDecoder::Fault::None) {
            check(item.message.isEmpty());
            continue;
        }
        FrameDecoder again;
        const auto back = again.feed(encode_frames(item.message));
        check(back.size() == 1 && back.front().fault == FrameDecoder::Fault::None
              && back.front().message == item.message);
        QString why;
        const auto message = decode_message(item.message, &why);
        check(message.has_value() || !why.isEmpty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the piece size, the second the limits and whether the rest is
    // raw line bytes or a message to frame first, so that every split, both the client's and
    // a small board's limits, and the message decoder behind well-framed packets are tried.
    const std::size_t piece = std::size_t(data[0]) + 1;
    const bool small = data[1] & 1;
    const bool framed = data[1] & 2;
    FrameDecoder decoder(small ? FrameDecoder::Limits{128, 1025} : FrameDecoder::Limits{});
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    if (framed && rest.size() > 0xffff - 2)
        return 0;
    const QByteArray bytes = framed ? encode_frames(rest) : rest;
    if (framed && !small) {
        const auto items = decoder.feed(bytes);
        // Anything that can hold a header travels; anything shorter is refused.
        const bool fits = rest.size() >= SMP_HEADER_SIZE;
        check(items.size() == 1);
        check(fits ? items.front().fault == FrameDecoder::Fault::None && items.front().message == rest
                   : items.front().fault != FrameDecoder::Fault::None);
        take(items);
        return 0;
    }
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(piece))
        take(decoder.feed(bytes.mid(at, qsizetype(piece))));
    return 0;
}
