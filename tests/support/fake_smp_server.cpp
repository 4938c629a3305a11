/*
 * Plays the board's end of an SMP upload: it decodes the client's frames, keeps the image bytes
 * and builds the framed answers. receive() passes each good packet to take_packet(), which answers
 * queries itself and gives upload writes to take_write(). There the fault plan decides whether
 * write_answer() handles the chunk normally or a faulty answer takes its place, and frames()
 * encodes the result. Delays, holds, hang-ups and babbling are only noted in the Output, for the
 * host to carry out.
 */
#include "support/fake_smp_server.h"

#include <QCborStreamWriter>
#include <QCborValue>
#include <QCryptographicHash>

namespace ostravel::test {

using namespace ostravel::dfu;
using Fault = SmpFault;

namespace {

// startMap() without a size opens an indefinite-length map. Only the outer map gets this form; a
// nested one, such as "err", keeps its definite length.
QByteArray cbor(const QCborMap& body, bool indefinite)
{
    if (!indefinite)
        return QCborValue(body).toCbor();
    QByteArray out;
    QCborStreamWriter writer(&out);
    writer.startMap();
    for (auto it = body.cbegin(); it != body.cend(); ++it) {
        it.key().toCbor(writer);
        it.value().toCbor(writer);
    }
    writer.endMap();
    return out;
}

// The frames of `message` with a CRC that does not match it.
QByteArray frames_with_bad_crc(const QByteArray& message)
{
    // Joins the good frames back into one packet, spoils it and cuts it up again, so that the
    // client finds nothing wrong but the CRC.
    const QByteArray good = encode_frames(message);
    QByteArray text;
    // Each line begins with a two-byte marker, which is not base64. The size check also skips the
    // empty piece after the last newline.
    for (const QByteArray& line : good.split('\n')) {
        if (line.size() > 2)
            text += line.mid(2);
    }
    QByteArray packet = QByteArray::fromBase64(text);
    // The CRC closes the packet, so flipping one bit of the last byte leaves the length and the
    // message intact.
    packet[packet.size() - 1] = char(packet.at(packet.size() - 1) ^ 0x01);
    const QByteArray bad = packet.toBase64();
    QByteArray out;
    for (qsizetype at = 0; at < bad.size(); at += FRAME_BASE64_LIMIT) {
        out += QByteArray(at == 0 ? PACKET_START : FRAME_CONTINUATION, 2);
        out += bad.mid(at, FRAME_BASE64_LIMIT) + '\n';
    }
    return out;
}

QCborMap rc_only(qint64 rc)
{
    QCborMap body;
    body.insert(QStringLiteral("rc"), rc);
    return body;
}

}  // namespace

FakeSmpServer::FakeSmpServer(SmpBoardSettings settings, SmpFaultPlan fault)
    : _settings(settings), _fault(std::move(fault)),
      _decoder(FrameDecoder::Limits{settings.max_line, settings.receive_buffer + 1})
{
}

FakeSmpServer::Output FakeSmpServer::receive(const QByteArray& bytes)
{
    Output out;
    for (const auto& item : _decoder.feed(bytes)) {
        if (item.fault != FrameDecoder::Fault::None) {
            ++_dropped;
            continue;
        }
        take_packet(item.message, out);
        // Packets that came in the same bytes after this one are neither counted nor answered.
        if (out.hang_up || out.stop_reading || out.babble)
            break;
    }
    return out;
}

void FakeSmpServer::take_packet(const QByteArray& message, Output& out)
{
    const auto request = decode_message(message);
    if (!request) {
        ++_dropped;
        return;
    }
    ++_requests;
    const SmpHeader& header = request->header;
    if (header.group == OS_GROUP && header.command == OS_PARAMETERS_COMMAND) {
        // Compares before counting, so from_write 1 holds the second query. Queries are counted
        // only under this fault.
        const bool held = _fault.fault == Fault::HeldQuery && _queries++ == _fault.from_write;
        if (_settings.parameters == SmpParameters::Silent)
            return;
        QCborMap body = rc_only(SMP_ERROR_NOT_SUPPORTED);
        if (_settings.parameters == SmpParameters::Advertised) {
            body = {};
            body.insert(QStringLiteral("buf_size"), _settings.receive_buffer);
            body.insert(QStringLiteral("buf_count"), 1);
        }
        out.replies.push_back({frames(header, body, SMP_VERSION_1), 0, held});
        return;
    }
    if (header.group == IMAGE_GROUP && header.command == IMAGE_UPLOAD_COMMAND
        && header.op == SmpOp::Write) {
        // Recorded before the write is judged, so refused and unanswered requests are listed too.
        _write_packets.push_back(int(message.size()) + PACKET_OVERHEAD);
        take_write(*request, out);
        return;
    }
    // Other requests get an error answer rather than silence, so the client need not wait for a
    // time-out.
    out.replies.push_back({frames(header, rc_only(SMP_ERROR_NOT_SUPPORTED), SMP_VERSION_1), 0});
}

void FakeSmpServer::take_write(const SmpMessage& request, Output& out)
{
    // Counts requests, not accepted chunks. With from_write 2, Held strikes the third request
    // alone, while the other write faults strike the third and those after it.
    const int index = _writes++;
    const bool active = _fault.fault != Fault::None
        && (_fault.fault == Fault::Held ? index == _fault.from_write : index >= _fault.from_write);
    const Fault fault = active ? _fault.fault : Fault::None;
    // A missing offset becomes -1, so it is not mistaken for the start of an image and gets no
    // erase delay.
    const qint64 off = request.body.value(QStringLiteral("off")).toInteger(-1);

    QCborMap body;
    int version = SMP_VERSION_1;
    switch (fault) {
    case Fault::HangUp:
        out.hang_up = true;
        return;
    case Fault::Silent:
        return;
    case Fault::Babbles:
        out.babble = true;
        return;
    case Fault::ErrorV1:
        body = rc_only(_fault.rc.value_or(1));
        if (!_fault.reason.isEmpty())
            body.insert(QStringLiteral("rsn"), _fault.reason);
        break;
    case Fault::ErrorV2: {
        QCborMap err;
        err.insert(QStringLiteral("group"), _fault.group);
        err.insert(QStringLiteral("rc"), _fault.rc.value_or(1));
        body.insert(QStringLiteral("err"), err);
        version = SMP_VERSION_2;
        break;
    }
    case Fault::NoOffset:
        if (_fault.rc)
            body = rc_only(*_fault.rc);
        break;
    case Fault::RepeatOffset:
        // Fixed at the first faulty write. If 400 bytes were kept by then, this and later answers
        // say 400, even to a write at offset 0, and no more data is stored.
        if (!_stuck_at)
            _stuck_at = _images.count(_current) ? _images[_current].data.size() : 0;
        body = rc_only(0);
        body.insert(QStringLiteral("off"), *_stuck_at);
        break;
    default:
        // Faults that touch only the answer, such as Slow, BadCrc or Held, come here too: the
        // chunk is stored as usual.
        body = write_answer(request.body, fault == Fault::LagOneChunk);
        break;
    }
    // The lookup creates an empty entry if no upload has begun; the check for a length above 0
    // keeps that from passing as a complete image.
    const auto& image = _images[_current];
    if (_fault.fault == Fault::MatchFalse && image.len > 0 && image.data.size() == image.len)
        body.insert(QStringLiteral("match"), false);

    // The two delays add up: an erase of 300 ms and a slow answer of 50 ms make 350 at offset 0,
    // then 50.
    const int erase = off == 0 ? _settings.erase_delay_ms : 0;
    const int delay = erase + (fault == Fault::Slow ? _fault.delay_ms : 0);
    out.replies.push_back({frames(request.header, body, version, fault == Fault::BadCrc,
                                  fault == Fault::WrongSequence),
                           delay, fault == Fault::Held});
    out.stop_reading = fault == Fault::StopReading;
}

// Stores a chunk and answers with the next offset wanted. When lagging, a chunk of 128 bytes at
// offset 128 is kept but answered with 128; sent again, it no longer matches the 256 held, so the
// wrong-offset branch answers 256. The first chunk never lags, since sending offset 0 again would
// start the image over.
QCborMap FakeSmpServer::write_answer(const QCborMap& request, bool lagging)
{
    const QCborValue off_value = request.value(QStringLiteral("off"));
    const QCborValue data_value = request.value(QStringLiteral("data"));
    if (!off_value.isInteger() || !data_value.isByteArray())
        return rc_only(3);
    const qint64 off = off_value.toInteger();
    const QByteArray data = data_value.toByteArray();
    if (off == 0) {
        const QCborValue len = request.value(QStringLiteral("len"));
        if (!len.isInteger())
            return rc_only(3);
        _current = int(request.value(QStringLiteral("image")).toInteger(0));
        // Replacing the entry drops the old data and the sent count, which is how an upload starts
        // over. Later chunks go to _current; no image number is read from them.
        _images[_current] = Image{{}, len.toInteger(), request.value(QStringLiteral("sha")).toByteArray()};
    }
    Image& image = _images[_current];
    // Counted before the offset is checked, so chunks that are turned away count as sent.
    image.sent += data.size();
    QCborMap body = rc_only(0);
    const qint64 expected = image.data.size();
    if (off != expected) {
        body.insert(QStringLiteral("off"), expected);
        return body;
    }
    if (off + data.size() > image.len)
        return rc_only(3);
    const bool last = off + data.size() == image.len;
    // With an alignment of 4, a chunk of 130 bytes keeps 128, and the answer makes the client send
    // the other 2 again. The last chunk is kept whole, or the image could never be completed.
    const qint64 kept = last ? data.size() : data.size() - data.size() % _settings.write_alignment;
    image.data.append(data.left(kept));
    // A lagging board owns up to a chunk only when it is sent again.
    body.insert(QStringLiteral("off"), lagging && off > 0 ? off : qint64(image.data.size()));
    return body;
}

QByteArray FakeSmpServer::frames(const SmpHeader& request, const QCborMap& body, int version,
                                 bool bad_crc, bool wrong_sequence) const
{
    // Starts from the request's header, so group, command and sequence number are echoed.
    SmpHeader header = request;
    header.op = answer_op(request.op);
    header.version = version;
    header.flags = 0;
    if (wrong_sequence)
        header.sequence = std::uint8_t(request.sequence ^ 0x80);
    const QByteArray payload = cbor(body, _settings.indefinite_maps);
    // The length is known only once the body is encoded, and must be set before the header is.
    header.length = std::uint16_t(payload.size());
    const QByteArray message = encode_header(header) + payload;
    return bad_crc ? frames_with_bad_crc(message) : encode_frames(message);
}

QByteArray FakeSmpServer::console_line(int n)
{
    return "[00:00:" + QByteArray::number(n).rightJustified(6, '0') + "] <inf> app: still waiting for the host\r\n";
}

QByteArray FakeSmpServer::image(int number) const
{
    // Uses find, so asking about an unknown image gives an empty result and adds no entry.
    const auto it = _images.find(number);
    return it == _images.end() ? QByteArray() : it->second.data;
}

qint64 FakeSmpServer::bytes_sent(int number) const
{
    const auto it = _images.find(number);
    return it == _images.end() ? 0 : it->second.sent;
}

bool FakeSmpServer::image_verified(int number) const
{
    const auto it = _images.find(number);
    // An incomplete image fails without hashing. One sent without a hash fails below, as an empty
    // value never equals a SHA-256.
    if (it == _images.end() || it->second.data.size() != it->second.len)
        return false;
    return QCryptographicHash::hash(it->second.data, QCryptographicHash::Sha256) == it->second.sha;
}

}  // namespace ostravel::test
