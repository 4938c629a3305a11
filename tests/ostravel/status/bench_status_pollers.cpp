// GUI-thread time of one pass of status polling over 16 boards: the registry's update as the
// window calls it on a tick, with every board's last query answered (collect, file, submit the
// next), on fake channels so that only the pollers' own work is timed.
#include "ostravel/status/pollers.h"
#include "support/poll_rig.h"

#include <QtTest>

#include <algorithm>
#include <map>
#include <numeric>

using namespace ostravel;
using namespace ostravel::test;

namespace {

constexpr int BOARDS = 16;

// A channel that keeps only its latest command, so that its own bookkeeping costs nothing.
class BenchChannel : public CommandChannel
{
public:
    at::CommandFuture submit(const QString& command, double) override
    {
        last = command;
        future = at::CommandFuture();
        ++sent;
        return future;
    }
    std::optional<at::CommandFuture> submit_if_idle(const QString& command, double timeout) override
    {
        if (!future.done())
            return std::nullopt;
        return submit(command, timeout);
    }
    bool open() const { return !future.done(); }

    QString last;
    at::CommandFuture future = done();
    int sent = 0;

private:
    static at::CommandFuture done()
    {
        at::CommandFuture f;
        f.resolve(at::Response{});
        return f;
    }
};

struct Boards
{
    std::vector<std::shared_ptr<BenchChannel>> channels;
    std::vector<PolledBoard> views;
    std::map<QString, at::Response> answers;  // by command, worked out once
    FakeBoardModel model;

    Boards() { connect_all(); }

    void connect_all()
    {
        channels.clear();
        views.clear();
        for (int i = 0; i < BOARDS; ++i) {
            channels.push_back(std::make_shared<BenchChannel>());
            views.push_back({BoardLink{QStringLiteral("SER%1").arg(i), QStringLiteral("connected"), channels.back()},
                             QStringLiteral("1.2.2")});
        }
    }
    // Answers every open command, as the boards would between two calls.
    void answer_all()
    {
        for (const auto& channel : channels) {
            if (!channel->open())
                continue;
            auto known = answers.find(channel->last);
            if (known == answers.end())
                known = answers.emplace(channel->last, model_response(model, channel->last)).first;
            channel->future.resolve(known->second);
        }
    }
};

}  // namespace

class BenchStatusPollers : public QObject
{
    Q_OBJECT
private slots:
    void one_pass_over_sixteen_boards_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("state reads, every board selected") << "all";
        QTest::newRow("state reads, one board selected") << "one";
        QTest::newRow("reading after connection") << "burst";
    }

    void one_pass_over_sixteen_boards()
    {
        QFETCH(QString, phase);
        Boards boards;
        StatusPollers pollers;
        PollPass pass;
        if (phase == "one")
            pass.selected = QStringLiteral("SER0");
        // Read every board through before timing the state reads.
        for (int i = 0; i < 200 && phase != "burst"; ++i) {
            pollers.update(boards.views, pass);
            boards.answer_all();
        }

        constexpr int PASSES = 1000;
        std::vector<qint64> ns;
        ns.reserve(PASSES);
        int sent = 0;
        QElapsedTimer timer;
        for (int i = 0; i < PASSES; ++i) {
            if (phase == "burst" && i % 20 == 0) {
                for (const auto& channel : boards.channels)
                    sent += channel->sent;
                boards.connect_all();  // every board reconnects: all reads planned afresh
            }
            timer.start();
            pollers.update(boards.views, pass);
            ns.push_back(timer.nsecsElapsed());
            boards.answer_all();
        }
        for (const auto& channel : boards.channels)
            sent += channel->sent;
        QVERIFY2(sent >= PASSES, "the boards were polled");

        std::sort(ns.begin(), ns.end());
        const double mean = std::accumulate(ns.begin(), ns.end(), 0.0) / double(ns.size());
        qInfo().noquote() << QStringLiteral("%1: %2 passes over %3 boards; per pass mean %4 us, median %5 us, "
                                            "99th percentile %6 us, max %7 us")
                                 .arg(phase)
                                 .arg(PASSES)
                                 .arg(BOARDS)
                                 .arg(mean / 1000.0, 0, 'f', 1)
                                 .arg(double(ns[ns.size() / 2]) / 1000.0, 0, 'f', 1)
                                 .arg(double(ns[ns.size() * 99 / 100]) / 1000.0, 0, 'f', 1)
                                 .arg(double(ns.back()) / 1000.0, 0, 'f', 1);
    }
};

QTEST_GUILESS_MAIN(BenchStatusPollers)
#include "bench_status_pollers.moc"
