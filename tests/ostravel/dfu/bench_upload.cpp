// Uploads a 1 MiB image through the real serial-port code to a board on a pseudo-terminal
// with a 2 KiB receive buffer, and prints the throughput, the round trips and the payload
// efficiency (image bytes per byte written). It checks the shape of the traffic, never a time.

#include "ostravel/dfu/smp_serial.h"
#include "ostravel/dfu/smp_upload.h"
#include "ostravel/dfu/uploader.h"
#include "support/fake_smp_port.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstdio>

using namespace ostravel::dfu;
using namespace ostravel::test;

class BenchUpload : public QObject
{
    Q_OBJECT
private slots:
    void one_mebibyte_with_a_two_kibibyte_buffer()
    {
        constexpr int BUFFER = 2048;
        SmpBoardSettings settings;
        settings.receive_buffer = BUFFER;
        settings.parameters = SmpParameters::Advertised;
        FakeSmpPort board(settings);
        QVERIFY2(board.is_open(), qPrintable(board.error()));

        QByteArray image(1 << 20, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 131 + (i >> 9)) & 0xff);

        QElapsedTimer clock;
        clock.start();
        const auto upload = Upload::start(board.device(), image, APP_CORE_IMAGE);
        QTRY_VERIFY_WITH_TIMEOUT(upload->done() || upload->error(), 120000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        QCOMPARE(upload->error(), std::nullopt);
        QVERIFY(board.inspect([&](const FakeSmpServer& s) { return s.image(APP_CORE_IMAGE) == image; }));

        const auto packets = board.inspect([](const FakeSmpServer& s) { return s.write_packets(); });
        const int round_trips = board.inspect([](const FakeSmpServer& s) { return s.requests(); });
        const double written = double(board.bytes_received());
        const double efficiency = double(image.size()) / written;
        // The best any client could do: every packet full and all of it image bytes.
        const double framing_bound = double(BUFFER) / framed_size(BUFFER - PACKET_OVERHEAD);
        std::printf("upload of %d bytes: %.0f bytes/s, %d round trips, %zu chunks, efficiency %.4f "
                    "(framing permits %.4f, %.1f%%)\n",
                    int(image.size()), image.size() / seconds, round_trips, packets.size(), efficiency,
                    framing_bound, 100.0 * efficiency / framing_bound);

        for (size_t i = 0; i + 1 < packets.size(); ++i)
            QVERIFY2(packets[i] > BUFFER - CHUNK_ALIGNMENT && packets[i] <= BUFFER,
                     qPrintable(QString::number(packets[i])));
        QCOMPARE(round_trips, int(packets.size()) + 1);
        QVERIFY(efficiency >= 0.95 * framing_bound);
    }
};

QTEST_GUILESS_MAIN(BenchUpload)
#include "bench_upload.moc"
