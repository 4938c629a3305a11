// The start-up self-check of the SMP client stack (declared in uploader.h).

#include "ostravel/dfu/smp_message.h"
#include "ostravel/dfu/smp_serial.h"
#include "ostravel/dfu/smp_upload.h"
#include "ostravel/dfu/uploader.h"

#include <QCborValue>
#include <QCryptographicHash>

#include <stdexcept>

namespace ostravel::dfu {

namespace {

// Throws on the first false condition, so a later check never runs on a result that an earlier one
// rejected; `what` ends the exception's text.
void require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(std::string("the SMP client stack failed its self-check: ") + what);
}

}  // namespace

// Needs no board: one request is encoded, framed, deframed and decoded, then a fixed answer is
// decoded. It returns nothing, and a failed check leaves as the std::runtime_error of `require`.
void load_client_stack()
{
    require(crc16_xmodem("123456789") == 0x31c3, "CRC-16/XMODEM of the check string");

    // A first chunk large enough to need continuation frames, framed and read back.
    const QByteArray data(300, '\x5a');
    // The data is the whole 300-byte image, so the total length of 300, the offset of 0 and the
    // SHA-256 over the same bytes agree.
    const UploadChunk chunk{NET_CORE_IMAGE, 300,
                            QCryptographicHash::hash(data, QCryptographicHash::Sha256), 0, data};
    const SmpHeader header{SmpOp::Write, SMP_VERSION_1, 0, 0, IMAGE_GROUP, 0x2a, IMAGE_UPLOAD_COMMAND};
    const QByteArray message = encode_message(header, upload_body(chunk));
    FrameDecoder decoder;
    const auto items = decoder.feed(encode_frames(message));
    require(items.size() == 1 && items.front().fault == FrameDecoder::Fault::None
                && items.front().message == message,
            "a framed request read back");
    const auto request = decode_message(items.front().message);
    // `request` is tested first because decode_message may give nothing; && then stops before the
    // header is read. The values must equal those put in above, such as sequence 0x2a.
    require(request && request->header.sequence == 0x2a
                && request->body.value(QStringLiteral("data")).toByteArray() == data
                && request->body.value(QStringLiteral("image")).toInteger() == NET_CORE_IMAGE,
            "a request's header and body read back");

    // A bootloader's answer: version 1, an indefinite-length map {"rc": 0, "off": 300}.
    const auto answer = decode_message(QByteArray::fromHex("0300000d00012a01bf6272630063"
                                                           "6f666619012cff"));
    require(answer && answer->header.op == SmpOp::WriteAnswer, "an indefinite-length answer");
    require(acknowledged_offset(answer->body, 300) == 300, "the write offset of an answer");
}

}  // namespace ostravel::dfu
