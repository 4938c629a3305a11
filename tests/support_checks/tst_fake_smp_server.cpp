// The fake board's SMP server behaves as a bootloader's serial recovery was measured to.

#include "ostravel/dfu/smp_message.h"
#include "ostravel/dfu/smp_serial.h"
#include "support/fake_smp_server.h"

#include <QCborValue>
#include <QtTest>

using namespace ostravel::dfu;
using namespace ostravel::test;

namespace {

QByteArray write_request(std::uint8_t sequence, const UploadChunk& chunk)
{
    return encode_message({SmpOp::Write, SMP_VERSION_1, 0, 0, IMAGE_GROUP, sequence, IMAGE_UPLOAD_COMMAND},
                          upload_body(chunk));
}

// The one answer in `out`, decoded.
std::optional<SmpMessage> only_answer(const FakeSmpServer::Output& out)
{
    // Anything but one reply holding one faultless frame gives no value, so a test cannot mistake
    // a damaged or doubled answer for a good one.
    if (out.replies.size() != 1)
        return std::nullopt;
    FrameDecoder decoder;
    const auto items = decoder.feed(out.replies.front().bytes);
    if (items.size() != 1 || items.front().fault != FrameDecoder::Fault::None)
        return std::nullopt;
    return decode_message(items.front().message);
}

// The data is filled with the low seven bits of the offset, so chunks from different offsets
// usually differ: offset 50 gives bytes of 50, offset 96 bytes of 96.
UploadChunk chunk(qint64 offset, int size, qint64 total = 4096)
{
    return UploadChunk{0, total, QByteArray(32, 's'), offset, QByteArray(size, char(offset & 0x7f))};
}

}  // namespace

// Hands encoded frames straight to receive() and inspects what it returns, so neither a port nor
// an event loop is needed.
class TestFakeSmpServer : public QObject
{
    Q_OBJECT
private slots:
    void parameters_query_is_not_supported()
    {
        FakeSmpServer board;
        const auto answer = only_answer(board.receive(encode_frames(
            encode_message({SmpOp::Read, SMP_VERSION_1, 0, 0, OS_GROUP, 9, OS_PARAMETERS_COMMAND}, {}))));
        QVERIFY(answer);
        // The answer repeats the request's sequence number, by which a client matches the two.
        QCOMPARE(answer->header.sequence, std::uint8_t(9));
        QCOMPARE(answer->header.op, SmpOp::ReadAnswer);
        QCOMPARE(answer->body.value(QStringLiteral("rc")).toInteger(), qint64(8));
    }

    void answers_are_indefinite_maps_in_frames_of_124_characters()
    {
        SmpBoardSettings settings;
        settings.write_alignment = 1;
        FakeSmpServer board(settings);
        const auto out = board.receive(encode_frames(write_request(1, chunk(0, 500))));
        QCOMPARE(out.replies.size(), size_t(1));
        const QByteArray bytes = out.replies.front().bytes;
        // Skips the two-byte frame start, decodes the base64 up to the first line end, then drops
        // ten bytes: two of packet length and eight of SMP header. What remains starts with the
        // CBOR body.
        const QByteArray body = QByteArray::fromBase64(bytes.mid(2, bytes.indexOf('\n') - 2)).mid(10);
        // 0xbf opens a CBOR map of indefinite length.
        QCOMPARE(std::uint8_t(body.at(0)), std::uint8_t(0xbf));
        // Splitting removes the line end, so one is added back before comparing with the limit.
        for (const QByteArray& line : bytes.split('\n'))
            QVERIFY(line.size() + 1 <= FRAME_LINE_LIMIT);
    }

    void receive_buffer_and_line_limits_data()
    {
        // `data` < 0 fills the packet to 1025 bytes and adds -1 - data bytes.
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("max_line");
        QTest::addColumn<bool>("answered");
        QTest::newRow("packet of 1025 bytes passes") << -1 << 128 << true;
        QTest::newRow("packet of 1026 bytes is dropped") << -2 << 128 << false;
        // Both limits are inclusive: 127 bytes pass a limit of 127 and fail one of 126, just as
        // 1025 bytes pass above and 1026 do not.
        QTest::newRow("lines of 127 bytes pass a 127 limit") << 100 << 127 << true;
        QTest::newRow("lines of 127 bytes fail a 126 limit") << 100 << 126 << false;
    }
    void receive_buffer_and_line_limits()
    {
        QFETCH(int, data);
        QFETCH(int, max_line);
        QFETCH(bool, answered);
        SmpBoardSettings settings;
        settings.max_line = max_line;
        FakeSmpServer board(settings);
        // For -1 this is exactly the capacity of a 1025-byte packet, for -2 one byte more.
        const int size = data >= 0 ? data : chunk_capacity(1025, chunk(0, 0)) - 1 - data;
        const QByteArray message = write_request(1, chunk(0, size));
        // Confirms the packet size before it is sent: 1024 - (-1) = 1025 and 1024 - (-2) = 1026.
        // Without this a wrong capacity could make the row pass for another reason.
        if (data < 0)
            QCOMPARE(packet_size(int(message.size())), 1024 - data);
        const auto out = board.receive(encode_frames(message));
        QCOMPARE(!out.replies.empty(), answered);
        QCOMPARE(board.dropped(), answered ? 0 : 1);
    }

    void offsets_as_a_bootloader_answers_them()
    {
        SmpBoardSettings settings;
        settings.write_alignment = 16;
        // Large enough for the 4000-byte chunk below, which the default buffer would drop.
        settings.receive_buffer = 8192;
        FakeSmpServer board(settings);
        // Sends one chunk and returns the offset the board expects next, or -1 without a usable
        // answer. The board keeps its state between calls, so the order of the checks matters.
        const auto off = [&](const UploadChunk& c) {
            const auto answer = only_answer(board.receive(encode_frames(write_request(2, c))));
            return answer ? answer->body.value(QStringLiteral("off")).toInteger(-1) : -1;
        };
        // 100 rounded down to a multiple of 16 is 96; the last four bytes have to be sent again.
        QCOMPARE(off(chunk(0, 100)), qint64(96));       // only the aligned part is kept
        QCOMPARE(off(chunk(50, 10)), qint64(96));       // a wrong offset gets the expected one
        // 96 + 4000 reaches the total of 4096, which makes this the last chunk.
        QCOMPARE(off(chunk(96, 4000)), qint64(4096));   // the last chunk is kept whole
        QCOMPARE(off(chunk(0, 20)), qint64(16));        // offset 0 starts over
        // Only the 16 bytes kept from the restart remain of the 4096 held before.
        QCOMPARE(board.image(0).size(), qsizetype(16));
    }

    void a_corrupt_request_gets_no_answer()
    {
        FakeSmpServer board;
        QByteArray frames = encode_frames(write_request(3, chunk(0, 60)));
        // Position 10 lies past the frame start and the encoded length. Swapping A and B keeps the
        // base64 valid and changes the content, so it is the checksum that has to catch it.
        frames[10] = frames.at(10) == 'A' ? 'B' : 'A';
        QVERIFY(board.receive(frames).replies.empty());
        QCOMPARE(board.dropped(), 1);
        // A damaged packet counts as dropped and does not reach the request counter.
        QCOMPARE(board.requests(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFakeSmpServer)
#include "tst_fake_smp_server.moc"
