// How many lines per second the session record writes, each masked, escaped, written and
// flushed on its own, from one thread and from eight at once.

#include "ostravel/sessionlog/sessionlog.h"
#include "support/record_file.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace ostravel;

namespace {

// A mix of what a run writes: commands with and without a passphrase, answers, drained input.
void write_mix(SessionLog& log, const QString& device, int lines)
{
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0:
            log.wire(device, "tx",
                     QStringLiteral("AT+PBSRCCONF=0,\"CODE\",\"passphrase%1\"").arg(i));
            break;
        case 1:
            log.wire(device, "rx", QStringLiteral("+PBSRCSTATE: 0,2,STREAMING"));
            break;
        // The escape byte, the backslash and the carriage return give the escaping something to
        // do; the other kinds of line in the mix hold none of them.
        case 2:
            log.wire(device, "drop", QStringLiteral("\x1b[0m garbage\\%1\r").arg(i));
            break;
        default:
            log.event(QStringLiteral("poll of %1 answered in 12 ms").arg(device), "sup");
            break;
        }
    }
}

}  // namespace

class BenchSessionLog : public QObject
{
    Q_OBJECT
private slots:
    void lines_per_second_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("lines");  // per thread
        // Both rows write 40000 lines in total, 1 x 40000 and 8 x 5000, so their rates can be
        // compared directly.
        QTest::newRow("one thread") << 1 << 40000;
        QTest::newRow("eight threads") << 8 << 5000;
    }
    void lines_per_second()
    {
        QFETCH(int, threads);
        QFETCH(int, lines);
        QTemporaryDir dir;
        auto log = std::make_shared<SessionLog>(dir.filePath("session.log"));
        QVERIFY(!log->error());

        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value because the loop goes on changing it while
            // the writer runs.
            writers.emplace_back([log, t, lines] {
                write_mix(*log, QStringLiteral("/dev/ttyACM%1").arg(t), lines);
            });
        }
        for (auto& writer : writers)
            writer.join();
        // Read after the last join and before close(), so that closing is not timed. The floor of
        // 1 ns keeps the division below from dividing by zero.
        const qint64 nanoseconds = std::max<qint64>(timer.nsecsElapsed(), 1);
        log->close();

        const int total = threads * lines;
        // For example, 40000 lines in 500 ms are 40000 / 0.5 = 80000 lines per second.
        const double rate = total / (double(nanoseconds) / 1e9);
        qInfo().noquote() << QStringLiteral("%1 thread(s): %2 lines in %3 ms, %4 lines per second")
                                 .arg(threads)
                                 .arg(total)
                                 .arg(double(nanoseconds) / 1e6, 0, 'f', 1)
                                 .arg(qint64(rate));
        const QStringList written = ostravel::testing::read_lines(log->path());
        QCOMPARE(written.size(), total);
        // In the mix this word occurs only inside the quoted value of the CODE command, so finding
        // it here would mean that a value got past the masking.
        QVERIFY(!written.join('\n').contains("passphrase"));
    }
};

QTEST_GUILESS_MAIN(BenchSessionLog)
#include "bench_sessionlog.moc"
