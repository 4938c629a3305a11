// Uploads images through the real serial-port code to a board on a pseudo-terminal and prints
// what each costs: the throughput, the round trips and the payload efficiency (image bytes per
// byte written) with a 2 KiB receive buffer; and with the 512- and 1024-byte buffers of real
// bootloaders, the upload thread's CPU time per chunk and its system calls per round trip.
//
// The costs are the upload thread's own, so the fake board's thread in the same process does
// not count. Each is taken on the upload thread when its line opens and when it closes: CPU
// time from getrusage(RUSAGE_THREAD); every system call from a perf counter of the kernel's
// raw_syscalls:sys_enter tracepoint on that thread, where the machine allows one (else "n/a");
// the read and write calls alone from /proc/thread-self/io (syscr, syscw); how often the thread
// blocked (voluntary context switches); and the calls through the line seam. It checks the
// shape of the traffic, never a time.

#include "ostravel/dfu/smp_serial.h"
#include "ostravel/dfu/smp_upload.h"
#include "ostravel/dfu/uploader.h"
#include "support/fake_smp_port.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ostravel::dfu;
using namespace ostravel::test;

namespace {

QByteArray bench_image(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 131 + (i >> 9)) & 0xff);
    return image;
}

// Counts the system calls the calling thread makes from now on; -1 where the machine does not
// allow such a counter.
int count_system_calls()
{
    QFile id(QStringLiteral("/sys/kernel/tracing/events/raw_syscalls/sys_enter/id"));
    if (!id.open(QIODevice::ReadOnly))
        return -1;
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.config = id.readAll().trimmed().toULongLong();
    return int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

qint64 system_calls_counted(int counter)
{
    qint64 count = -1;
    if (counter < 0 || ::read(counter, &count, sizeof count) != sizeof count)
        return -1;
    return count;
}

// What the calling thread has spent so far.
struct ThreadCost {
    double cpu_seconds = 0;
    qint64 read_calls = 0;
    qint64 write_calls = 0;
    qint64 blocked = 0;  // voluntary context switches

    static ThreadCost now()
    {
        ThreadCost cost;
        rusage usage{};
        if (getrusage(RUSAGE_THREAD, &usage) == 0) {
            cost.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            cost.blocked = usage.ru_nvcsw;
        }
        QFile io(QStringLiteral("/proc/thread-self/io"));
        if (io.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : io.readAll().split('\n')) {
                if (line.startsWith("syscr:"))
                    cost.read_calls = line.mid(6).trimmed().toLongLong();
                else if (line.startsWith("syscw:"))
                    cost.write_calls = line.mid(6).trimmed().toLongLong();
            }
        }
        return cost;
    }
    ThreadCost operator-(const ThreadCost& before) const
    {
        return {cpu_seconds - before.cpu_seconds, read_calls - before.read_calls,
                write_calls - before.write_calls, blocked - before.blocked};
    }
};

// What one upload spent between its line opening and closing, as its thread saw it.
struct Spent {
    std::mutex lock;
    ThreadCost at_open;
    ThreadCost total;
    qint64 system_calls = -1;
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
};

// The real line, with the upload thread's costs taken at its ends and its calls counted.
class CountingLine final : public SerialLine {
public:
    CountingLine(std::unique_ptr<SerialLine> line, std::shared_ptr<Spent> spent)
        : _line(std::move(line)), _spent(std::move(spent))
    {
    }
    void open() override
    {
        _line->open();
        const std::lock_guard<std::mutex> lock(_spent->lock);
        _spent->at_open = ThreadCost::now();
        _counter = count_system_calls();
        _opened = true;
    }
    void write(const QByteArray& bytes, Milliseconds timeout) override
    {
        ++_spent->writes;
        _line->write(bytes, timeout);
    }
    QByteArray read(Milliseconds timeout) override
    {
        ++_spent->reads;
        return _line->read(timeout);
    }
    void discard_input() override { _line->discard_input(); }
    void close() noexcept override
    {
        if (_opened) {
            _opened = false;
            const qint64 calls = system_calls_counted(_counter);
            const ThreadCost now = ThreadCost::now();
            const std::lock_guard<std::mutex> lock(_spent->lock);
            _spent->total = now - _spent->at_open;
            _spent->system_calls = calls;
        }
        if (_counter >= 0) {
            ::close(_counter);
            _counter = -1;
        }
        _line->close();
    }

private:
    std::unique_ptr<SerialLine> _line;
    std::shared_ptr<Spent> _spent;
    bool _opened = false;
    int _counter = -1;
};

}  // namespace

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
        const QByteArray image = bench_image(1 << 20);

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

    void cost_per_chunk_data()
    {
        QTest::addColumn<int>("buffer");
        QTest::addColumn<SmpParameters>("parameters");
        // A board that does not advertise its buffer gets chunks sized for 512 bytes.
        QTest::newRow("512, not advertised") << 512 << SmpParameters::NotSupported;
        QTest::newRow("1024, advertised") << 1024 << SmpParameters::Advertised;
    }
    void cost_per_chunk()
    {
        QFETCH(int, buffer);
        QFETCH(SmpParameters, parameters);
        SmpBoardSettings settings;
        settings.receive_buffer = buffer;
        settings.parameters = parameters;
        FakeSmpPort board(settings);
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        const QByteArray image = bench_image(256 << 10);

        auto spent = std::make_shared<Spent>();
        UploadSettings upload_settings;
        upload_settings.open_line = [spent](const QString& device) -> std::unique_ptr<SerialLine> {
            return std::make_unique<CountingLine>(serial_port_line(device), spent);
        };
        QElapsedTimer clock;
        clock.start();
        const auto upload = Upload::start(board.device(), image, APP_CORE_IMAGE, upload_settings);
        QTRY_VERIFY_WITH_TIMEOUT(upload->done() || upload->error(), 120000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        QCOMPARE(upload->error(), std::nullopt);
        QVERIFY(board.inspect([&](const FakeSmpServer& s) { return s.image(APP_CORE_IMAGE) == image; }));
        // The line closes on the upload's thread just before `done` is set.
        QTRY_VERIFY_WITH_TIMEOUT(spent->total.cpu_seconds > 0, 5000);

        const int chunks = int(board.inspect([](const FakeSmpServer& s) { return s.write_packets(); }).size());
        const int round_trips = board.inspect([](const FakeSmpServer& s) { return s.requests(); });
        const std::lock_guard<std::mutex> lock(spent->lock);
        const ThreadCost& total = spent->total;
        const double per_trip = 1.0 / round_trips;
        const QByteArray all_calls = spent->system_calls < 0
            ? QByteArray("n/a")
            : QByteArray::number(double(spent->system_calls) * per_trip, 'f', 2);
        std::printf("buffer %d: %d chunks in %.2f s (%.0f bytes/s); upload thread: %.1f us CPU per "
                    "chunk; per round trip %s system calls (%.2f read, %.2f write), blocked %.2f "
                    "times, %.2f line reads + %.2f line writes\n",
                    buffer, chunks, seconds, image.size() / seconds, 1e6 * total.cpu_seconds / chunks,
                    all_calls.constData(), total.read_calls * per_trip, total.write_calls * per_trip,
                    total.blocked * per_trip, spent->reads.load() * per_trip, spent->writes.load() * per_trip);
        QCOMPARE(round_trips, chunks + 1);
        QCOMPARE(spent->writes.load(), round_trips);
    }
};

QTEST_GUILESS_MAIN(BenchUpload)
#include "bench_upload.moc"
