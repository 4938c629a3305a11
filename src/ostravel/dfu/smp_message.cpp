/*
 * Builds the bytes of SMP messages and reads them back. encode_message lets Qt write the CBOR map,
 * while encode_upload_request writes its pairs by hand with the append helpers. upload_body_size
 * counts those pairs without writing them, and both the upload header's length and chunk_capacity
 * rest on it. A change to the pairs must therefore be made in upload_body, upload_body_size and
 * encode_upload_request together.
 */
#include "ostravel/dfu/smp_message.h"

#include <QCborStreamReader>
#include <QCborValue>

namespace ostravel::dfu {

namespace {

// CBOR major types.
constexpr int UNSIGNED = 0;
constexpr int NEGATIVE = 1;
constexpr int BYTES = 2;
constexpr int TEXT = 3;
constexpr int MAP = 5;

// Bytes of the head of a CBOR item whose argument is `value`, in its shortest form.
int head_size(quint64 value)
{
    if (value < 24)
        return 1;
    if (value <= 0xff)
        return 2;
    if (value <= 0xffff)
        return 3;
    if (value <= 0xffffffffULL)
        return 5;
    return 9;
}

void append_head(QByteArray& out, int major, quint64 value)
{
    const int size = head_size(value);
    const char type = char(major << 5);
    if (size == 1) {
        out.append(char(type | char(value)));
        return;
    }
    // The low five bits 24, 25, 26 and 27 announce an argument of one, two, four or eight bytes.
    // The unsigned value 512 has size 3, so it becomes 0x19 0x02 0x00.
    out.append(char(type | char(23 + (size == 2 ? 1 : size == 3 ? 2 : size == 5 ? 3 : 4))));
    for (int shift = 8 * (size - 2); shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

quint64 integer_argument(qint64 value)
{
    // CBOR stores a negative number n as -1 - n, so -1 is stored as 0. Unlike a plain negation,
    // this does not overflow for the lowest qint64.
    return value >= 0 ? quint64(value) : quint64(-1 - value);
}

int integer_size(qint64 value)
{
    return head_size(integer_argument(value));
}

void append_integer(QByteArray& out, qint64 value)
{
    append_head(out, value >= 0 ? UNSIGNED : NEGATIVE, integer_argument(value));
}

int key_size(const char* key)
{
    // One head byte is enough only for keys shorter than 24 characters; a longer key would need
    // head_size here.
    return 1 + int(qstrlen(key));
}

void append_key(QByteArray& out, const char* key)
{
    const auto length = qstrlen(key);
    append_head(out, TEXT, length);
    out.append(key, qsizetype(length));
}

// Bytes of the CBOR body of an upload request for `chunk` carrying `n` bytes of data.
int upload_body_size(const UploadChunk& chunk, qint64 n)
{
    int size = 1;  // the map's head: two or five pairs
    if (chunk.offset == 0) {
        size += key_size("image") + integer_size(chunk.image);
        size += key_size("len") + integer_size(chunk.total);
        size += key_size("sha") + head_size(quint64(chunk.sha256.size())) + int(chunk.sha256.size());
    }
    size += key_size("off") + integer_size(chunk.offset);
    size += key_size("data") + head_size(quint64(n)) + int(n);
    return size;
}

}  // namespace

QByteArray encode_message(SmpHeader header, const QCborMap& body)
{
    const QByteArray cbor = QCborValue(body).toCbor();
    // The length field has 16 bits, so the body must not exceed 65535 bytes.
    header.length = std::uint16_t(cbor.size());
    return encode_header(header) + cbor;
}

std::optional<SmpMessage> decode_message(const QByteArray& bytes, QString* why)
{
    const auto fail = [&](const QString& reason) -> std::optional<SmpMessage> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const auto header = decode_header(bytes);
    if (!header)
        return fail(QStringLiteral("no valid SMP header"));
    const QByteArray cbor = bytes.mid(SMP_HEADER_SIZE);
    if (cbor.size() != header->length)
        return fail(QStringLiteral("the header announces %1 bytes of CBOR but %2 followed")
                        .arg(header->length)
                        .arg(cbor.size()));
    QCborStreamReader reader(cbor);
    const QCborValue value = QCborValue::fromCbor(reader);
    // Checked before the type, so that broken CBOR is reported as such and not as a body of the
    // wrong type.
    if (reader.lastError() != QCborError::NoError)
        return fail(QStringLiteral("bad CBOR: ") + reader.lastError().toString());
    if (!value.isMap())
        return fail(QStringLiteral("the CBOR body is not a map"));
    // The reader stops after one complete item, so bytes left over show up only in its offset.
    if (reader.currentOffset() != cbor.size())
        return fail(QStringLiteral("bytes follow the CBOR map"));
    return SmpMessage{*header, value.toMap()};
}

QCborMap upload_body(const UploadChunk& chunk)
{
    QCborMap body;
    if (chunk.offset == 0) {
        body.insert(QStringLiteral("image"), chunk.image);
        body.insert(QStringLiteral("len"), chunk.total);
        body.insert(QStringLiteral("sha"), chunk.sha256);
    }
    body.insert(QStringLiteral("off"), chunk.offset);
    body.insert(QStringLiteral("data"), chunk.data);
    return body;
}

QByteArray encode_upload_request(SmpHeader header, const UploadChunk& chunk)
{
    // The header goes out first, so the body's size must be known before the body is written. It
    // has to match the bytes appended below, or the receiver sees a wrong length.
    const int body = upload_body_size(chunk, chunk.data.size());
    header.length = std::uint16_t(body);
    QByteArray message;
    message.reserve(SMP_HEADER_SIZE + body);
    message.append(encode_header(header));
    // The pairs in the order upload_body inserts them.
    append_head(message, MAP, chunk.offset == 0 ? 5 : 2);
    if (chunk.offset == 0) {
        append_key(message, "image");
        append_integer(message, chunk.image);
        append_key(message, "len");
        append_integer(message, chunk.total);
        append_key(message, "sha");
        append_head(message, BYTES, quint64(chunk.sha256.size()));
        message.append(chunk.sha256);
    }
    append_key(message, "off");
    append_integer(message, chunk.offset);
    append_key(message, "data");
    append_head(message, BYTES, quint64(chunk.data.size()));
    message.append(chunk.data);
    return message;
}

int chunk_capacity(int buffer, const UploadChunk& chunk)
{
    const auto packet_with = [&](int n) { return packet_size(SMP_HEADER_SIZE + upload_body_size(chunk, n)); };
    // The empty packet counts one byte for the head of the data, but longer data needs a longer
    // head, so this first guess can be a few bytes too high. With a buffer of 512 and offset 1000
    // the empty packet takes 26 bytes and the guess is 486; that makes 514 bytes, and the loop
    // steps down to 484. A buffer too small for the empty packet gives a negative guess and so 0.
    int n = buffer - packet_with(0);
    while (n > 0 && packet_with(n) > buffer)
        --n;
    return n > 0 ? n : 0;
}

}  // namespace ostravel::dfu
