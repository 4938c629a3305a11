// A step the board carries out but answers after its deadline, then the retry the failure offers,
// asked as soon as the failure is reported, through the real runner and board worker on a fake
// board: the retry sends the step again to a board that has already done it. A switch to the
// Sink role, whose stop only has to leave the broadcast off the air, completes; a plain Stop
// still says the broadcast was already stopped; the way back to the Source role goes through
// its delete and create again.
#include "ostravel/control/board_ops.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"
#include "support/runner_rig.h"
#include "support/waiting.h"

#include <QtTest>

#include <functional>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Past the 2.0 s deadline of the steps here.
constexpr int LATE_MS = 2500;
constexpr int RUN_MS = 8000;

// What the board has done by the time it answers the late command.
using Effect = std::function<void(RestartingBoard& board, const QByteArray& command)>;

}  // namespace

Q_DECLARE_METATYPE(ostravel::OperationPtr)
Q_DECLARE_METATYPE(Effect)

namespace {

// The board carries the command out as it would have answered it.
void carried_out(RestartingBoard& board, const QByteArray& command)
{
    board.model().answer(command);
}

// Someone else deleted the broadcast meanwhile.
void broadcast_gone(RestartingBoard& board, const QByteArray&)
{
    board.model().edit([](FakeBoardState& state) { state.instances.erase(0); });
}

}  // namespace

class TestRetryThroughRunner : public QObject
{
    Q_OBJECT
private slots:
    void a_retry_of_a_step_done_late_data()
    {
        QTest::addColumn<OperationPtr>("operation");
        QTest::addColumn<QByteArray>("late");  // the command answered too late
        QTest::addColumn<Effect>("effect");
        QTest::addColumn<QString>("retried");  // the outcome the retry ends in
        QTest::addColumn<bool>("followed");    // the operation's follow-up ran
        QTest::addColumn<QString>("broadcasts");  // the board's after it, as "<instance>:<state>"

        const OperationPtr to_sink = stop_for_sink_switch(0);
        QTest::newRow("to Sink: the stop done") << to_sink << QByteArray("AT+PBSRCSTOP=0") << Effect(carried_out)
                                                << "Switch to Sink: done." << true << "0:3";
        QTest::newRow("to Sink: the broadcast deleted meanwhile")
            << to_sink << QByteArray("AT+PBSRCSTOP=0") << Effect(broadcast_gone) << "Switch to Sink: done." << true
            << "";
        QTest::newRow("stop: the stop done")
            << stop_broadcast() << QByteArray("AT+PBSRCSTOP=0") << Effect(carried_out)
            << QString::fromUtf8("\u26a0 Stop the broadcast failed at Stop (AT+PBSRCSTOP=0): The board is already in "
                                 "that state. (EALREADY 120) \u2014 the broadcast is already stopped.")
            << false << "0:3";
        QTest::newRow("to Source: the delete done")
            << make_source(0) << QByteArray("AT+PBSRCDEL=0") << Effect(carried_out)
            << "Make this board a source: done." << true << "0:0";
        QTest::newRow("to Source: the create done")
            << make_source(0) << QByteArray("AT+PBSRCCREATE") << Effect(carried_out)
            << "Make this board a source: done." << true << "0:0";
    }
    void a_retry_of_a_step_done_late()
    {
        QFETCH(OperationPtr, operation);
        QFETCH(QByteArray, late);
        QFETCH(Effect, effect);
        QFETCH(QString, retried);
        QFETCH(bool, followed);
        QFETCH(QString, broadcasts);
        RestartingBoard fake(on_the_air());
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        FakeBoard& board = fake.board();
        board.once(late, Reply::ok().late(LATE_MS));
        OperationRunner& runner = rig.runner();
        bool ran = false;

        QVERIFY(runner.start(rig.link(), operation, [&ran] { ran = true; }));
        bool done = false;
        QVERIFY(wait_until(
            [&] {
                if (!done && board.commands().contains(late)) {
                    effect(fake, late);
                    done = true;
                }
                runner.step(rig.link());
                return !runner.busy();
            },
            RUN_MS));
        QVERIFY(done);
        QCOMPARE(runner.outcome()->message, QString::fromUtf8(strings::NO_ANSWER));
        QVERIFY(runner.retry_offered());
        QVERIFY(!ran);

        QVERIFY(runner.retry(rig.link()));
        QVERIFY(wait_until(
            [&] {
                runner.step(rig.link());
                return !runner.busy();
            },
            RUN_MS));
        QCOMPARE(runner.outcome()->display(), retried);
        QCOMPARE(runner.outcome()->ok, followed);
        QCOMPARE(ran, followed);
        QCOMPARE(board.commands().count(late), 2);
        QStringList held;
        for (const auto& [number, instance] : fake.model().state().instances)
            held << QString::number(number) + u':' + QString::number(instance.state);
        QCOMPARE(held.join(u' '), broadcasts);
    }
};

QTEST_GUILESS_MAIN(TestRetryThroughRunner)
#include "tst_retry_through_runner.moc"
