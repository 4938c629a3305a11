// The update flow after the mandatory wait: recognising the returned board by its key or as a new
// arrival, judging its firmware version, waiting while it still shows its DFU-mode port, and
// giving up when it never comes back; on a fake clock.

#include "ostravel/dfu/flow.h"
#include "flow_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

using Records = std::vector<BoardSeen>;
using Ports = std::vector<PortDescription>;
// QTest data columns need a known metatype; addColumn<Records> and QFETCH(Records, back) below
// rely on this one.
Q_DECLARE_METATYPE(Records)

namespace {

// A step without any board records, so only the clock, the listed ports and the other updates can
// influence what the flow does.
const Records NONE;
// A key built from a device path says where a board was plugged in, not which board it is, so the
// tests pair it with stable_identity = false.
const QString UNSTABLE_KEY = QStringLiteral("port:/dev/ttyACM0");

}  // namespace

// Each test brings a flow to the end of the mandatory wait, then changes one input at a time
// (rig.now, rig.ports, rig.others or the records) and calls step() to let the flow look at it.
// Assertions belong after a step, since that is where the flow takes in the changed input.
class TestUpdateFlowReturn : public QObject
{
    Q_OBJECT
private slots:
    // The version before the update decides two things: whether the new one counts as a change,
    // and whether the sentence ends in "(was …)".
    void the_returned_board_is_judged_by_its_version_data()
    {
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<UpdateReport>("report");
        const auto ok = [](const QString& message) { return UpdateReport{true, message, QString(), std::nullopt}; };
        QTest::newRow("newer") << std::optional<QString>("1.2.0") << "1.3.0"
                               << ok("The board is back and reports firmware 1.3.0 (was 1.2.0)");
        QTest::newRow("older counts too") << std::optional<QString>("1.2.0") << "1.1.9"
                                          << ok("The board is back and reports firmware 1.1.9 (was 1.2.0)");
        // The trailing space alone makes "1.2.0 " differ from "1.2.0", so this is a success. The
        // space is kept in the sentence, which is why two spaces stand before "(was 1.2.0)".
        QTest::newRow("compared as text, not as a version")
            << std::optional<QString>("1.2.0") << "1.2.0 " << ok("The board is back and reports firmware 1.2.0  (was 1.2.0)");
        QTest::newRow("nothing known before") << std::optional<QString>() << "1.2.0"
                                              << ok("The board is back and reports firmware 1.2.0");
        // An empty version is handled like an unknown one: the sentence has no "(was )" with
        // nothing in it.
        QTest::newRow("an empty version before") << std::optional<QString>("") << "1.2.0"
                                                 << ok("The board is back and reports firmware 1.2.0");
        QTest::newRow("the same version")
            << std::optional<QString>("1.2.0") << "1.2.0"
            << UpdateReport{false, "the board came back still reporting firmware 1.2.0", strings::UPDATE_UNCHANGED,
                            std::nullopt};
        QTest::newRow("board text is shown with its controls visible")
            << std::optional<QString>("1.0\n") << "2.0\x1b[31m\u202e"
            << ok("The board is back and reports firmware 2.0\\x1b[31m\\u202e (was 1.0\\x0a)");
        QTest::newRow("the same version holding controls")
            << std::optional<QString>("1.0\r") << "1.0\r"
            << UpdateReport{false, "the board came back still reporting firmware 1.0\\x0d", strings::UPDATE_UNCHANGED,
                            std::nullopt};
    }
    // Matching by a stable key: the flow waits for a record with the key, the Connected state and
    // a non-empty version, then finishes in that same step.
    void the_returned_board_is_judged_by_its_version()
    {
        QFETCH(std::optional<QString>, before);
        QFETCH(QString, after);
        QFETCH(UpdateReport, report);
        FlowRig rig;
        FlowOptions options = rig.options();
        options.firmware = before;
        const auto flow = rig.uploading(options);
        rig.write_both(*flow);
        rig.end_flash_wait(*flow, {seen("OTHER", "9.9")});
        // Records that are not the connected board with a version are passed over.
        flow->step({seen(KEY, "", BoardState::Connected), seen(KEY, after, BoardState::Identifying),
                    seen(KEY, std::nullopt)});
        // All three records carried the right key, but one had an empty version, one was still
        // Identifying and one had no version at all. Accepting any of them would end the update
        // before the board could be judged.
        QCOMPARE(flow->state(), UpdateState::Returning);
        // OTHER comes first in the list and has a different version, so taking the first record
        // instead of matching the key would give the wrong report.
        flow->step({seen("OTHER", "9.9"), seen(KEY, after)});
        QCOMPARE(*flow->report(), report);
        QCOMPARE(flow->state(), report.ok ? UpdateState::Done : UpdateState::Failed);
    }

    // Without a key to trust, the flow takes the first board that was not there when the wait
    // ended, and adds a caution to the report because this may be a different board.
    void a_board_without_a_stable_key_is_taken_as_the_first_new_arrival_data()
    {
        QTest::addColumn<bool>("has_key");
        QTest::addColumn<Records>("back");
        QTest::addColumn<UpdateReport>("report");
        // Used when the updated port was never tied to a board, so there is no key at all;
        // no_serial below is for a key that exists but is made from a path.
        const QString unmatched =
            "check that this is the board you updated, since the port that was updated was not matched to a board";
        const QString no_serial =
            "check that this is the board you updated, since the updated board has no USB serial number to match";
        // A is skipped as already present, B is the first new arrival and is taken, and C is
        // ignored although it is new too. The serial number SERB names the board in preference to
        // its port.
        QTest::newRow("no key: named by its serial number")
            << false << Records{seen("A", "1.9"), seen("B", "2.0", BoardState::Connected, "SERB", "/dev/ttyACM4"),
                                seen("C", "2.1")}
            << UpdateReport{true, "A board came back: SERB, firmware 2.0 (was 1.2.0) — " + unmatched, QString(),
                            std::nullopt};
        QTest::newRow("unstable key: named by its port")
            << true << Records{seen("A", "1.9"), seen("port:/dev/ttyACM4", "2.0", BoardState::Connected, "", "/dev/ttyACM4")}
            << UpdateReport{true, "A board came back: /dev/ttyACM4, firmware 2.0 (was 1.2.0) — " + no_serial,
                            QString(), std::nullopt};
        QTest::newRow("named by its key, controls visible")
            << true << Records{seen("B\x07", "2.0")}
            << UpdateReport{true, "A board came back: B\\x07, firmware 2.0 (was 1.2.0) — " + no_serial, QString(),
                            std::nullopt};
        // A guess at the board does not soften the verdict: an unchanged version still fails, and
        // the caution is appended to the advice.
        QTest::newRow("the same version")
            << true << Records{seen("B", "1.2.0", BoardState::Connected, "SERB")}
            << UpdateReport{false, "a board came back (SERB) still reporting firmware 1.2.0",
                            QString(strings::UPDATE_UNCHANGED) + " — and " + no_serial, std::nullopt};
    }
    void a_board_without_a_stable_key_is_taken_as_the_first_new_arrival()
    {
        QFETCH(bool, has_key);
        QFETCH(Records, back);
        QFETCH(UpdateReport, report);
        FlowRig rig;
        // A board with a key made from its path on the normal path; a port known as no board's
        // on the recovery path.
        FlowOptions options = has_key ? rig.options() : rig.recovery_options();
        options.key = has_key ? std::optional<QString>(UNSTABLE_KEY) : std::nullopt;
        // The recovery row keeps stable_identity true while its key is empty, so a missing key by
        // itself must be enough to fall back to new arrivals.
        options.stable_identity = !has_key;
        options.firmware = QStringLiteral("1.2.0");
        const auto flow = has_key ? rig.uploading(options) : rig.make(options);
        rig.write_both(*flow);
        // Board A was connected when the wait ended: it is never taken for the returned board.
        rig.end_flash_wait(*flow, {seen("A", "1.9")});
        // The written port has to vanish first: while it is listed, a board without a stable key
        // counts as still in DFU mode and no arrival would be accepted.
        rig.ports.clear();
        flow->step({seen("A", "1.9")});
        QCOMPARE(flow->state(), UpdateState::Returning);
        flow->step(back);
        QCOMPARE(*flow->report(), report);
    }

    // A path can be taken over by a different board, so a matching unstable key proves nothing
    // while the DFU-mode port is still listed.
    void an_unstable_key_still_in_dfu_mode_is_not_matched_by_key()
    {
        FlowRig rig;
        FlowOptions options = rig.options();
        options.key = UNSTABLE_KEY;
        options.stable_identity = false;
        const auto flow = rig.uploading(options);
        rig.write_both(*flow);
        rig.end_flash_wait(*flow);
        // A port with the key's path came back while the written port still shows DFU mode.
        const Records back{seen(UNSTABLE_KEY, "2.0")};
        flow->step(back);
        QCOMPARE(flow->state(), UpdateState::Returning);
        QCOMPARE(flow->progress(), std::optional<QString>(strings::UPDATE_STILL_IN_DFU));
        // The same records are accepted once the port is gone, which shows that the port alone was
        // holding the flow back.
        rig.ports.clear();
        flow->step(back);
        QVERIFY(flow->report()->ok);
    }

    // With a stable key, the board's own DFU-mode port counts at any path. At the written path a
    // device that cannot be identified counts as well, but not one that shows itself to be a board
    // in normal mode or another board's bootloader.
    void whether_the_board_still_shows_its_dfu_mode_port_data()
    {
        QTest::addColumn<Ports>("ports");
        QTest::addColumn<bool>("stable");
        QTest::addColumn<bool>("still");
        QTest::newRow("its own DFU-mode port elsewhere")
            << Ports{dfu_port("/dev/ttyACM9", KEY)} << true << true;
        QTest::newRow("the written port gone") << Ports{} << true << false;
        QTest::newRow("a DFU-mode port without serial at the written path")
            << Ports{dfu_port(DFU_DEVICE, std::nullopt)} << true << true;
        QTest::newRow("some other device at the written path")
            << Ports{unknown_port(DFU_DEVICE)} << true << true;
        QTest::newRow("the board back as itself at the written path")
            << Ports{named_port(DFU_DEVICE, KEY)} << true << false;
        QTest::newRow("a board in normal mode at the written path")
            << Ports{exact_port(DFU_DEVICE, "SER5")} << true << false;
        QTest::newRow("another board's bootloader at the written path")
            << Ports{dfu_port(DFU_DEVICE, "SER5")} << true << false;
        // The same port as in the row above, with only the stability changed: without a stable
        // key, the serial number SER5 cannot rule the port out.
        QTest::newRow("any bootloader counts for a board without a stable key")
            << Ports{dfu_port(DFU_DEVICE, "SER5")} << false << true;
    }
    void whether_the_board_still_shows_its_dfu_mode_port()
    {
        QFETCH(Ports, ports);
        QFETCH(bool, stable);
        QFETCH(bool, still);
        FlowRig rig;
        FlowOptions options = rig.options();
        options.stable_identity = stable;
        if (!stable)
            options.key = UNSTABLE_KEY;
        const auto flow = rig.uploading(options);
        rig.write_both(*flow);
        rig.end_flash_wait(*flow);
        // The flow asks for a replug right after the wait, so in the single step below the true
        // rows must change this text and the false rows must leave it alone.
        QCOMPARE(flow->progress(), std::optional<QString>(strings::UPDATE_REPLUG));
        rig.ports = ports;
        flow->step(NONE);
        QCOMPARE(flow->progress(), std::optional<QString>(still ? strings::UPDATE_STILL_IN_DFU : strings::UPDATE_REPLUG));
        QCOMPARE(flow->brief(), still ? QString(strings::UPDATE_BRIEF_STILL_IN_DFU) : QString(strings::UPDATE_BRIEF_REPLUG));
    }

    void a_port_another_update_writes_does_not_hold_this_one()
    {
        FlowRig rig;
        const auto other = rig.make(rig.recovery_options(DFU_DEVICE));
        const auto flow = rig.returning();
        rig.others = {other, flow};  // the provider may give the flow itself: it is skipped
        // A port without a serial number at the written path would normally count as this board's;
        // here it does not, because the other update is writing to the same device.
        rig.ports = {dfu_port(DFU_DEVICE, std::nullopt)};
        flow->step(NONE);
        QCOMPARE(flow->progress(), std::optional<QString>(strings::UPDATE_REPLUG));
        // With the other update gone from the list, the unchanged port counts for this flow again.
        rig.others = {flow};
        flow->step(NONE);
        QCOMPARE(flow->progress(), std::optional<QString>(strings::UPDATE_STILL_IN_DFU));
    }

    void the_return_wait_restarts_while_the_board_is_in_dfu_mode()
    {
        FlowRig rig;
        const auto flow = rig.returning();  // its DFU-mode port is still listed
        const double end_of_wait = rig.now;
        rig.now = end_of_wait + 500;  // far beyond the return deadline, still in DFU mode
        // This step sees the port and moves the start of the return wait to 500 s after the end of
        // the flash wait. Without it, the next step would already be past the deadline.
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Returning);
        rig.ports.clear();  // unplugged; 180 s from the last step that saw the port
        // With a deadline of 180 s this is 679.99 s after the flash wait, still in time; at 680 s
        // exactly the flow gives up, so the limit itself counts as expired.
        rig.now = end_of_wait + 500 + RETURN_DEADLINE - 0.01;
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Returning);
        rig.now = end_of_wait + 500 + RETURN_DEADLINE;
        flow->step(NONE);
        QCOMPARE(*flow->report(), (UpdateReport{false, strings::UPDATE_NOT_BACK, strings::UPDATE_NOT_VERIFIED,
                                                QString(PUSHBUTTON_RECOVERY)}));
    }

    void a_board_that_never_returns_fails_three_minutes_after_the_wait()
    {
        FlowRig rig;
        const auto flow = rig.uploading();
        rig.write_both(*flow);
        // Cleared before the wait ends, so no later step sees a DFU-mode port and the deadline
        // runs from the end of the wait itself.
        rig.ports.clear();
        rig.end_flash_wait(*flow);
        const double end_of_wait = rig.now;
        rig.now = end_of_wait + RETURN_DEADLINE - 0.01;
        flow->step(NONE);
        QVERIFY(flow->busy());
        rig.now = end_of_wait + RETURN_DEADLINE;
        flow->step(NONE);
        QCOMPARE(flow->report()->message, QString(strings::UPDATE_NOT_BACK));
        // Final: a board that shows up afterwards changes nothing.
        flow->step({seen(KEY, "2.0")});
        // Version 2.0 under the right key would have been a success one step earlier.
        QCOMPARE(flow->state(), UpdateState::Failed);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUpdateFlowReturn)
#include "tst_update_flow_return.moc"
