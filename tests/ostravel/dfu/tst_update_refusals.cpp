// Whether an update may start: the rules every update shares over the running flows, and those
// of an update of a connected board (its state, its worker, an operation running on it).

#include "ostravel/dfu/refusals.h"
#include "flow_fixtures.h"
#include "support/fake_channel.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

namespace {

// Entering is what flows_of leaves when it makes a flow from the rig's plain options and does
// nothing more. Watching takes that same flow one step further, Uploading starts from the recovery
// options, and Ended is a flow made without a worker.
enum class Kind { Entering, Watching, Uploading, Ended };

// One running flow as a test row writes it. Braces may stop early: {Kind::Uploading, "SER1"}
// leaves stable true, and a key of std::nullopt is a flow on a port that is known as no board's.
struct FlowShape
{
    Kind kind = Kind::Uploading;
    std::optional<QString> key;
    bool stable = true;
};

using Shapes = std::vector<FlowShape>;

// Flows of `rig` in the states `shapes` describe, in order.
UpdateFlows flows_of(FlowRig& rig, const Shapes& shapes)
{
    UpdateFlows out;
    for (const FlowShape& shape : shapes) {
        // The options decide the starting state, so they are chosen before the flow is made; key
        // and identity are then set the same way for each kind.
        FlowOptions options = shape.kind == Kind::Uploading ? rig.recovery_options() : rig.options();
        options.key = shape.key;
        options.stable_identity = shape.stable;
        if (shape.kind == Kind::Ended)
            options.worker = nullptr;
        auto flow = rig.make(options);
        // A flow gets to watching in two moves, in this order: the worker's command is answered
        // with OK, then one step is run with an empty list of boards seen, so the flow has no port
        // to go on with.
        if (shape.kind == Kind::Watching) {
            rig.worker->answer({}, "OK");
            flow->step(std::vector<BoardSeen>{});
        }
        out.push_back(flow);
    }
    return out;
}

}  // namespace

// Qt needs the type declared at global scope, after its full definition, before addColumn and
// QFETCH can carry it in a test table.
Q_DECLARE_METATYPE(Shapes)

class TestUpdateRefusals : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the running flows, then this board's key, whether that key is stable, and
    // whether the new update has to enter DFU mode. An empty refusal means the update may start.
    void rules_every_update_shares_data()
    {
        QTest::addColumn<Shapes>("running");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<bool>("stable");
        QTest::addColumn<bool>("enters_dfu");
        QTest::addColumn<std::optional<QString>>("refusal");
        using R = std::optional<QString>;
        // The sentences are held as optionals because a value streamed into a row must have its
        // column's type; a bare QString would not match the refusal column. The same reason makes
        // rows wrap values in R(...).
        const R here = strings::UPDATE_RUNNING_HERE;
        const R unmatched = strings::UPDATE_RUNNING_UNMATCHED;
        const R key = QString("SER1");
        const QString unstable = "port:/dev/ttyACM3";

        QTest::newRow("nothing running") << Shapes{} << key << true << true << R();
        QTest::newRow("a busy update of this board")
            << Shapes{{Kind::Uploading, "SER1"}} << key << true << false << here;
        QTest::newRow("an ended update of this board") << Shapes{{Kind::Ended, "SER1"}} << key << true << true << R();
        // The unmatched flow stands first in the list and would refuse on its own, yet the
        // expected answer names this board. The whole list has to be searched for a matching key
        // before the weaker reason is given.
        QTest::newRow("this board comes first whatever the order")
            << Shapes{{Kind::Uploading, std::nullopt}, {Kind::Watching, "SER1"}} << key << true << true << here;
        QTest::newRow("an update of a port known as no board's")
            << Shapes{{Kind::Uploading, std::nullopt}} << key << true << false << unmatched;
        // The flow has a key here, but an unstable one, so a difference from SER1 does not prove
        // it is another board. The answer is the same as for a flow with no key.
        QTest::newRow("an update of a board without a serial number")
            << Shapes{{Kind::Uploading, unstable, false}} << key << true << false << unmatched;
        // The doubt works the other way round too: SER2 is stable, but this board's own key is
        // not, so it may not start beside a busy flow.
        QTest::newRow("this board has no serial number")
            << Shapes{{Kind::Uploading, "SER2"}} << R(unstable) << false << false << R(strings::UPDATE_NO_SERIAL_ALONE);
        QTest::newRow("this port is no board's")
            << Shapes{{Kind::Uploading, "SER2"}} << R() << false << false << R(strings::UPDATE_PORT_ALONE);
        QTest::newRow("no serial number, and nothing busy")
            << Shapes{{Kind::Ended, "SER2"}} << R(unstable) << false << true << R();
        QTest::newRow("another board entering DFU mode")
            << Shapes{{Kind::Entering, "SER2"}} << key << true << true << R(strings::UPDATE_ENTERING_ELSEWHERE);
        QTest::newRow("another board watching for its port")
            << Shapes{{Kind::Watching, "SER2"}} << key << true << true << R(strings::UPDATE_ENTERING_ELSEWHERE);
        // This row and the one before differ in enters_dfu alone. Two boards entering DFU mode at
        // once are refused, while a board already there has no such conflict and may start.
        QTest::newRow("another board watching, and this one already in DFU mode")
            << Shapes{{Kind::Watching, "SER2"}} << key << true << false << R();
        QTest::newRow("another board being written")
            << Shapes{{Kind::Uploading, "SER2"}} << key << true << true << R();
    }
    void rules_every_update_shares()
    {
        QFETCH(Shapes, running);
        QFETCH(std::optional<QString>, key);
        QFETCH(bool, stable);
        QFETCH(bool, enters_dfu);
        QFETCH(std::optional<QString>, refusal);
        FlowRig rig;
        const UpdateFlows flows = flows_of(rig, running);
        QCOMPARE(describe_shared_refusal(key, stable, flows, enters_dfu), refusal);
        // Asked again with nothing changed, the answer is the same.
        QCOMPARE(describe_shared_refusal(key, stable, flows, enters_dfu), refusal);
    }

    // Adds the board's own state, its worker and a running operation to the shared rules. Several
    // rows break more than one rule, which fixes the order in which reasons are given.
    void an_update_of_a_connected_board_data()
    {
        QTest::addColumn<Shapes>("running");
        QTest::addColumn<BoardState>("state");
        QTest::addColumn<bool>("has_worker");
        QTest::addColumn<bool>("operation");
        QTest::addColumn<std::optional<QString>>("refusal");
        using R = std::optional<QString>;
        QTest::newRow("free to start") << Shapes{} << BoardState::Connected << true << false << R();
        // Three other reasons hold at once: the state is Updating, there is no worker and an
        // operation is running. The flow with this board's key must still supply the sentence.
        QTest::newRow("its own update outranks its state")
            << Shapes{{Kind::Uploading, "SER1"}} << BoardState::Updating << false << true
            << R(strings::UPDATE_RUNNING_HERE);
        QTest::newRow("another board entering DFU mode")
            << Shapes{{Kind::Entering, "SER2"}} << BoardState::Connected << true << false
            << R(strings::UPDATE_ENTERING_ELSEWHERE);
        QTest::newRow("unresponsive") << Shapes{} << BoardState::Unresponsive << true << false
                                      << R("the board is unresponsive");
        QTest::newRow("in DFU mode") << Shapes{} << BoardState::InDfuMode << false << false
                                     << R("the board is in DFU mode");
        // The state alone would allow a start; the missing worker is what refuses it, and the
        // sentence then falls back to naming the state.
        QTest::newRow("connected without a worker") << Shapes{} << BoardState::Connected << false << false
                                                    << R("the board is connected");
        QTest::newRow("an operation running")
            << Shapes{} << BoardState::Connected << true << true
            << R("Set the board name is already running on this board");
    }
    void an_update_of_a_connected_board()
    {
        QFETCH(Shapes, running);
        QFETCH(BoardState, state);
        QFETCH(bool, has_worker);
        QFETCH(bool, operation);
        QFETCH(std::optional<QString>, refusal);
        FlowRig rig;
        const UpdateFlows flows = flows_of(rig, running);
        FakeRecord record;
        // The record's key has to equal the SER1 written in the rows, or the row about the board's
        // own update would find no matching flow.
        record.key = KEY;
        record.serial = KEY;
        record.state = state;
        if (has_worker)
            record.worker = rig.worker;
        OperationRunner runner;
        const auto channel = std::make_shared<testing::FakeChannel>();
        // The operation is started under the record's key and the test gives its channel no
        // answer, so it is still running when the refusal is asked for. A failed start ends the
        // test here.
        if (operation) {
            const Step step("name", "naming", "unnamed", "maybe named",
                            [](const OpState&) { return QStringLiteral("AT+NAME=x"); });
            QVERIFY(runner.start({KEY, "connected", channel},
                                 std::make_shared<Operation>(strings::OP_SET_BOARD_NAME, Steps{step})));
        }
        QCOMPARE(describe_update_refusal(record, runner, flows), refusal);
    }
};

// The tests need an event loop but no display, so the main function is the one without a GUI. The
// moc file is included below because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestUpdateRefusals)
#include "tst_update_refusals.moc"
