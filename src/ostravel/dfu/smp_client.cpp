/*
 * Sends SMP requests over a serial line and waits for the answer to each, one at a time. connect()
 * must succeed before the first request: it opens the line, drops stale input and resets what is
 * remembered about answers. A request numbers its header, writes the framed message and then feeds
 * whatever arrives to the decoder until a matching answer, a failure or the deadline. Numbers that
 * timed out are remembered, so that their late answers can be skipped by later requests. Failures
 * leave as exceptions that tell a lost line, a timeout, an unreadable answer and a stop apart.
 */
#include "ostravel/dfu/smp_client.h"

#include "ostravel/dfu/smp_failures.h"
#include "ostravel/dfu/smp_logging.h"

#include <QCborValue>
#include <QDeadlineTimer>
#include <QRandomGenerator>

#include <thread>

namespace ostravel::dfu {

namespace {

// How long to wait before trying a line that would not open again.
constexpr Milliseconds OPEN_RETRY{100};

QString fault_text(FrameDecoder::Fault fault)
{
    switch (fault) {
    case FrameDecoder::Fault::BadBase64: return QStringLiteral("a frame was not valid base64");
    case FrameDecoder::Fault::BadLength: return QStringLiteral("a packet's length did not match");
    case FrameDecoder::Fault::BadCrc: return QStringLiteral("a packet failed its CRC");
    case FrameDecoder::Fault::LineTooLong: return QStringLiteral("a frame line was too long");
    case FrameDecoder::Fault::PacketTooLarge: return QStringLiteral("a packet was too large");
    case FrameDecoder::Fault::None: break;
    }
    return {};
}

TransportLost lost(const LineError& error)
{
    const QString message = QString::fromStdString(error.what());
    // The cause keeps the write time-out flag, so a board that stopped taking bytes can still be
    // told from a line that broke.
    return TransportLost(QStringLiteral("the serial line failed"),
                         TransportLost::Cause{message, error.write_timeout()});
}

}  // namespace

SmpClient::SmpClient(std::unique_ptr<SerialLine> line, SmpTimeouts timeouts)
    : _line(std::move(line)), _timeouts(timeouts),
      // An answer left over from an earlier client seldom carries a number this one uses.
      _next_sequence(std::uint8_t(QRandomGenerator::global()->bounded(256)))
{
}

SmpClient::~SmpClient() { close(); }

void SmpClient::stop_if_asked() const
{
    // The stop function is optional; without one the waits end only by their own outcome.
    if (_stop && _stop())
        throw WaitStopped("the client was told to stop");
}

void SmpClient::connect()
{
    const QDeadlineTimer deadline(_timeouts.connect.count());
    for (;;) {
        stop_if_asked();
        try {
            _line->open();
            break;
        } catch (const LineSetupError& error) {
            // Setting up the line would fail again in the same way, so this ends the attempt at
            // once, while a line that will not open is retried until the deadline.
            throw SystemIoFailure(QString::fromStdString(error.what()));
        } catch (const LineOpenError& error) {
            // The deadline is tested only after a failed attempt, so the line is tried at least
            // once, even with a time-out of zero.
            if (deadline.hasExpired()) {
                throw SmpTimeout(QStringLiteral("the port did not open within ")
                                 + QString::number(_timeouts.connect.count())
                                 + QStringLiteral(" ms: ") + QString::fromStdString(error.what()));
            }
            qCDebug(lcSmp) << "the port would not open yet:" << error.what();
        }
        // The pause is cut to the time left: with 40 ms to go it lasts 40 ms and not 100, and one
        // last attempt follows. It is slept in slices of at most STOP_CHECK so that a stop is
        // noticed soon.
        const QDeadlineTimer retry(std::min<qint64>(OPEN_RETRY.count(), deadline.remainingTime()));
        while (!retry.hasExpired()) {
            stop_if_asked();
            std::this_thread::sleep_for(std::min(STOP_CHECK, Milliseconds(retry.remainingTime())));
        }
    }
    // Set before the input is discarded, so that close() still closes the line if that throws.
    _open = true;
    try {
        _line->discard_input();
    } catch (const LineError& error) {
        throw lost(error);
    }
    // Half a frame, timed-out numbers and the fact of an answer all belong to the previous
    // connection and must not affect this one.
    _decoder.reset();
    _expired.clear();
    _answered = false;
}

void SmpClient::close() noexcept
{
    if (_open) {
        _line->close();
        _open = false;
    }
}

SmpMessage SmpClient::request(SmpOp op, std::uint16_t group, std::uint8_t command,
                              const QCborMap& body, Milliseconds answer_timeout)
{
    return request(
        op, group, command, [&body](const SmpHeader& header) { return encode_message(header, body); },
        answer_timeout);
}

SmpMessage SmpClient::request(SmpOp op, std::uint16_t group, std::uint8_t command, const MessageWriter& write,
                              Milliseconds answer_timeout)
{
    SmpHeader header;
    header.op = op;
    header.group = group;
    header.command = command;
    // The number is eight bits wide and goes from 255 back to 0, so numbers come round again after
    // 256 requests.
    header.sequence = _next_sequence++;
    // The number now belongs to this request. Left in the set, an answer with this number but the
    // wrong command would be skipped as late and not reported.
    _expired.erase(header.sequence);
    const QByteArray message = write(header);
    const QByteArray frames = encode_frames(message);
    try {
        _line->write(frames, _timeouts.write);
    } catch (const LineError& error) {
        throw lost(error);
    }
    // Counted only once the write has gone through; a failed write leaves both totals as they
    // were.
    ++_requests;
    _bytes_written += frames.size();
    return await_answer(header, answer_timeout);
}

SmpMessage SmpClient::await_answer(const SmpHeader& sent, Milliseconds answer_timeout)
{
    // The deadline holds whatever arrives meanwhile: a port that streams console text, or
    // frames of no use, must not keep the wait going.
    const qint64 deadline = _line->now_ms() + answer_timeout.count();
    for (;;) {
        stop_if_asked();
        const qint64 left = deadline - _line->now_ms();
        if (left <= 0) {
            _expired.insert(sent.sequence);
            throw SmpTimeout(QStringLiteral("no answer to request %1 within %2 ms")
                                 .arg(sent.sequence)
                                 .arg(answer_timeout.count()));
        }
        QByteArray bytes;
        try {
            // Each read is limited to STOP_CHECK, so the loop gets back to the stop test and the
            // deadline even when the line is silent.
            bytes = _line->read(Milliseconds(std::min<qint64>(left, STOP_CHECK.count())));
        } catch (const LineError& error) {
            throw lost(error);
        }
        for (const auto& item : _decoder.feed(bytes)) {
            if (item.fault != FrameDecoder::Fault::None)
                throw AnswerUnreadable(fault_text(item.fault));
            QString why;
            const auto answer = decode_message(item.message, &why);
            if (!answer)
                throw AnswerUnreadable(why);
            const SmpHeader& got = answer->header;
            const bool awaited = got.sequence == sent.sequence;
            // The number alone is not enough: the operation, group and command must fit as well
            // before the answer is handed back.
            if (awaited && got.op == answer_op(sent.op) && got.group == sent.group
                && got.command == sent.command) {
                _answered = true;
                return *answer;
            }
            if (_expired.count(got.sequence)) {
                qCDebug(lcSmp) << "skipped the late answer to request" << got.sequence;
                continue;
            }
            // Until this connection has had its first matching answer, strays are put down to an
            // earlier client and skipped. After that, an answer that does not fit is an error,
            // unless its number is one that timed out.
            if (!_answered) {
                qCDebug(lcSmp) << "skipped an answer numbered" << got.sequence
                               << "that the board owed an earlier client";
                continue;
            }
            if (!awaited) {
                throw AnswerOutOfSequence(QStringLiteral("request %1 was answered by %2")
                                              .arg(sent.sequence)
                                              .arg(got.sequence));
            }
            throw AnswerUnreadable(QStringLiteral("the answer to request %1 is for group %2 "
                                                  "command %3")
                                       .arg(sent.sequence)
                                       .arg(got.group)
                                       .arg(got.command));
        }
    }
}

int SmpClient::receive_buffer()
{
    SmpMessage answer;
    try {
        answer = request(SmpOp::Read, OS_GROUP, OS_PARAMETERS_COMMAND, QCborMap(), _timeouts.answer);
    } catch (const SmpTimeout&) {
        qCInfo(lcSmp) << "the board did not answer the parameters query; chunks are sized for"
                      << FALLBACK_RECEIVE_BUFFER << "bytes";
        return FALLBACK_RECEIVE_BUFFER;
    }
    const QCborValue size = answer.body.value(QStringLiteral("buf_size"));
    if (size.isInteger() && size.toInteger() >= SMALLEST_RECEIVE_BUFFER) {
        // Larger values are cut to 65535, so an advertised 70000 gives 65535. Values below
        // SMALLEST_RECEIVE_BUFFER do not get here and are treated like a missing one.
        const int buffer = int(std::min<qint64>(size.toInteger(), 0xffff));
        qCInfo(lcSmp) << "the board advertises a receive buffer of" << buffer << "bytes";
        return buffer;
    }
    qCInfo(lcSmp).noquote() << "the board does not advertise its receive buffer ("
                            << QCborValue(answer.body).toDiagnosticNotation()
                            << "); chunks are sized for" << FALLBACK_RECEIVE_BUFFER << "bytes";
    return FALLBACK_RECEIVE_BUFFER;
}

}  // namespace ostravel::dfu
