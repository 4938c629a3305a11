/*
 * Checks the layers that turn SMP messages into serial frames and back: header, CRC, base64 lines,
 * CBOR body, and the sizes computed for upload chunks. Fixed byte strings pin the format itself,
 * while round trips and comparisons between two ways of computing a result cover many sizes. On
 * the wire a packet is a 16-bit length, the message and a CRC, cut into lines of base64 with a
 * marker in front of each. A FrameDecoder keeps unfinished input between calls to feed, so tests
 * of splitting or recovery must go on using the same one.
 */
#include "ostravel/dfu/smp_header.h"
#include "ostravel/dfu/smp_message.h"
#include "ostravel/dfu/smp_serial.h"

#include <QCborValue>
#include <QtTest>

using namespace ostravel::dfu;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Drops the items that carry a fault, so a fault shows up to the caller as a missing message. The
// decoder comes by reference because a packet may be spread over several calls.
std::vector<QByteArray> decoded_messages(FrameDecoder& decoder, const QByteArray& bytes)
{
    std::vector<QByteArray> out;
    for (const auto& item : decoder.feed(bytes)) {
        if (item.fault == FrameDecoder::Fault::None)
            out.push_back(item.message);
    }
    return out;
}

// Gives the same bytes for the same size: 11, 48, 85 and so on, modulo 256. As 37 is odd, any 256
// bytes in a row hold each value once, including the newline and marker bytes that base64 has to
// hide. The result is not a meaningful SMP message, and framing does not need one.
QByteArray message_of_size(int size)
{
    QByteArray message(size, '\0');
    for (int i = 0; i < size; ++i)
        message[i] = char((i * 37 + 11) & 0xff);
    return message;
}

}  // namespace

// QtTest stores column values in QVariant, which needs these types declared, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(SmpHeader)
Q_DECLARE_METATYPE(FrameDecoder::Fault)

class TestSmpCodec : public QObject
{
    Q_OBJECT
private slots:
    void header_bytes_data()
    {
        QTest::addColumn<SmpHeader>("header");
        QTest::addColumn<QByteArray>("bytes");
        // The bytes are operation and version, flags, length, group, sequence and command, with
        // length and group high byte first: 02 00 1234 0001 05 01.
        QTest::newRow("version 1 write")
            << SmpHeader{SmpOp::Write, 1, 0, 0x1234, 1, 5, 1} << hex("0200123400010501");
        // The first byte holds the operation in its low three bits and the version less one in the
        // next two: read is 0 and version 2 gives 1 << 3, hence 08.
        QTest::newRow("version 2 read")
            << SmpHeader{SmpOp::Read, 2, 0, 0, 0, 0xff, 6} << hex("080000000000ff06");
        QTest::newRow("write answer with flags")
            << SmpHeader{SmpOp::WriteAnswer, 1, 0x80, 0xffff, 0xabcd, 0, 0x42}
            << hex("0380ffffabcd0042");
    }
    void header_bytes()
    {
        QFETCH(SmpHeader, header);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encode_header(header).toHex(), bytes.toHex());
        const auto back = decode_header(bytes);
        QVERIFY(back);
        QVERIFY(*back == header);
    }

    void header_rejects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("short") << hex("02001234000105");
        // 0x22 is a version 1 write with bit 5 set, above the version bits. The next row, 0x12,
        // has 2 in the version bits, which means version 3.
        QTest::newRow("reserved bit") << hex("2200000000010501");
        QTest::newRow("version 3") << hex("1200000000010501");
        QTest::newRow("operation 4") << hex("0400000000010501");
    }
    void header_rejects()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!decode_header(bytes));
    }

    void crc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        // The well-known check value of this CRC; the empty row below shows that it starts from 0.
        QTest::newRow("check string") << QByteArray("123456789") << 0x31c3;
        QTest::newRow("empty") << QByteArray() << 0;
        // The same message is framed in known_packets, where these two bytes, 5a ec, close the
        // packet.
        QTest::newRow("parameters query") << hex("0000000100000006a0") << 0x5aec;
        QByteArray every_byte;
        for (int value = 0; value < 256; ++value)
            every_byte.append(char(value));
        QTest::newRow("every byte value once") << every_byte << 0x7e55;
        QTest::newRow("a kilobyte of 0xff") << QByteArray(1024, '\xff') << 0xc084;
    }
    void crc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        QCOMPARE(int(crc16_xmodem(bytes)), crc);
    }

    void known_packets_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("frames");
        // The base64 decodes to 00 0b, the nine message bytes and 5a ec: the length counts message
        // and CRC, 9 + 2 = 11, but not itself. The literal is split because a hex escape would
        // take the A that follows as another digit.
        QTest::newRow("parameters query")
            << hex("0000000100000006a0") << QByteArray("\x06\x09" "AAsAAAABAAAABqBa7A==\n");
        // Framing carries the body as it is; the indefinite map is not rewritten as a definite
        // one.
        QTest::newRow("indefinite answer")
            << hex("0100000600002a06bf62726308ff")
            << QByteArray("\x06\x09" "ABABAAAGAAAqBr9icmMI/1gr\n");
    }
    void known_packets()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, frames);
        QCOMPARE(encode_frames(message), frames);
        FrameDecoder decoder;
        const auto got = decoded_messages(decoder, frames);
        QCOMPARE(got.size(), size_t(1));
        QCOMPARE(got.front().toHex(), message.toHex());
    }

    // 89 bytes of message make a packet of 93 bytes, exactly one full line of base64.
    void frame_lines_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("lines");
        QTest::newRow("smallest") << 8 << 1;
        // 93 bytes give 124 characters of base64; with the two marker bytes and the newline the
        // line is 127 long.
        QTest::newRow("one full line") << 89 << 1;
        QTest::newRow("one byte more") << 90 << 2;
        QTest::newRow("two full lines") << 182 << 2;
        QTest::newRow("a kilobyte") << 1000 << 11;
        // 2044 + 4 = 2048 bytes, and 22 full lines hold only 2046, so a 23rd is needed for the
        // last two.
        QTest::newRow("two kilobytes") << 2044 << 23;
    }
    void frame_lines()
    {
        QFETCH(int, size);
        QFETCH(int, lines);
        const QByteArray frames = encode_frames(message_of_size(size));
        // framed_size has to predict the encoder's output exactly, newlines and markers included.
        QCOMPARE(int(frames.size()), framed_size(size));
        const QList<QByteArray> split = frames.split('\n');
        // The last line ends in a newline as well, so split gives one more, empty, piece.
        QCOMPARE(int(split.size()), lines + 1);
        QVERIFY(split.last().isEmpty());
        for (int i = 0; i < lines; ++i) {
            const QByteArray& line = split.at(i);
            QVERIFY2(line.size() + 1 <= FRAME_LINE_LIMIT, line.constData());
            // The first line of a packet starts with 06 09 and the following ones with 04 14,
            // which is how the decoder tells a new packet from a continuation.
            QCOMPARE(line.left(2), QByteArray(i == 0 ? "\x06\x09" : "\x04\x14"));
            // Each line is complete base64 by itself, so without its marker it comes in groups of
            // four.
            QCOMPARE((line.size() - 2) % 4, 0);
            // Only the last line may be shorter. The limit includes the newline that split
            // removed.
            if (i + 1 < lines)
                QCOMPARE(int(line.size()), FRAME_LINE_LIMIT - 1);
        }
    }

    void reassembly_across_splits_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("seven") << 7;
        QTest::newRow("one line") << FRAME_LINE_LIMIT;
        QTest::newRow("a line and one") << FRAME_LINE_LIMIT + 1;
        // 0 stands for the whole stream in one piece, as worked out for step below.
        QTest::newRow("all at once") << 0;
    }
    void reassembly_across_splits()
    {
        QFETCH(int, piece);
        const QByteArray first = message_of_size(700);
        const QByteArray second = message_of_size(40);
        // Lines without a marker are console output and have to vanish without leaving an item or
        // disturbing the packets around them.
        const QByteArray stream = QByteArray("boot banner\r\n") + encode_frames(first)
            + QByteArray("log line between packets\n") + encode_frames(second);
        FrameDecoder decoder;
        std::vector<QByteArray> got;
        const int step = piece > 0 ? piece : int(stream.size());
        for (qsizetype at = 0; at < stream.size(); at += step) {
            for (auto& m : decoded_messages(decoder, stream.mid(at, step)))
                got.push_back(m);
        }
        QCOMPARE(got.size(), size_t(2));
        QVERIFY(got[0] == first);
        QVERIFY(got[1] == second);
    }

    void carriage_returns_are_tolerated()
    {
        QByteArray frames = encode_frames(message_of_size(300));
        // A full line grows from 127 to 128 bytes, which the default limits still have to let
        // through.
        frames.replace("\n", "\r\n");
        FrameDecoder decoder;
        QCOMPARE(decoded_messages(decoder, frames).size(), size_t(1));
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<FrameDecoder::Fault>("fault");
        const QByteArray good = encode_frames(message_of_size(200));
        QByteArray bad_crc = QByteArray::fromBase64(good.mid(2, good.indexOf('\n') - 2));
        {
            // Flip the last byte of the message inside the packet and encode it again.
            QByteArray packet = QByteArray::fromBase64(
                QByteArray(good).replace("\x04\x14", "").replace("\x06\x09", "").replace("\n", ""));
            // The last two bytes are the CRC, so the third from the end is the last of the
            // message: index 201 of a 204-byte packet. The length stays right, which leaves the
            // CRC as the only thing that can fail.
            packet[packet.size() - 3] = char(packet.at(packet.size() - 3) ^ 0x01);
            bad_crc = QByteArray("\x06\x09") + packet.toBase64() + "\n";
        }
        QTest::newRow("corrupt crc") << bad_crc << FrameDecoder::Fault::BadCrc;
        QTest::newRow("invalid character")
            << QByteArray("\x06\x09" "AAsAAAAB*AAABqBa7A==\n") << FrameDecoder::Fault::BadBase64;
        // One "=" of the valid packet is missing, which leaves 19 characters.
        QTest::newRow("length not a multiple of four")
            << QByteArray("\x06\x09" "AAsAAAABAAAABqBa7A=\n") << FrameDecoder::Fault::BadBase64;
        // The first line announces 11 bytes and brings one of them. The second ends in padding
        // although more must follow, and the three lines together have to give a single fault.
        QTest::newRow("padding in a middle frame")
            << QByteArray("\x06\x09" "AAsA\n\x04\x14" "AA==\n\x04\x14" "AAAA\n")
            << FrameDecoder::Fault::BadBase64;
        QTest::newRow("empty frame") << QByteArray("\x06\x09\n") << FrameDecoder::Fault::BadBase64;
        // The length 9 agrees with the bytes that follow, but a header of 8 and a CRC of 2 need at
        // least 10.
        QTest::newRow("length below a header")
            << QByteArray("\x06\x09") + hex("0009000000000000000000").toBase64() + "\n"
            << FrameDecoder::Fault::BadLength;
        // The valid parameters query with two bytes after its CRC; the length still says 11, so
        // the surplus alone makes it fail.
        QTest::newRow("more bytes than the length")
            << QByteArray("\x06\x09") + hex("000b0000000100000006a05aec0000").toBase64() + "\n"
            << FrameDecoder::Fault::BadLength;
    }
    void faults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(FrameDecoder::Fault, fault);
        FrameDecoder decoder;
        const auto items = decoder.feed(bytes);
        // A broken packet is reported once, not once for each of its lines.
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items.front().fault, fault);
        // The decoder goes on with the next packet.
        const QByteArray next = message_of_size(30);
        const auto after = decoded_messages(decoder, encode_frames(next));
        QCOMPARE(after.size(), size_t(1));
        QVERIFY(after.front() == next);
    }

    void limits_data()
    {
        QTest::addColumn<int>("max_line");
        QTest::addColumn<int>("max_packet");
        QTest::addColumn<int>("size");
        QTest::addColumn<FrameDecoder::Fault>("fault");
        // The packet limit counts the length and the CRC as well: 1021 + 4 = 1025 just fits, and
        // 1022 makes 1026.
        QTest::newRow("largest packet passes") << 128 << 1025 << 1021 << FrameDecoder::Fault::None;
        QTest::newRow("one byte over") << 128 << 1025 << 1022 << FrameDecoder::Fault::PacketTooLarge;
        // With 0 as the packet limit, the 304-byte packet passes, so only the line length is
        // tested here and in the next row.
        QTest::newRow("line of 127 passes") << 127 << 0 << 300 << FrameDecoder::Fault::None;
        QTest::newRow("line of 127 over 126") << 126 << 0 << 300 << FrameDecoder::Fault::LineTooLong;
    }
    void limits()
    {
        QFETCH(int, max_line);
        QFETCH(int, max_packet);
        QFETCH(int, size);
        QFETCH(FrameDecoder::Fault, fault);
        FrameDecoder decoder({max_line, max_packet});
        const auto items = decoder.feed(encode_frames(message_of_size(size)));
        QVERIFY(!items.empty());
        // A message of several lines may bring more than one fault when its lines are too long, so
        // only the last item is compared.
        QCOMPARE(items.back().fault, fault);
    }

    void stray_and_interrupted_frames()
    {
        FrameDecoder decoder;
        const QByteArray lost = encode_frames(message_of_size(400));
        const QByteArray whole = message_of_size(50);
        // A continuation without its start, then a packet cut short by a new start.
        const QByteArray stream = lost.mid(lost.indexOf('\n') + 1)
            + lost.left(lost.indexOf('\n') + 1) + encode_frames(whole);
        const auto items = decoder.feed(stream);
        // Neither fragment is reported as a fault; both are dropped in silence and only the whole
        // packet comes out.
        QCOMPARE(items.size(), size_t(1));
        QVERIFY(items.front().message == whole);
    }

    void answers_definite_and_indefinite_data()
    {
        QTest::addColumn<QByteArray>("cbor");
        // Both rows hold rc 0 and off 1234 (19 04d2). a2 announces two pairs, while bf leaves the
        // count open until ff.
        QTest::newRow("definite") << hex("a262726300636f66661904d2");
        QTest::newRow("indefinite") << hex("bf62726300636f66661904d2ff");
    }
    void answers_definite_and_indefinite()
    {
        QFETCH(QByteArray, cbor);
        // The length has to be the exact size of the body, or decode_message would refuse the
        // message before its content matters.
        SmpHeader header{SmpOp::WriteAnswer, 1, 0, std::uint16_t(cbor.size()), 1, 7, 1};
        const auto message = decode_message(encode_header(header) + cbor);
        QVERIFY(message);
        QCOMPARE(message->header.sequence, std::uint8_t(7));
        QCOMPARE(message->body.value(QStringLiteral("off")).toInteger(), qint64(1234));
        QCOMPARE(message->body.value(QStringLiteral("rc")).toInteger(), qint64(0));
    }

    void messages_rejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("length larger than the body") << hex("0300000500010701a0");
        QTest::newRow("length smaller than the body") << hex("0300000100010701a0a0");
        // Here the length is right, 2, so the refusal has to come from the second map behind the
        // first.
        QTest::newRow("bytes after the map") << hex("0300000200010701a0a0");
        // The body is the integer 1: valid CBOR, but not a map.
        QTest::newRow("not a map") << hex("030000010001070101");
        // The map opens and gives the key "r", but neither a value nor the closing ff follows.
        QTest::newRow("unterminated map") << hex("0300000300010701bf6172");
        QTest::newRow("truncated header") << hex("03000001");
    }
    void messages_rejected()
    {
        QFETCH(QByteArray, bytes);
        QString why;
        QVERIFY(!decode_message(bytes, &why));
        // A refusal always has to come with a reason, as callers show or log nothing else about
        // the bytes.
        QVERIFY(!why.isEmpty());
    }

    void requests_use_definite_maps()
    {
        const QByteArray bytes = encode_message({SmpOp::Read, 1, 0, 0, OS_GROUP, 0, OS_PARAMETERS_COMMAND}, {});
        // The header went in with length 0 and comes out with 1, the size of the empty map a0, so
        // the encoder sets the length itself.
        QCOMPARE(bytes.toHex(), hex("0000000100000006a0").toHex());
        UploadChunk chunk{3, 1000, QByteArray(32, 'x'), 0, QByteArray(10, 'd')};
        const QByteArray upload = encode_message({SmpOp::Write, 1, 0, 0, IMAGE_GROUP, 1, 1}, upload_body(chunk));
        // The byte after the header opens the map: a5 is a definite map of five pairs.
        QCOMPARE(std::uint8_t(upload.at(SMP_HEADER_SIZE)), std::uint8_t(0xa5));  // five pairs
        const auto back = decode_message(upload);
        QVERIFY(back);
        QCOMPARE(back->body.value(QStringLiteral("image")).toInteger(), qint64(3));
        QCOMPARE(back->body.value(QStringLiteral("len")).toInteger(), qint64(1000));
        QCOMPARE(back->body.value(QStringLiteral("data")).toByteArray(), QByteArray(10, 'd'));
        // An offset other than 0 makes this a later chunk, and the pairs that describe the whole
        // image are left out.
        chunk.offset = 500;
        QCOMPARE(upload_body(chunk).size(), qsizetype(2));  // later chunks carry off and data
    }

    // The upload request written straight from a chunk is the very message the generic encoder
    // makes, at every width of its numbers and lengths.
    void upload_request_written_directly_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("size");
        QTest::newRow("first chunk") << qint64(0) << qint64(1000) << 0 << 400;
        QTest::newRow("first chunk, network core, large image") << qint64(0) << qint64(70000) << 3 << 23;
        QTest::newRow("no data") << qint64(0) << qint64(0) << 0 << 0;
        // CBOR puts numbers and lengths up to 23 into the first byte and needs one more byte from
        // 24. The following rows cross the next steps, at 256, 65536 and 2^32, where a number
        // takes 2, 4 and 8 bytes.
        QTest::newRow("offset 23, data 24") << qint64(23) << qint64(1 << 20) << 0 << 24;
        QTest::newRow("offset 24, data 255") << qint64(24) << qint64(1 << 20) << 0 << 255;
        QTest::newRow("offset 255, data 256") << qint64(255) << qint64(1 << 20) << 0 << 256;
        QTest::newRow("offset 65535") << qint64(65535) << qint64(1 << 20) << 0 << 1000;
        QTest::newRow("offset 65536, data 65536") << qint64(65536) << qint64(1 << 20) << 0 << 65536;
        QTest::newRow("offset above 32 bits") << (qint64(1) << 32) << (qint64(1) << 33) << 0 << 17;
    }
    void upload_request_written_directly()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, total);
        QFETCH(int, image);
        QFETCH(int, size);
        const QByteArray data = QByteArray(size, 'd');
        const UploadChunk chunk{image, total, QByteArray(32, 's'), offset, data};
        const SmpHeader header{SmpOp::Write, SMP_VERSION_1, 0, 0, IMAGE_GROUP, 77, IMAGE_UPLOAD_COMMAND};
        // The direct encoder has to agree byte for byte, including the order of the pairs; hex
        // makes a difference readable.
        QCOMPARE(encode_upload_request(header, chunk).toHex(), encode_message(header, upload_body(chunk)).toHex());
    }

    void chunk_capacity_fills_the_buffer_data()
    {
        QTest::addColumn<int>("buffer");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("512, first chunk") << 512 << qint64(0);
        // Worked through: header 8, map 1, off with its 3-byte number 7, data with its 3-byte head
        // 8, length and CRC 4. That is 28 bytes, which leaves 484 for data.
        QTest::newRow("512, later chunk") << 512 << qint64(4096);
        QTest::newRow("1024, large offset") << 1024 << qint64(70000);
        QTest::newRow("2048, first chunk") << 2048 << qint64(0);
        QTest::newRow("300, byte-string head shrinks") << 300 << qint64(20);
        QTest::newRow("65535") << 65535 << qint64(1 << 20);
    }
    void chunk_capacity_fills_the_buffer()
    {
        QFETCH(int, buffer);
        QFETCH(qint64, offset);
        UploadChunk chunk{0, 16 << 20, QByteArray(32, 's'), offset, {}};
        const int n = chunk_capacity(buffer, chunk);
        QVERIFY(n > 0);
        // Measures a chunk by really encoding it, so the capacity is held against the encoder and
        // not against a second copy of the same sum.
        const auto packet_of = [&](int size) {
            chunk.data = QByteArray(size, 'd');
            return packet_size(int(encode_message({SmpOp::Write, 1, 0, 0, IMAGE_GROUP, 0, 1},
                                                  upload_body(chunk)).size()));
        };
        QVERIFY(packet_of(n) <= buffer);
        // Together with the line above this proves the largest possible size: n bytes fit and n +
        // 1 do not.
        QVERIFY(packet_of(n + 1) > buffer);
    }

    void chunk_capacity_of_a_tiny_buffer_is_zero()
    {
        // The 8-byte header and the 32-byte string of a first chunk already fill 40 bytes before
        // any key is counted. The answer is 0 and not a negative size.
        QCOMPARE(chunk_capacity(40, UploadChunk{0, 100, QByteArray(32, 's'), 0, {}}), 0);
    }
};

QTEST_GUILESS_MAIN(TestSmpCodec)
#include "tst_smp_codec.moc"
