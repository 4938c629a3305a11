// The update flow from its construction to the first upload: the files read, the board sent into
// DFU mode and its DFU-mode port picked out of the listing, on a fake clock with a fake worker.

#include "ostravel/at/protocol.h"
#include "ostravel/dfu/flow.h"
#include "flow_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

using Ports = std::vector<PortDescription>;
// Test columns carry their values through Qt's meta-type system, so a type of our own needs this
// registration before addColumn and QFETCH use it. The macro must stand at global scope, outside
// every namespace.
Q_DECLARE_METATYPE(at::WorkerState)
Q_DECLARE_METATYPE(at::CommandError)

namespace {

// The list of boards handed to step(). It is empty, so what moves a flow in these tests comes from
// the worker, the port listing or the clock.
const std::vector<BoardSeen> NONE;

// A DFU-mode port whose serial number is absent, as opposed to present and empty. The table of
// arriving ports has a row for both, and both are taken.
PortDescription no_serial_dfu(const QString& device) { return dfu_port(device, std::nullopt); }

}  // namespace

// Each test builds its own FlowRig, changes the clock, the ports or the worker's answer by hand,
// and then calls step() to let the flow react. Qt Test finds the slots through the meta-object,
// hence Q_OBJECT. A slot ending in _data fills the table first, and the slot without that ending
// then runs once per row.
class TestUpdateFlowStart : public QObject
{
    Q_OBJECT
private slots:
    // One of the two files is removed per row. The network core rows show that a readable
    // application core is not enough to begin. The sentence about the board depends on the path,
    // not on which file is missing.
    void an_unreadable_file_ends_the_flow_before_anything_is_sent_data()
    {
        QTest::addColumn<bool>("app_missing");
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<QString>("board");
        QTest::newRow("application core, normal path") << true << false << QString(strings::UPDATE_UNTOUCHED_NORMAL);
        QTest::newRow("network core, normal path") << false << false << QString(strings::UPDATE_UNTOUCHED_NORMAL);
        QTest::newRow("network core, recovery path") << false << true << QString(strings::UPDATE_UNTOUCHED);
    }
    void an_unreadable_file_ends_the_flow_before_anything_is_sent()
    {
        QFETCH(bool, app_missing);
        QFETCH(bool, recovery);
        QFETCH(QString, board);
        FlowRig rig;
        // The file must go before rig.make(), because the flow reads both files while it is
        // constructed. That is why the state is already Failed without a step().
        QFile::remove(app_missing ? rig.app_path : rig.net_path);
        const auto flow = rig.make(recovery ? rig.recovery_options() : rig.options());
        QCOMPARE(flow->state(), UpdateState::Failed);
        QVERIFY(!flow->busy());
        const UpdateReport expected{false, "the firmware file could not be read (No such file or directory)", board,
                                    std::nullopt};
        QCOMPARE(*flow->report(), expected);
        QVERIFY(rig.worker->submitted.empty());
        QVERIFY(rig.worker->close_calls.empty());
        QVERIFY(rig.uploads.empty());
        // A step on a finished flow must leave its report as it was.
        flow->step(NONE);
        QCOMPARE(*flow->report(), expected);
    }

    void a_board_without_a_connected_worker_is_not_touched_data()
    {
        QTest::addColumn<bool>("has_worker");
        QTest::addColumn<at::WorkerState>("state");
        // The state stays Connected here so that the null worker alone makes the flow fail.
        QTest::newRow("no worker") << false << at::WorkerState::Connected;
        QTest::newRow("connecting") << true << at::WorkerState::Connecting;
        QTest::newRow("unresponsive") << true << at::WorkerState::Unresponsive;
        QTest::newRow("dead") << true << at::WorkerState::Dead;
    }
    void a_board_without_a_connected_worker_is_not_touched()
    {
        QFETCH(bool, has_worker);
        QFETCH(at::WorkerState, state);
        FlowRig rig;
        rig.worker->state_now = state;
        FlowOptions options = rig.options();
        if (!has_worker)
            options.worker = nullptr;
        const auto flow = rig.make(options);
        QCOMPARE(flow->state(), UpdateState::Failed);
        // The parentheses around the report are needed: QCOMPARE is a macro, and the commas inside
        // the braces would otherwise split it into further arguments.
        QCOMPARE(*flow->report(),
                 (UpdateReport{false, strings::UPDATE_BOARD_WENT_AWAY, strings::UPDATE_UNTOUCHED, std::nullopt}));
        QVERIFY(rig.worker->submitted.empty());
        QVERIFY(rig.worker->close_calls.empty());
    }

    // No worker is involved on this path and the port is known beforehand, so the first upload
    // exists as soon as the flow is constructed, before any step().
    void the_recovery_path_writes_the_application_core_at_once()
    {
        FlowRig rig;
        const auto flow = rig.make(rig.recovery_options());
        QCOMPARE(flow->state(), UpdateState::UploadingApp);
        QCOMPARE(flow->dfu_device(), std::optional<QString>(DFU_DEVICE));
        QCOMPARE(rig.uploads.size(), size_t(1));
        QCOMPARE(rig.uploads[0]->path, DFU_DEVICE);
        QCOMPARE(rig.uploads[0]->number, APP_CORE_IMAGE);
        QCOMPARE(rig.uploads[0]->image, rig.app);
        // The flow has its port already and so does not lay claim to ports that turn up later,
        // unlike the normal path while it is entering DFU mode.
        QVERIFY(!flow->holds_new_ports());
        QVERIFY(rig.worker->submitted.empty());
    }

    void the_normal_path_asks_the_board_into_dfu_mode_and_waits_without_blocking()
    {
        FlowRig rig;
        rig.ports.push_back(unknown_port("/dev/ttyUSB0"));
        const auto flow = rig.make();
        QCOMPARE(flow->state(), UpdateState::Entering);
        // The command goes out during construction. The pair is the command and its 5.0 s limit,
        // the same two values that the timeout row of the next table gives to
        // CommandError::timeout.
        QCOMPARE(rig.worker->submitted, (std::vector<std::pair<QString, double>>{{"AT+DFU", 5.0}}));
        QVERIFY(flow->busy());
        QVERIFY(flow->holds_new_ports());
        QVERIFY(flow->cable_critical());
        // With no answer yet, a step has to return with nothing changed: the command is not sent a
        // second time, the worker is not closed and the state does not move.
        flow->step(NONE);
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Entering);
        QVERIFY(rig.worker->close_calls.empty());
        QCOMPARE(rig.worker->submitted.size(), size_t(1));
    }

    // A timeout, a vanished port and a cancelled command count the same as OK. None of them proves
    // that the board stayed in normal mode, so the flow goes on and lets the port listing decide.
    // A final line such as ERROR is a refusal instead and has its own test below.
    void the_board_is_taken_to_have_gone_into_dfu_mode_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<at::CommandError>("error");
        // The default error only fills the column; a row with answered set does not read it.
        QTest::newRow("OK") << true << at::CommandError();
        QTest::newRow("no answer in time") << false << at::CommandError::timeout("AT+DFU", 5.0);
        QTest::newRow("the port vanished") << false << at::CommandError::disconnected("gone", true);
        QTest::newRow("cancelled") << false << at::CommandError::cancelled();
    }
    void the_board_is_taken_to_have_gone_into_dfu_mode()
    {
        QFETCH(bool, answered);
        QFETCH(at::CommandError, error);
        FlowRig rig;
        const auto flow = rig.make();
        // The clock moves before the step that handles the answer, which shows where the deadline
        // is counted from: 510 + 20 = 530, not 20 s after construction.
        rig.now = 510.0;
        if (answered)
            rig.worker->answer({}, "OK");
        else
            rig.worker->fail(error);
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Watching);
        // The worker is closed in the very step that leaves Entering, with 0.0 as the argument.
        // The count at the end of the test shows that giving up does not close it again.
        QCOMPARE(rig.worker->close_calls, std::vector<double>{0.0});
        // The port must appear within 20 s of that step; the step at the deadline gives up.
        rig.now = 529.999;
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Watching);
        rig.now = 530.0;
        flow->step(NONE);
        QCOMPARE(*flow->report(), (UpdateReport{false, strings::UPDATE_NO_DFU_PORT, strings::UPDATE_STATE_UNKNOWN,
                                                QString(PUSHBUTTON_RECOVERY)}));
        QCOMPARE(rig.worker->close_calls.size(), size_t(1));
    }

    void a_refusal_of_dfu_mode_ends_the_flow_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("rejection");
        QTest::newRow("ERROR") << "ERROR" << "The board rejected the command.";
        // The expected sentence comes from at::describe_error itself, so this row checks that the
        // flow uses that sentence and does not pin its wording. The dereference relies on code 22
        // having one.
        QTest::newRow("a listed error code")
            << "+CME ERROR: 22" << *at::describe_error(QStringLiteral("+CME ERROR: 22"));
        // The input holds a real escape character and U+202E, which turns the direction of the
        // text after it. The doubled backslashes in the expected string spell both out as visible
        // characters, so the report cannot disturb the display it is shown on.
        QTest::newRow("a final line no sentence reads, its controls shown")
            << "+CME ERROR: \x1b[2J\u202e" << "the board answered +CME ERROR: \\x1b[2J\\u202e";
    }
    void a_refusal_of_dfu_mode_ends_the_flow()
    {
        QFETCH(QString, final);
        QFETCH(QString, rejection);
        FlowRig rig;
        const auto flow = rig.make();
        rig.worker->answer({}, final);
        flow->step(NONE);
        QCOMPARE(*flow->report(), (UpdateReport{false, "the board refused to enter DFU mode: " + rejection,
                                                strings::UPDATE_UNTOUCHED_NOTHING_WRITTEN, std::nullopt}));
        // After a refusal the worker stays open, in contrast to the accepted case, where it is
        // closed once. The flow also gives up its hold on new ports.
        QVERIFY(rig.worker->close_calls.empty());
        QVERIFY(!flow->holds_new_ports());
    }

    // A new port is a candidate if it is in DFU mode and its serial number is the board's own,
    // absent or empty. A different serial number rules it out, and so does any other kind of port,
    // even at the expected path.
    void the_dfu_mode_port_is_picked_out_of_new_ports_data()
    {
        QTest::addColumn<Ports>("arrivals");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("taken");  // empty: none yet

        // The port without a serial number would be taken if it were alone, and it is listed
        // first. The match on the board's own serial number still wins, and the pair does not
        // count as two candidates.
        QTest::newRow("its own DFU-mode port, among other new ports")
            << Ports{no_serial_dfu("/dev/ttyACM5"), dfu_port(DFU_DEVICE, KEY), unknown_port("/dev/ttyUSB3")} << KEY
            << DFU_DEVICE;
        QTest::newRow("a DFU-mode port without a serial number")
            << Ports{no_serial_dfu(DFU_DEVICE)} << KEY << DFU_DEVICE;
        QTest::newRow("a DFU-mode port with an empty serial number")
            << Ports{dfu_port(DFU_DEVICE, QString())} << KEY << DFU_DEVICE;
        QTest::newRow("another board's DFU-mode port") << Ports{dfu_port(DFU_DEVICE, "SER7")} << KEY << "";
        QTest::newRow("a board in normal mode") << Ports{exact_port(DFU_DEVICE, std::nullopt)} << KEY << "";
        QTest::newRow("a port that is not USB") << Ports{plain_port(DFU_DEVICE)} << KEY << "";
        QTest::newRow("a serial adapter that is no bootloader") << Ports{unknown_port("/dev/ttyUSB3")} << KEY << "";
        QTest::newRow("a renamed board that is no bootloader")
            << Ports{named_port("/dev/ttyACM6", std::nullopt)} << KEY << "";
        QTest::newRow("the bootloader beside a serial adapter")
            << Ports{unknown_port("/dev/ttyUSB3"), no_serial_dfu(DFU_DEVICE)} << KEY << DFU_DEVICE;
        QTest::newRow("a DFU-mode port of a board another update follows")
            << Ports{dfu_port(DFU_DEVICE, "SER9")} << KEY << "";
        // The key need not equal the serial number as it stands: "serial:port:7" is matched by a
        // port that reports "port:7". That match again outranks the port without a serial number.
        QTest::newRow("a serial number the board key was made from")
            << Ports{dfu_port(DFU_DEVICE, "port:7"), no_serial_dfu("/dev/ttyACM5")} << "serial:port:7" << DFU_DEVICE;
    }
    void the_dfu_mode_port_is_picked_out_of_new_ports()
    {
        QFETCH(Ports, arrivals);
        QFETCH(QString, key);
        QFETCH(QString, taken);
        FlowRig rig;
        FlowOptions other = rig.options();
        other.key = QStringLiteral("SER9");
        other.worker = nullptr;
        rig.others = {rig.make(other)};
        FlowOptions options = rig.options();
        options.key = key;
        const auto flow = rig.make(options);
        // The arrivals are added only after the board has entered DFU mode, since ports listed
        // earlier are no candidates.
        rig.enter(*flow);
        rig.ports.insert(rig.ports.end(), arrivals.begin(), arrivals.end());
        flow->step(NONE);
        // Finding nothing suitable is not a failure; the flow keeps watching until its deadline.
        if (taken.isEmpty()) {
            QCOMPARE(flow->state(), UpdateState::Watching);
            QVERIFY(rig.uploads.empty());
            QCOMPARE(flow->dfu_device(), std::nullopt);
        } else {
            QCOMPARE(flow->state(), UpdateState::UploadingApp);
            QCOMPARE(flow->dfu_device(), std::optional<QString>(taken));
            QCOMPARE(rig.uploads.size(), size_t(1));
            QCOMPARE(rig.uploads[0]->path, taken);
        }
    }

    // Neither port has a serial number, so nothing tells which one is the right board. The flow
    // ends rather than write firmware to a guess.
    void two_candidates_end_the_flow_before_any_upload()
    {
        FlowRig rig;
        const auto flow = rig.make();
        rig.enter(*flow);
        rig.ports.push_back(no_serial_dfu(DFU_DEVICE));
        rig.ports.push_back(no_serial_dfu("/dev/ttyACM2"));
        flow->step(NONE);
        QCOMPARE(*flow->report(), (UpdateReport{false, strings::UPDATE_TWO_PORTS, strings::UPDATE_PROBABLY_IN_DFU,
                                                QString(strings::UPDATE_TWO_PORTS_RECOVERY)}));
        QVERIFY(rig.uploads.empty());
    }

    void ports_present_before_dfu_mode_are_no_candidates()
    {
        FlowRig rig;
        // It is listed before the flow is made, so it stays out of the choice later on. Otherwise
        // the port added below would make two candidates and end the flow.
        rig.ports.push_back(no_serial_dfu("/dev/ttyACM7"));  // another board waiting in DFU mode
        const auto flow = rig.make();
        rig.enter(*flow);
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Watching);
        rig.ports.push_back(no_serial_dfu(DFU_DEVICE));
        flow->step(NONE);
        QCOMPARE(flow->dfu_device(), std::optional<QString>(DFU_DEVICE));
    }

    void a_port_that_appears_at_the_deadline_is_still_taken()
    {
        FlowRig rig;
        const auto flow = rig.make();
        rig.enter(*flow);
        // This is the moment at which an empty listing makes the flow give up, so the step must
        // look at the ports before it judges the deadline.
        rig.now += DFU_PORT_DEADLINE;
        rig.ports.push_back(no_serial_dfu(DFU_DEVICE));
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::UploadingApp);
    }

    // A port at the board's old path may be a leftover of the normal mode. Without a serial number
    // it counts only after a listing has lacked that path; a matching serial number is proof
    // enough at once.
    void a_dfu_mode_port_at_the_normal_ports_path_counts_once_that_path_was_missing_data()
    {
        QTest::addColumn<std::optional<QString>>("serial");
        QTest::addColumn<bool>("at_once");
        QTest::newRow("without a serial number") << std::optional<QString>() << false;
        QTest::newRow("with the board's serial number") << std::optional<QString>(KEY) << true;
    }
    void a_dfu_mode_port_at_the_normal_ports_path_counts_once_that_path_was_missing()
    {
        QFETCH(std::optional<QString>, serial);
        QFETCH(bool, at_once);
        FlowRig rig;
        const auto flow = rig.make();
        rig.worker->answer({}, "OK");
        flow->step(NONE);
        // The same path, now in DFU mode, with no listing between that lacked it.
        rig.ports = {dfu_port(BOARD_PORT, serial)};
        flow->step(NONE);
        QCOMPARE(flow->state(), at_once ? UpdateState::UploadingApp : UpdateState::Watching);
        if (at_once)
            return;
        // This step lets the flow see the path missing. Without it, the same port would be passed
        // over again, as it was above.
        rig.ports = {};
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Watching);
        rig.ports = {dfu_port(BOARD_PORT, serial)};
        flow->step(NONE);
        QCOMPARE(flow->dfu_device(), std::optional<QString>(BOARD_PORT));
    }

    void the_listing_is_asked_once_per_watching_step()
    {
        FlowRig rig;
        const auto flow = rig.make();
        rig.enter(*flow);
        // The count is taken after entering, so listings asked for until then do not matter. Two
        // watching steps must add exactly two.
        const int before = rig.listings;
        flow->step(NONE);
        flow->step(NONE);
        QCOMPARE(rig.listings - before, 2);
    }

    // Only a key that is also stable lets a flow recognise its board later. Lacking either one is
    // enough to make it follow arrivals, as the last two rows show.
    void flows_that_cannot_find_their_board_again_follow_arrivals_data()
    {
        QTest::addColumn<bool>("has_key");
        QTest::addColumn<bool>("stable");
        QTest::addColumn<bool>("follows");
        QTest::newRow("a serial number key") << true << true << false;
        QTest::newRow("a key made from the path") << true << false << true;
        QTest::newRow("no key") << false << true << true;
    }
    void flows_that_cannot_find_their_board_again_follow_arrivals()
    {
        QFETCH(bool, has_key);
        QFETCH(bool, stable);
        QFETCH(bool, follows);
        FlowRig rig;
        FlowOptions options = rig.recovery_options();
        if (!has_key)
            options.key.reset();
        options.stable_identity = stable;
        QCOMPARE(rig.make(options)->followed_by_arrival(), follows);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file
// has to be included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestUpdateFlowStart)
#include "tst_update_flow_start.moc"
