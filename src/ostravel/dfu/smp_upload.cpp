/*
 * Writes an image as a series of requests, with each answer awaited before the next chunk is
 * built. upload_image cuts a chunk at the current offset and hands it to the client, then gives
 * the answer's body to acknowledged_offset, which throws or returns the offset to go on from.
 * Progress is therefore what the board reports, not a count of the bytes sent. Two of the refusal
 * texts composed here are searched again in upload_errors.cpp, so their wording is part of the
 * contract.
 */
#include "ostravel/dfu/smp_upload.h"

#include "ostravel/dfu/smp_failures.h"
#include "ostravel/dfu/smp_logging.h"

#include <QCborValue>
#include <QCryptographicHash>

namespace ostravel::dfu {

namespace {

const QString OFF = QStringLiteral("off");
const QString RC = QStringLiteral("rc");

// Nothing for a value of another type or a missing key; toInteger() alone would turn a missing
// code into a believable 0.
std::optional<qint64> integer(const QCborValue& value)
{
    if (!value.isInteger())
        return std::nullopt;
    return value.toInteger();
}

QString shown(const QCborMap& answer)
{
    return QCborValue(answer).toDiagnosticNotation(QCborValue::Compact);
}

[[noreturn]] void unreadable(const QString& why, const QCborMap& answer)
{
    throw AnswerUnreadable(why + QStringLiteral(": ") + shown(answer));
}

}  // namespace

qint64 acknowledged_offset(const QCborMap& answer, qint64 total)
{
    const QCborValue err = answer.value(QStringLiteral("err"));
    if (!err.isUndefined()) {
        // toMap() of a value that is no map gives an empty map, so both lookups simply come back
        // empty and the isMap() test can wait until the next statement.
        const auto group = integer(err.toMap().value(QStringLiteral("group")));
        const auto rc = integer(err.toMap().value(RC));
        if (!err.isMap() || !group || !rc)
            unreadable(QStringLiteral("a malformed error answer"), answer);
        throw UploadRefused(SmpErrorV2{*group, *rc});
    }
    const QCborValue rc_value = answer.value(RC);
    const auto rc = integer(rc_value);
    if (!rc_value.isUndefined() && !rc)
        unreadable(QStringLiteral("a return code that is no integer"), answer);
    // Management codes are positive; a negative one is some older firmware's own.
    if (rc && *rc > 0) {
        const QCborValue reason = answer.value(QStringLiteral("rsn"));
        throw UploadRefused(SmpErrorV1{*rc, reason.isString() ? std::optional(reason.toString())
                                                              : std::nullopt});
    }
    const QCborValue match = answer.value(QStringLiteral("match"));
    if (match.isFalse()) {
        // describe_refusal() recognizes this case by the word "SHA256" in the text.
        throw UploadRefused(QStringLiteral("the board reported that the SHA256 of the image it "
                                           "received does not match (")
                            + shown(answer) + QLatin1Char(')'));
    }
    const QCborValue off_value = answer.value(OFF);
    // A negative rc passes the test above and is refused here, even when the answer carries an
    // offset. The text then ends in, say, "(rc=-5)", the ending that legacy_code() looks for.
    if (off_value.isUndefined() || (rc && *rc != 0)) {
        const QString code = rc ? QString::number(*rc) : QStringLiteral("none");
        throw UploadRefused(QStringLiteral("an answer to a write without a write offset: ")
                            + shown(answer) + QStringLiteral(" (rc=") + code + QLatin1Char(')'));
    }
    const auto off = integer(off_value);
    // An offset equal to total is valid: the board holds everything.
    if (!off || *off < 0 || *off > total)
        unreadable(QStringLiteral("a write offset outside the image of %1 bytes").arg(total), answer);
    return *off;
}

void upload_image(SmpClient& client, const QByteArray& image, int image_number,
                  const Acknowledged& acknowledged)
{
    const qint64 total = image.size();
    const QByteArray sha = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
    const int buffer = client.receive_buffer();
    qint64 offset = 0;
    int chunks = 0;
    // The second condition makes an empty image send one request without data.
    while (offset < total || chunks == 0) {
        UploadChunk chunk{image_number, total, sha, offset, {}};
        const qint64 left = total - offset;
        qint64 size = std::min<qint64>(chunk_capacity(buffer, chunk), left);
        // With a capacity of 431 and 1000 bytes left, 428 are sent; with 430 left, all 430 go. A
        // capacity below 4 is used as it is, since rounding would make it 0.
        if (size < left && size >= CHUNK_ALIGNMENT)
            size -= size % CHUNK_ALIGNMENT;
        if (size <= 0 && left > 0)
            throw AnswerUnreadable(QStringLiteral("no image bytes fit the board's buffer of %1 bytes")
                                       .arg(buffer));
        // A view into the image: its bytes are copied once, into the request.
        chunk.data = QByteArray::fromRawData(image.constData() + offset, size);
        const Milliseconds wait =
            offset == 0 ? client.timeouts().first_answer : client.timeouts().answer;
        const SmpMessage answer = client.request(
            SmpOp::Write, IMAGE_GROUP, IMAGE_UPLOAD_COMMAND,
            [&chunk](const SmpHeader& header) { return encode_upload_request(header, chunk); }, wait);
        const qint64 next = acknowledged_offset(answer.body, total);
        // A different offset is no failure: after 428 bytes sent at 428, an answer of 600 makes
        // the next chunk start at 600.
        if (next != offset + size) {
            qCDebug(lcSmp) << "sent" << size << "bytes at" << offset << "and the board holds"
                           << next;
        }
        offset = next;
        ++chunks;
        // Stopping is a normal return, so the caller must know by itself that it asked for it.
        if (!acknowledged(offset))
            return;
    }
    qCInfo(lcSmp) << "image" << image_number << "written:" << total << "bytes in" << chunks
                  << "chunks";
}

}  // namespace ostravel::dfu
