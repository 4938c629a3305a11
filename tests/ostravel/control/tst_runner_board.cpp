// An operation run through the real board worker against a fake board on a pseudo-terminal:
// the commands the board receives, the pause of status polling while it runs, and an unplug
// in the middle of a step followed by the board's return.
#include "ostravel/control/runners.h"
#include "ostravel/control/worker_channel.h"
#include "support/fake_board.h"
#include "support/waiting.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

const QString KEY = "SER-E2E";

// What the supervisor does to a board's record, reduced to what the runner reads: a worker
// that died is retired (no worker, "disconnected"); a board that comes back gets a new worker.
struct Supervised {
    std::shared_ptr<at::BoardWorker> worker;

    void connect(const FakeBoard& board) { worker = at::BoardWorker::open(board.device()); }
    BoardLink link()
    {
        if (worker && worker->state() == at::WorkerState::Dead) {
            worker->close(0);
            worker = nullptr;
        }
        if (!worker)
            return board_link(KEY, "disconnected", nullptr);
        const bool up = worker->state() == at::WorkerState::Connected;
        return board_link(KEY, up ? "connected" : "identifying", worker);
    }
    ~Supervised()
    {
        if (worker)
            worker->close(1.0);
    }
};

Step step_sending(const QString& key, const QString& command)
{
    return Step(key, "doing " + key, "left by " + key, "unknown after " + key,
                [command](const OpState&) { return command; });
}

OperationPtr three_steps()
{
    return std::make_shared<const Operation>(
        "Set up", Steps{step_sending("one", "AT+ONE"), step_sending("two", "AT+TWO"), step_sending("three", "AT+THREE")});
}

}  // namespace

class TestRunnerBoard : public QObject
{
    Q_OBJECT
private slots:
    void a_three_step_operation_runs_alone_on_the_board()
    {
        FakeBoard board;
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        board.on("AT+ONE", Reply::ok());
        board.on("AT+TWO", Reply::ok({"+TWO: 1"}).late(150));
        board.on("AT+THREE", Reply::ok());
        Supervised supervised;
        supervised.connect(board);
        OperationRunners registry;
        QVERIFY(wait_until([&] { return supervised.link().state == "connected"; }, 3000));

        registry.update({supervised.link()});
        QVERIFY(registry.runner(KEY)->start(supervised.link(), three_steps()));
        bool paused_throughout = true;
        QVERIFY(wait_until(
            [&] {
                registry.update({supervised.link()});
                const bool busy = registry.runner(KEY)->busy();
                paused_throughout = paused_throughout && (!busy || registry.paused_keys().count(KEY) == 1);
                return !busy;
            },
            5000));
        QVERIFY(paused_throughout);
        QCOMPARE(registry.runner(KEY)->outcome()->display(), QString("Set up: done."));
        // Nothing but the connection's own command and the operation's three reached the board.
        QCOMPARE(board.commands(), (QByteArrayList{"ATE0", "AT+ONE", "AT+TWO", "AT+THREE"}));
    }

    void an_unplug_mid_step_fails_and_the_return_is_reported()
    {
        FakeBoard board;
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        board.on("AT+ONE", Reply::ok());
        board.once("AT+TWO", Reply::hang_up());
        Supervised supervised;
        supervised.connect(board);
        OperationRunners registry;
        QVERIFY(wait_until([&] { return supervised.link().state == "connected"; }, 3000));
        registry.update({supervised.link()});
        const RunnerPtr runner = registry.runner(KEY);
        QVERIFY(runner->start(supervised.link(), three_steps()));
        QVERIFY(wait_until(
            [&] {
                registry.update({supervised.link()});
                return !runner->busy();
            },
            5000));
        QCOMPARE(runner->outcome()->display(),
                 QString("\u26a0 Set up failed at two (AT+TWO): the board disconnected \u2014 unknown after two."));
        QVERIFY(runner->outcome()->dropped);
        QVERIFY(runner->retry_offered());
        QVERIFY(!board.commands().contains("AT+THREE"));

        // The board comes back (here on a new terminal, as after a replug) with a new worker.
        QVERIFY(wait_until([&] { return supervised.link().channel == nullptr; }, 3000));
        registry.update({supervised.link()});
        FakeBoard back;
        QVERIFY2(back.is_open(), qPrintable(back.error()));
        supervised.connect(back);
        QVERIFY(wait_until([&] { return supervised.link().state == "connected"; }, 3000));
        registry.update({supervised.link()});
        QCOMPARE(runner->outcome()->display(),
                 QString("\u26a0 Set up failed at two (AT+TWO): the connection to the board dropped while this ran and "
                         "has since come back \u2014 an unplug, a restart, or a port this application closed and "
                         "reopened; which one is not known \u2014 this step and the ones after it may not have taken "
                         "effect \u2014 check what the page now shows before relying on them."));
        QVERIFY(!runner->retry_offered());
        QCOMPARE(back.commands(), QByteArrayList{"ATE0"});
    }
};

QTEST_GUILESS_MAIN(TestRunnerBoard)
#include "tst_runner_board.moc"
