#pragma once
// SMP messages: the header followed by one CBOR map. Requests are written with
// definite-length maps; answers are read whether their maps are definite or indefinite.
// Also the body of an image-upload request and how many image bytes fit into one.

#include "ostravel/dfu/smp_header.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>

#include <optional>

namespace ostravel::dfu {

struct SmpMessage {
    SmpHeader header;
    QCborMap body;
};

// Header and body; the header's length is set from the body.
QByteArray encode_message(SmpHeader header, const QCborMap& body);

// Absent when the bytes are no SMP message: a bad header, a length that disagrees with the
// body, a body that is not exactly one CBOR map. `why` then says what was wrong.
std::optional<SmpMessage> decode_message(const QByteArray& bytes, QString* why = nullptr);

// The fields of one image-upload request. The first chunk of an image (offset 0) also
// names the image, its length and its SHA-256, so that the board can start over. `data` may
// be a view into the image (QByteArray::fromRawData).
struct UploadChunk {
    int image = 0;
    qint64 total = 0;
    QByteArray sha256;
    qint64 offset = 0;
    QByteArray data;
};

QCborMap upload_body(const UploadChunk& chunk);

// The whole SMP message of an image-upload request: the same bytes as encode_message with
// upload_body, written straight from the chunk, so the image bytes are copied once, into the
// message, and nothing else is made on the way. The header's length is set here.
QByteArray encode_upload_request(SmpHeader header, const UploadChunk& chunk);

// The most image bytes a request for `chunk` (its data ignored) may carry so that its whole
// packet, length field and CRC included, fits in `buffer` bytes; 0 when none fit.
int chunk_capacity(int buffer, const UploadChunk& chunk);

// Bytes of the packet that carries `message_size` bytes of SMP message.
inline int packet_size(int message_size) { return message_size + 4; }

}  // namespace ostravel::dfu
