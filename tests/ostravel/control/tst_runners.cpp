// The registry of runners: one per board key, stepped in board order, and what it tells the
// status pollers.
#include "runner_bench.h"

#include "ostravel/control/runners.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

namespace {

// Checks a registry that keeps one operation runner per board key. Each update() takes the links
// of the boards present, steps their runners, returns them in the order given and drops the
// runners of boards left out. The helper here keeps one fake channel per key, so links made at
// different times reach the same channel, and an answer put on it is found by the next update.
// Busy and paused keys, rereads and intended names are then read back from the registry.
struct Boards {
    std::map<QString, std::shared_ptr<FakeChannel>> channels;
    BoardLink link(const QString& key)
    {
        auto& channel = channels[key];
        if (!channel)
            channel = std::make_shared<FakeChannel>();
        return {key, "connected", channel};
    }
};

QStringList keys_of(const RunnerList& list)
{
    QStringList keys;
    for (const auto& entry : list)
        keys << entry.first;
    return keys;
}

}  // namespace

class TestRunners : public QObject
{
    Q_OBJECT
private slots:
    void update_follows_the_records()
    {
        double now = 0;
        // The clock is read through a reference to a local that stays at 0, so no time passes
        // during the test.
        OperationRunners registry({}, [&now] { return now; });
        Boards boards;
        const RunnerPtr early = registry.runner("C");  // the controller may ask first
        // The keys are given out of alphabetical order, so the result shows that the caller's
        // order is kept and not the order of a sorted map.
        const RunnerList first = registry.update({boards.link("B"), boards.link("A"), boards.link("C")});
        QCOMPARE(keys_of(first), (QStringList{"B", "A", "C"}));
        // The runner handed out before the board appeared is taken over by the update, not
        // replaced.
        QCOMPARE(first[2].second, early);
        QCOMPARE(registry.runner("A"), first[1].second);

        QVERIFY(registry.update({}).empty());
        QVERIFY(registry.runner("A") != first[1].second);  // removed whole, a fresh one now
    }

    void a_board_that_leaves_mid_operation_is_dropped_silently()
    {
        QStringList log;
        OperationRunners registry([&log](const QString& line) { log << line; });
        Boards boards;
        registry.update({boards.link("A"), boards.link("B")});
        QVERIFY(registry.runner("A")->start(boards.link("A"), three_steps()));
        QCOMPARE(registry.busy_keys(), std::set<QString>{"A"});
        // Leaving "A" out of the links is all it takes to drop its runner, although that runner
        // still waits for an answer.
        const RunnerList left = registry.update({boards.link("B")});
        QCOMPARE(keys_of(left), QStringList{"B"});
        QVERIFY(registry.busy_keys().empty());
        // The log sees neither the start nor the drop, so an operation cut off this way leaves no
        // line behind.
        QVERIFY(log.isEmpty());
    }

    void each_present_board_is_stepped_once_per_update()
    {
        OperationRunners registry;
        Boards boards;
        registry.update({boards.link("A")});
        QVERIFY(registry.runner("A")->start(boards.link("A"), three_steps()));
        boards.channels["A"]->answer_ok();
        registry.update({boards.link("A")});
        // One update takes in the answer and sends the next command. AT+THREE is not there, as
        // AT+TWO has no answer yet.
        QCOMPARE(boards.channels["A"]->commands(), (QStringList{"AT+ONE", "AT+TWO"}));
    }

    void paused_busy_and_rereads()
    {
        double now = 0;
        OperationRunners registry({}, [&now] { return now; });
        Boards boards;
        registry.update({boards.link("A"), boards.link("B")});
        QVERIFY(registry.rereads().empty());  // nothing has ended yet

        // The second argument adjusts the operation before it is shared as const. With a restart
        // expected, the board stays paused after the operation itself has ended.
        auto restart = operation_of("Restart", {plain_step("restart", "AT+REBOOT")},
                                    [](Operation& op) { op.expects_restart = true; });
        QVERIFY(registry.runner("A")->start(boards.link("A"), restart));
        QVERIFY(registry.runner("B")->start(boards.link("B"), three_steps()));
        QCOMPARE(registry.busy_keys(), (std::set<QString>{"A", "B"}));
        boards.channels["A"]->answer_ok();
        registry.update({boards.link("A"), boards.link("B")});
        QCOMPARE(registry.busy_keys(), std::set<QString>{"B"});
        // Paused is wider than busy: B counts because it is running, A because its restart is
        // still awaited.
        QCOMPARE(registry.paused_keys(), (std::set<QString>{"A", "B"}));  // A awaits its restart
        const auto words = registry.rereads();
        // Only A has an entry, since B has not ended an operation yet.
        QCOMPARE(words.size(), size_t(1));
        QCOMPARE(words.at("A"), Rereads{"configuration"});
        QCOMPARE(registry.rereads(), words);  // handed over again, never cleared
    }

    void instances_and_intended_names()
    {
        OperationRunners registry;
        Boards boards;
        registry.update({boards.link("A"), boards.link("B")});
        registry.learn_instances({{"A", 3}, {"Z", 5}});
        QCOMPARE(registry.runner("A")->instance(), 3);
        QCOMPARE(registry.runner("Z")->instance(), SOURCE_INSTANCE);  // "Z" had no runner to learn it

        Operation named("Name", {plain_step("name", "AT+NAME")});
        named.state.set("NAME", "Hall A");
        const auto op = std::make_shared<const Operation>(named);
        QVERIFY(registry.runner("A")->start(boards.link("A"), op));
        // Both boards run the same operation object. Only B gets an answer, so after the update A
        // is busy and B is done.
        QVERIFY(registry.runner("B")->start(boards.link("B"), op));
        boards.channels["B"]->answer_ok();
        registry.update({boards.link("A"), boards.link("B")});
        // Both keys are passed, yet a name is retired only where no operation is running.
        registry.retire_intended_names({"A", "B"});
        QCOMPARE(*registry.runner("A")->intended_name(), QString("Hall A"));  // still busy: kept
        QVERIFY(!registry.runner("B")->intended_name());
    }
};

QTEST_GUILESS_MAIN(TestRunners)
#include "tst_runners.moc"
