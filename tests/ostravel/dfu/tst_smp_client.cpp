/*
 * Runs the SMP client against a scripted serial line that hands out prepared bytes and keeps its
 * own clock, so timeouts pass without real waiting. Answers are written as JSON, turned into CBOR
 * and framed with the library's own encoders. The client owns the line, while the test keeps the
 * buffer that collects the written bytes, so that buffer has to be declared before the client.
 * Where answers are scripted, number_from(0) precedes connect, receive_buffer then sends the
 * parameters query as request 0, and a write follows as request 1.
 */
#include "ostravel/dfu/smp_client.h"
#include "ostravel/dfu/smp_failures.h"
#include "ostravel/dfu/smp_upload.h"
#include "ostravel/dfu/upload_errors.h"
#include "ostravel/strings.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QtTest>

#include <deque>
#include <set>

using namespace ostravel;
using namespace ostravel::dfu;

namespace {

// Whole JSON numbers become CBOR integers and quoted ones stay strings, which lets a row give a
// field the wrong type. Text that does not parse would give an empty map without any error.
QCborMap map_of(const char* json)
{
    return QCborValue::fromJsonValue(QJsonDocument::fromJson(json).object()).toMap();
}

// A line whose reads hand out exactly what the test scripted, one entry per read; an empty
// entry, like the end of the script, is a silence that outlasts any wait, on the line's clock.
class ScriptedLine final : public SerialLine
{
public:
    // The buffer behind written is borrowed and must outlive the line. An empty setup_error lets
    // open succeed.
    explicit ScriptedLine(std::deque<QByteArray> reads, QByteArray* written, QString setup_error = {})
        : _reads(std::move(reads)), _written(written), _setup_error(std::move(setup_error))
    {
    }
    void open() override
    {
        if (!_setup_error.isEmpty())
            throw LineSetupError(_setup_error.toStdString());
    }
    void write(const QByteArray& bytes, Milliseconds) override { *_written += bytes; }
    // The wait passed in is ignored. Entries come back one per read and are never joined or cut,
    // so a row decides exactly where the stream is split.
    QByteArray read(Milliseconds) override
    {
        QByteArray next;
        if (!_reads.empty()) {
            next = _reads.front();
            _reads.pop_front();
        }
        // A silence moves the clock on by an hour, 3,600,000 ms, so a deadline measured with
        // now_ms has passed by the next look at it.
        if (next.isEmpty())
            _now_ms += 3600 * 1000;
        return next;
    }
    // The script is what arrives after the line opened: nothing waits before it.
    void discard_input() override {}
    void close() noexcept override {}
    qint64 now_ms() const override { return _now_ms; }

private:
    std::deque<QByteArray> _reads;
    // Moves only on a silent read, so reads that deliver bytes take no time at all.
    qint64 _now_ms = 0;
    QByteArray* _written;
    QString _setup_error;
};

// Builds the board's answer to the parameters query. The header's length is given as 0 because
// encode_message fills in the real one.
QByteArray answer(std::uint8_t sequence, const char* json)
{
    return encode_frames(encode_message(
        {SmpOp::ReadAnswer, SMP_VERSION_1, 0, 0, OS_GROUP, sequence, OS_PARAMETERS_COMMAND}, map_of(json)));
}

// The group can be replaced to make an answer whose number is right but which belongs to another
// command group.
QByteArray write_answer(std::uint8_t sequence, const char* json, std::uint16_t group = IMAGE_GROUP)
{
    return encode_frames(encode_message(
        {SmpOp::WriteAnswer, SMP_VERSION_1, 0, 0, group, sequence, IMAGE_UPLOAD_COMMAND}, map_of(json)));
}

}  // namespace

class TestSmpClient : public QObject
{
    Q_OBJECT
private slots:
    void write_answers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("offset");  // -1: the answer is a failure
        QTest::addColumn<QString>("sentence");
        const auto ok = [](const char* json, qint64 off) {
            QTest::newRow(json) << QByteArray(json) << off << QString();
        };
        const auto fails = [](const char* json, const QString& sentence) {
            QTest::newRow(json) << QByteArray(json) << qint64(-1) << sentence;
        };
        ok(R"({"rc": 0, "off": 100})", 100);
        // A missing rc counts as success as long as off is there.
        ok(R"({"off": 4096})", 4096);
        ok(R"({"rc": 0, "off": 4096, "match": true})", 4096);
        // 4096 is the highest offset the call below accepts, so 4097 cannot be a true
        // acknowledgement and is refused rather than cut down to the limit.
        fails(R"({"rc": 0, "off": 4097})", strings::UPLOAD_NOT_UNDERSTOOD);
        fails(R"({"rc": 0, "off": -1})", strings::UPLOAD_NOT_UNDERSTOOD);
        fails(R"({"rc": 0, "off": "10"})", strings::UPLOAD_NOT_UNDERSTOOD);
        fails(R"({"rc": "0", "off": 10})", strings::UPLOAD_NOT_UNDERSTOOD);
        // An err that is no map is refused as unreadable; the next row has the proper form, a
        // group with its own error number.
        fails(R"({"err": 5})", strings::UPLOAD_NOT_UNDERSTOOD);
        fails(R"({"err": {"group": 1, "rc": 9}})",
              "the board refused the write: no free slot (SMP image error 9, NO_FREE_SLOT)");
        fails(R"({"rc": 2, "rsn": "busy"})",
              "the board refused the write: insufficient memory (SMP error 2, ENOMEM) — the board "
              "said “busy”");
        // A non-zero rc decides the outcome, and the offset next to it is not used.
        fails(R"({"rc": 6, "off": 10})",
              "the board refused the write: the current state disallows the command (SMP error 6, "
              "EBADSTATE)");
        // The offset alone would pass; match being false turns the answer into a failure.
        fails(R"({"rc": 0, "off": 4096, "match": false})", strings::UPLOAD_MISMATCH);
        // Negative codes get a sentence of their own with the bare number, as opposed to the named
        // errors above.
        fails(R"({"rc": -5})", strings::fill(strings::UPLOAD_LEGACY_CODE, {{"code", "-5"}}));
        // Success without an offset does not say where to go on, so it cannot be used, just like
        // the empty map below.
        fails(R"({"rc": 0})", strings::UPLOAD_ANSWER_UNUSABLE);
        fails(R"({})", strings::UPLOAD_ANSWER_UNUSABLE);
    }
    void write_answers()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, offset);
        QFETCH(QString, sentence);
        // Both outcomes are covered: a return value can't equal the -1 of a failure row unless the
        // function really gave it, and an unexpected exception is compared with an empty sentence
        // and fails.
        try {
            QCOMPARE(acknowledged_offset(map_of(json), 4096), offset);
            QVERIFY(sentence.isEmpty());
        } catch (const SmpFailure& failure) {
            QCOMPARE(describe_upload_error(failure, true), sentence);
        }
    }

    void answers_matched_to_their_request_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<int>("buffer");        // what the parameters query gave
        QTest::addColumn<QString>("sentence");  // empty: the second request is answered
        // Request 0 is the parameters query, request 1 a write.
        const QByteArray write_ok = write_answer(1, R"({"rc": 0, "off": 4})");
        // Error 8 answers request 0 without a size, so the client settles on
        // FALLBACK_RECEIVE_BUFFER.
        const QByteArray not_supported = answer(0, R"({"rc": 8})");
        // The silent first read makes the client give up request 0. Its answer then arrives while
        // request 1 is awaited, in one read with the first 20 bytes of the write's answer, so the
        // client must skip a whole message and still keep the partial one.
        QTest::newRow("the late answer to a request given up is skipped")
            << QList<QByteArray>{{}, not_supported + write_ok.left(20), write_ok.mid(20)}
            << FALLBACK_RECEIVE_BUFFER << QString();
        // Answers the board owed an earlier client come before its first answer to this one,
        // under any number, also that of the request awaited.
        QTest::newRow("answers before the board's first are skipped")
            << QList<QByteArray>{write_answer(9, R"({"rc": 0, "off": 4})")
                                     + write_answer(0, R"({"rc": 0, "off": 8})")
                                     + answer(0, R"({"buf_size": 2048})"),
                                 write_ok}
            << 2048 << QString();
        // Number 7 was never sent, and the board has already answered this client, so the answer
        // cannot be skipped as a leftover.
        QTest::newRow("an answer to no request of ours")
            << QList<QByteArray>{not_supported, write_answer(7, R"({"rc": 0, "off": 4})")}
            << FALLBACK_RECEIVE_BUFFER << QString(strings::UPLOAD_OUT_OF_SEQUENCE);
        // Request 0 was already answered here, so a second answer to it is an error. In the first
        // row request 0 was given up unanswered, and its one late answer is skipped.
        QTest::newRow("another answer to an earlier request")
            << QList<QByteArray>{not_supported, not_supported + write_ok} << FALLBACK_RECEIVE_BUFFER
            << QString(strings::UPLOAD_OUT_OF_SEQUENCE);
        // The number matches request 1, but the group does not, so the number alone is not enough
        // to accept an answer.
        QTest::newRow("an answer from another group")
            << QList<QByteArray>{not_supported, write_answer(1, R"({"rc": 0, "off": 4})", OS_GROUP)}
            << FALLBACK_RECEIVE_BUFFER << QString(strings::UPLOAD_NOT_UNDERSTOOD);
        QTest::newRow("console noise around the answer")
            << QList<QByteArray>{{}, "*** Booting ***\r\n" + write_ok + "[00:01] log\n"}
            << FALLBACK_RECEIVE_BUFFER << QString();
    }
    void answers_matched_to_their_request()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(int, buffer);
        QFETCH(QString, sentence);
        QByteArray written;
        SmpClient client(std::make_unique<ScriptedLine>(std::deque<QByteArray>(reads.begin(), reads.end()),
                                                        &written),
                         SmpTimeouts{});
        // Fixes the first number, without which the scripted answers to 0 and 1 would not match
        // the requests.
        client.number_from(0);
        client.connect();
        try {
            // This call sends the query, so it has to come before the write for the write to
            // become request 1.
            QCOMPARE(client.receive_buffer(), buffer);
            const auto got = client.request(SmpOp::Write, IMAGE_GROUP, IMAGE_UPLOAD_COMMAND,
                                            upload_body({0, 4, QByteArray(32, 's'), 0, "abcd"}),
                                            Milliseconds(100));
            QVERIFY(sentence.isEmpty());
            QCOMPARE(got.header.sequence, std::uint8_t(1));
            // The chunk is the whole 4-byte image, so an offset of 4 acknowledges all of it.
            QCOMPARE(got.body.value(QStringLiteral("off")).toInteger(), qint64(4));
        } catch (const SmpFailure& failure) {
            QCOMPARE(describe_upload_error(failure, true), sentence);
        }
        // Checked after failures too: in each row both requests go out, and the bytes counted are
        // the framed ones the line received.
        QCOMPARE(client.requests_sent(), 2);
        QCOMPARE(client.bytes_written(), qint64(written.size()));
    }

    // So that an answer left over from an earlier client seldom carries a number the next one
    // uses, each client numbers its requests from a number of its own.
    void clients_number_their_requests_from_numbers_of_their_own()
    {
        std::set<int> firsts;
        for (int i = 0; i < 16; ++i) {
            QByteArray written;
            // With an empty script the query meets only silence. The result of receive_buffer
            // doesn't matter, as the number is read back from the bytes written.
            SmpClient client(std::make_unique<ScriptedLine>(std::deque<QByteArray>{}, &written), SmpTimeouts{});
            client.connect();
            client.receive_buffer();
            FrameDecoder decoder;
            const auto items = decoder.feed(written);
            // Exactly one framed message: the query is not sent again when it goes unanswered.
            QCOMPARE(items.size(), size_t(1));
            const auto query = decode_message(items.front().message);
            QVERIFY(query);
            firsts.insert(query->header.sequence);
        }
        // Sixteen draws of 256 numbers hardly ever give fewer than 8 different ones.
        QVERIFY2(firsts.size() >= 8, qPrintable(QString::number(firsts.size())));
    }

    void parameters_answers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("buffer");
        QTest::newRow("advertised") << QByteArray(R"({"buf_size": 2048, "buf_count": 4})") << 2048;
        QTest::newRow("not supported") << QByteArray(R"({"rc": 8})") << FALLBACK_RECEIVE_BUFFER;
        QTest::newRow("another error") << QByteArray(R"({"rc": 3})") << FALLBACK_RECEIVE_BUFFER;
        // An advertised size that is too small is replaced by the fallback and not used as it is.
        QTest::newRow("too small to use") << QByteArray(R"({"buf_size": 64})") << FALLBACK_RECEIVE_BUFFER;
        // The length at the head of a packet has 16 bits, so 100000 is cut down to 0xffff.
        QTest::newRow("larger than a packet can be")
            << QByteArray(R"({"buf_size": 100000})") << 0xffff;
    }
    void parameters_answers()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, buffer);
        QByteArray written;
        SmpClient client(std::make_unique<ScriptedLine>(std::deque<QByteArray>{answer(0, json)}, &written),
                         SmpTimeouts{});
        client.number_from(0);
        client.connect();
        QCOMPARE(client.receive_buffer(), buffer);
    }

    // The reason given by the line has to reach the user word for word, with nothing put around
    // it.
    void a_line_that_cannot_be_set_up_fails_at_once()
    {
        QByteArray written;
        SmpClient client(std::make_unique<ScriptedLine>(std::deque<QByteArray>{}, &written,
                                                        "Invalid argument"),
                         SmpTimeouts{});
        try {
            client.connect();
            // Without this the test would pass if connect returned normally.
            QFAIL("the line was set up");
        } catch (const SmpFailure& failure) {
            QCOMPARE(describe_upload_error(failure, false), QString("Invalid argument"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSmpClient)
#include "tst_smp_client.moc"
