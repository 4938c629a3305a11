// Fuzzes the answer side of SMP and the requests the client makes. Any bytes given to the
// message decoder either decode into a message that encodes and decodes again to the same
// header and body, or are refused with a reason; the write offset read from any answer lies
// within the image or the answer is refused. Upload requests built from any fields come back
// unchanged through the framing and the decoder, and a chunk sized by chunk_capacity fits the
// board's buffer while one byte more would not.

#include "ostravel/dfu/smp_failures.h"
#include "ostravel/dfu/smp_message.h"
#include "ostravel/dfu/smp_serial.h"
#include "ostravel/dfu/smp_upload.h"

#include <QCborValue>

#include <cstddef>
#include <cstdint>

using namespace ostravel::dfu;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Reads the input front to back; past its end every read gives zeros.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    std::uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    qint64 number(int bytes)
    {
        quint64 n = 0;
        for (int i = 0; i < bytes; ++i)
            n = (n << 8) | byte();
        return qint64(n);
    }
    QByteArray bytes(qsizetype n)
    {
        n = std::min<qsizetype>(n, qsizetype(_size - _at));
        const QByteArray out(reinterpret_cast<const char*>(_data + _at), n);
        _at += std::size_t(n);
        return out;
    }
    QByteArray rest() { return bytes(qsizetype(_size - _at)); }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

void check_answer(const QByteArray& bytes, qint64 total)
{
    QString why;
    const auto message = decode_message(bytes, &why);
    if (!message) {
        check(!why.isEmpty());
        return;
    }
    // Encoded again (definite lengths, doubles in full), it decodes to the same message; values
    // are compared in their encoding, where a NaN equals itself.
    const QByteArray cbor = QCborValue(message->body).toCbor();
    if (cbor.size() <= 0xffff) {
        const auto again = decode_message(encode_message(message->header, message->body));
        check(again.has_value());
        SmpHeader header = message->header;
        header.length = std::uint16_t(cbor.size());
        check(again->header == header && QCborValue(again->body).toCbor() == cbor);
    }
    try {
        const qint64 offset = acknowledged_offset(message->body, total);
        check(offset >= 0 && offset <= total);
    } catch (const UploadRefused& refused) {
        check(!refused.description().isEmpty());
    } catch (const AnswerUnreadable& unreadable) {
        check(!unreadable.description().isEmpty());
    }
}

void check_request(Input& in)
{
    UploadChunk chunk;
    chunk.image = in.byte() & 0x7;
    chunk.offset = in.byte() & 1 ? in.number(3) : 0;
    chunk.total = chunk.offset + in.number(3);
    chunk.sha256 = in.bytes(32);
    chunk.data = in.bytes(in.number(2) & 0x7ff);
    SmpHeader header;
    header.op = SmpOp::Write;
    header.version = in.byte() & 1 ? SMP_VERSION_2 : SMP_VERSION_1;
    header.group = IMAGE_GROUP;
    header.command = IMAGE_UPLOAD_COMMAND;
    header.sequence = in.byte();
    const QCborMap body = upload_body(chunk);
    const QByteArray message = encode_message(header, body);

    FrameDecoder decoder;
    const auto items = decoder.feed(encode_frames(message));
    check(items.size() == 1 && items.front().fault == FrameDecoder::Fault::None && items.front().message == message);
    const auto decoded = decode_message(items.front().message);
    check(decoded.has_value());
    header.length = std::uint16_t(message.size() - SMP_HEADER_SIZE);
    check(decoded->header == header);
    const QCborMap& got = decoded->body;
    check(got.value(QStringLiteral("off")).toInteger(-1) == chunk.offset);
    check(got.value(QStringLiteral("data")).toByteArray() == chunk.data);
    const bool first = chunk.offset == 0;
    check(got.contains(QStringLiteral("image")) == first && got.contains(QStringLiteral("len")) == first
          && got.contains(QStringLiteral("sha")) == first);
    if (first) {
        check(got.value(QStringLiteral("image")).toInteger(-1) == chunk.image);
        check(got.value(QStringLiteral("len")).toInteger(-1) == chunk.total);
        check(got.value(QStringLiteral("sha")).toByteArray() == chunk.sha256);
    }

    // The most data chunk_capacity allows fits the buffer; one byte more does not.
    const int buffer = 64 + int(in.number(2) % 4096);
    const int capacity = chunk_capacity(buffer, chunk);
    const auto packet_with = [&](int n) {
        UploadChunk sized = chunk;
        sized.data = QByteArray(n, 'x');
        return packet_size(int(encode_message(header, upload_body(sized)).size()));
    };
    check(capacity >= 0);
    if (capacity > 0)
        check(packet_with(capacity) <= buffer);
    check(packet_with(capacity + 1) > buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the request side or the answer side, and for answers how long the
    // image is whose offset they acknowledge.
    if (size < 1)
        return 0;
    Input in(data + 1, size - 1);
    if (data[0] & 1) {
        check_request(in);
        return 0;
    }
    const qint64 total = qint64(data[0] >> 1) << 10;
    const QByteArray rest = in.rest();
    check_answer(rest, total);
    // The same bytes as the body of a well-formed header, so that most inputs reach the CBOR.
    if (rest.size() <= 0xffff) {
        SmpHeader header;
        header.op = SmpOp::WriteAnswer;
        header.length = std::uint16_t(rest.size());
        header.group = IMAGE_GROUP;
        header.command = IMAGE_UPLOAD_COMMAND;
        check_answer(encode_header(header) + rest, total);
    }
    return 0;
}
