#pragma once
// Writing one image with SMP image-upload requests. Chunks are sized from the board's receive
// buffer; the write offset each answer carries decides where the next chunk starts (a board
// that kept less than it was sent gets the rest again), and the upload ends only when the
// board holds the whole image. Nothing is sent after the last chunk.

#include "ostravel/dfu/smp_client.h"

#include <QByteArray>
#include <QCborMap>

#include <functional>

namespace ostravel::dfu {

// Chunks other than the last carry a multiple of this many bytes, so that a board that
// writes flash in aligned blocks keeps the whole chunk and nothing has to be sent twice.
inline constexpr int CHUNK_ALIGNMENT = 4;

// The write offset an answer to a write acknowledges. Throws UploadRefused for an error
// answer, an answer without an offset or a reported hash mismatch, and AnswerUnreadable for
// an offset outside the image.
qint64 acknowledged_offset(const QCborMap& answer, qint64 total);

// Called with each acknowledged offset; returns false to stop the upload there.
using Acknowledged = std::function<bool(qint64 offset)>;

// Uploads `image` as image number `image_number` over a connected client.
void upload_image(SmpClient& client, const QByteArray& image, int image_number,
                  const Acknowledged& acknowledged);

}  // namespace ostravel::dfu
