#include "ostravel/dfu/smp_message.h"

#include <QCborStreamReader>
#include <QCborValue>

namespace ostravel::dfu {

namespace {

// Bytes of the CBOR head of a byte string of `n` bytes.
int byte_string_head(qint64 n)
{
    if (n < 24)
        return 1;
    if (n < 256)
        return 2;
    if (n < 65536)
        return 3;
    return 5;
}

}  // namespace

QByteArray encode_message(SmpHeader header, const QCborMap& body)
{
    const QByteArray cbor = QCborValue(body).toCbor();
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
    if (reader.lastError() != QCborError::NoError)
        return fail(QStringLiteral("bad CBOR: ") + reader.lastError().toString());
    if (!value.isMap())
        return fail(QStringLiteral("the CBOR body is not a map"));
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

int chunk_capacity(int buffer, const UploadChunk& chunk)
{
    UploadChunk empty = chunk;
    empty.data.clear();
    const int bare = int(QCborValue(upload_body(empty)).toCbor().size());
    // The empty byte string already counts its one-byte head.
    const auto packet_with = [&](int n) {
        return packet_size(SMP_HEADER_SIZE + bare + n + byte_string_head(n) - 1);
    };
    int n = buffer - packet_with(0);
    while (n > 0 && packet_with(n) > buffer)
        --n;
    return n > 0 ? n : 0;
}

}  // namespace ostravel::dfu
