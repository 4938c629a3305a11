// Round trips of small commands through a worker and a fake board on a pseudo-terminal. Prints
// the latency (median and 99th percentile) and the worker thread's CPU time per command. With a
// board that answers at once the round trip is mostly system calls; with a board that takes a
// few milliseconds the CPU time must stay the same, which shows the worker blocks while it waits.

#include "ostravel/at/worker.h"
#include "support/board_rig.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <time.h>

using namespace ostravel::at;
using namespace ostravel::test;

namespace {

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

class BenchWorker : public QObject
{
    Q_OBJECT
private slots:
    void round_trips_data()
    {
        QTest::addColumn<int>("COMMANDS");
        QTest::addColumn<int>("delay_ms");
        QTest::newRow("answered at once") << 1000 << 0;
        QTest::newRow("answered after 3 ms") << 200 << 3;
    }
    void round_trips()
    {
        QFETCH(int, COMMANDS);
        QFETCH(int, delay_ms);
        BoardRig rig;
        FakeBoard& board = rig.board();
        const Reply pong = Reply::ok({"+PING: 1"});
        board.on("AT+PING", delay_ms > 0 ? pong.late(delay_ms) : pong);
        // Sampled on the worker's own thread: its CPU clock when the first command goes out and
        // when the last answer comes in.
        std::atomic<double> cpu_first{-1};
        std::atomic<double> cpu_last{-1};
        std::atomic<int> answers{0};
        auto worker = rig.connected(board, [&](const QString& direction, const QString& text) {
            if (direction == "tx" && text == "AT+PING" && cpu_first < 0)
                cpu_first = thread_cpu_seconds();
            if (direction == "rx" && text == "OK" && ++answers == COMMANDS + 1)
                cpu_last = thread_cpu_seconds();
        });
        QCOMPARE(worker->state(), WorkerState::Connected);

        std::vector<double> latencies;
        latencies.reserve(COMMANDS);
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < COMMANDS; ++i) {
            QElapsedTimer one;
            one.start();
            const CommandFuture f = worker->submit("AT+PING");
            while (!f.done())
                std::this_thread::yield();
            latencies.push_back(double(one.nsecsElapsed()) / 1e6);
            QVERIFY(f.value().value_or(Response{}).ok());
        }
        const double elapsed = double(total.nsecsElapsed()) / 1e9;
        QVERIFY(QTest::qWaitFor([&] { return cpu_last >= 0; }, 2000));

        std::sort(latencies.begin(), latencies.end());
        const double median = latencies[latencies.size() / 2];
        const double p99 = latencies[size_t(latencies.size() * 0.99)];
        const double cpu_per_command = (cpu_last - cpu_first) / COMMANDS * 1e3;
        qInfo("%d round trips in %.3f s: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms", COMMANDS, elapsed,
              median, p99, latencies.back());
        qInfo("worker thread CPU time per command: %.3f ms (%.0f%% of the median latency)", cpu_per_command,
              100.0 * cpu_per_command / median);
    }
};

QTEST_GUILESS_MAIN(BenchWorker)
#include "bench_worker.moc"
