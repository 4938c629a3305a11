// Whole firmware updates against a fake board on pseudo-terminals, through the real supervisor,
// board worker, serial ports and uploads: the board goes into DFU mode, its DFU-mode port is
// found, both images arrive byte for byte and the board comes back with its new version; every
// fault injected on the way ends in its report sentence, never in a hang.

#include "ostravel/strings.h"
#include "update_rig.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

using Skips = std::vector<UpdateRig::Skip>;
Q_DECLARE_METATYPE(DfuBoardPlan)
Q_DECLARE_METATYPE(Skips)

namespace {

// How long an update may show no progress at all before a test gives up on it.
constexpr int STILL_MS = 15000;
// Smaller images where only the fault matters.
constexpr int FAULT_APP_BYTES = 64 * 1024;
constexpr int FAULT_NET_BYTES = 48 * 1024;
// The application core of FAULT_APP_BYTES takes 136 writes in chunks sized for a 512-byte buffer;
// this one lies well into the network core.
constexpr int NET_CORE_WRITE = 156;
// About a fifth into the application core.
constexpr int APP_CORE_WRITE = 27;

DfuBoardPlan plan_with(SmpFault fault, int from_write, std::optional<qint64> rc = std::nullopt,
                       const QString& reason = {})
{
    DfuBoardPlan plan;
    plan.fault.fault = fault;
    plan.fault.from_write = from_write;
    plan.fault.rc = rc;
    plan.fault.reason = reason;
    return plan;
}

QString failed(const QString& message, const QString& board, const std::optional<QString>& recovery)
{
    return UpdateReport{false, message, board, recovery}.display();
}

QString retry() { return strings::fill(strings::UPDATE_RETRY_RECOVERY, {{"pushbutton", PUSHBUTTON_RECOVERY}}); }

}  // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void a_board_is_updated_and_comes_back_with_its_new_version_data()
    {
        QTest::addColumn<DfuBoardPlan>("plan");
        QTest::newRow("answers OK and goes") << DfuBoardPlan{};
        DfuBoardPlan vanishing;
        vanishing.dfu_answer = Reply::hang_up();
        QTest::newRow("goes without answering") << vanishing;
        QTest::newRow("lags one chunk behind") << plan_with(SmpFault::LagOneChunk, 0);
        DfuBoardPlan advertised;
        advertised.smp.parameters = SmpParameters::Advertised;
        advertised.smp.receive_buffer = 2048;
        QTest::newRow("advertises a larger buffer") << advertised;
    }
    void a_board_is_updated_and_comes_back_with_its_new_version()
    {
        QFETCH(DfuBoardPlan, plan);
        UpdateRig rig(plan);
        QVERIFY2(rig.board.is_open(), qPrintable(rig.board.error()));
        QVERIFY(rig.start());
        QCOMPARE(rig.record(rig.board.serial())->state, BoardState::Updating);
        QVERIFY(rig.run_to_the_end(STILL_MS));
        QCOMPARE(*rig.flow->report(),
                 (UpdateReport{true, "The board is back and reports firmware 1.4.0 (was 1.3.0)", "", std::nullopt}));
        QCOMPARE(rig.board.image(APP_CORE_IMAGE), rig.app);
        QCOMPARE(rig.board.image(NET_CORE_IMAGE), rig.net);
        QVERIFY(rig.board.image_verified(APP_CORE_IMAGE));
        QVERIFY(rig.board.image_verified(NET_CORE_IMAGE));
        QVERIFY(rig.board.normal().commands().contains("AT+DFU"));
        for (const UpdateState state : {UpdateState::Watching, UpdateState::UploadingApp, UpdateState::UploadingNet,
                                        UpdateState::Returning})
            QVERIFY2(rig.states.count(state), qPrintable(to_text(state)));
        const auto back = rig.record(rig.board.serial());
        QCOMPARE(back->state, BoardState::Connected);
        QCOMPARE(back->firmware, std::optional<QString>("1.4.0"));
        QCOMPARE(back->port, std::optional<QString>(rig.board.returned().device()));
        // The DFU-mode port was never sent an AT command.
        QCOMPARE(rig.log.filter("probing " + rig.board.dfu_device()).size(), 0);
    }

    void a_board_left_in_dfu_mode_is_awaited_until_replugged()
    {
        DfuBoardPlan plan;
        plan.leaves_dfu_after_ms.reset();
        UpdateRig rig(plan);
        QVERIFY(rig.start());
        QVERIFY(rig.redraw_until([&] { return rig.flow->awaiting_return() && rig.supervisor->boards().size() == 1
                                             && rig.record(rig.board.serial())->state == BoardState::InDfuMode; }));
        // Long past the return deadline on the flow's clock, the board still shows its port.
        rig.skips.push_back({UpdateState::Returning, 2 * RETURN_DEADLINE, 0});
        for (int i = 0; i < 5; ++i)
            rig.redraw();
        QCOMPARE(rig.flow->progress(), std::optional<QString>(strings::UPDATE_STILL_IN_DFU));
        QVERIFY(rig.flow->busy());
        // Replugged: the return wait runs from the last step that saw the DFU-mode port.
        rig.skips.clear();
        rig.board.replug();
        QVERIFY(rig.run_to_the_end(STILL_MS));
        QVERIFY(rig.flow->report()->ok);
    }

    void a_board_waiting_in_dfu_mode_is_updated_from_its_port()
    {
        DfuBoardPlan plan;
        plan.starts_in_dfu = true;
        UpdateRig rig(plan);
        rig.start_recovery(rig.board.serial());
        QCOMPARE(rig.flow->state(), UpdateState::UploadingApp);
        QVERIFY(rig.run_to_the_end(STILL_MS));
        QCOMPARE(rig.flow->report()->message, QString("The board is back and reports firmware 1.4.0"));
        QCOMPARE(rig.board.image(NET_CORE_IMAGE), rig.net);
        QVERIFY(rig.board.normal().commands().isEmpty());
    }

    // A try from "Update a board in DFU mode" that timed out on a write, or stopped making
    // progress and was abandoned, while the board still owed it an answer: the board, still in
    // DFU mode, answers once the try has closed the port, and the next try takes the port with
    // that answer waiting on it, or coming just after it opened.
    void a_board_left_in_dfu_mode_by_a_failed_try_is_updated_on_the_next_data()
    {
        QTest::addColumn<bool>("stalled");     // false: the write timed out
        QTest::addColumn<bool>("after_open");  // the answer comes once the next try opened the port
        QTest::newRow("timed out, answered before the next try") << false << false;
        QTest::newRow("timed out, answered once the next try opened the port") << false << true;
        QTest::newRow("stalled, answered before the next try") << true << false;
        QTest::newRow("stalled, answered once the next try opened the port") << true << true;
    }
    void a_board_left_in_dfu_mode_by_a_failed_try_is_updated_on_the_next()
    {
        QFETCH(bool, stalled);
        QFETCH(bool, after_open);
        DfuBoardPlan plan = plan_with(SmpFault::Held, APP_CORE_WRITE);
        plan.starts_in_dfu = true;
        UpdateRig rig(plan);
        QVERIFY2(rig.board.is_open(), qPrintable(rig.board.error()));
        rig.app = image_of(FAULT_APP_BYTES, 23);
        rig.net = image_of(FAULT_NET_BYTES, 24);
        if (stalled)  // the flow gives up on the write long before the upload would
            rig.upload_settings.timeouts.answer = Milliseconds(10 * STILL_MS);
        rig.start_recovery(rig.board.serial());
        if (stalled) {
            QVERIFY(rig.redraw_until([&] { return rig.board.holding() || !rig.flow->busy(); }));
            rig.skips.push_back({UpdateState::UploadingApp, UPLOAD_STALL_DEADLINE, 0});
        }
        QVERIFY(rig.run_to_the_end(STILL_MS));
        rig.skips.clear();
        QVERIFY(wait_until([&] { return rig.uploads.back()->error().has_value(); }, STILL_MS));
        if (stalled) {
            QVERIFY(rig.flow->report()->message.startsWith("writing the application core stopped making progress"));
            QCOMPARE(rig.uploads.back()->error(), std::optional<QString>(strings::UPLOAD_ABANDONED));
        } else {
            QCOMPARE(rig.flow->report()->display(),
                     failed("writing the application core did not complete: " + QString(strings::UPLOAD_WRITE_TIMEOUT),
                            strings::UPDATE_PARTIAL_IMAGE, retry()));
        }
        QVERIFY(rig.board.holding());
        if (!after_open) {
            QVERIFY(rig.board.release(STILL_MS));
            QVERIFY(wait_until([&] { return rig.board.unread_on_dfu_port() > 0; }, STILL_MS));
        }

        rig.start_recovery(rig.board.serial());
        if (after_open) {
            QVERIFY(rig.redraw_until([&] { return rig.uploads.size() == 2 && rig.uploads.back()->opened(); }));
            QVERIFY(rig.board.release(STILL_MS));
        }
        QVERIFY(rig.run_to_the_end(STILL_MS));
        QCOMPARE(rig.flow->report()->display(),
                 (UpdateReport{true, "The board is back and reports firmware 1.4.0", "", std::nullopt}.display()));
        QCOMPARE(rig.board.image(APP_CORE_IMAGE), rig.app);
        QCOMPARE(rig.board.image(NET_CORE_IMAGE), rig.net);
        QVERIFY(rig.board.image_verified(NET_CORE_IMAGE));
    }

    void each_fault_ends_in_its_report_data()
    {
        QTest::addColumn<DfuBoardPlan>("plan");
        QTest::addColumn<Skips>("skips");
        QTest::addColumn<QString>("line");
        const QString core_app = "writing the application core did not complete: ";

        DfuBoardPlan refusing;
        refusing.dfu_answer = Reply::error();
        QTest::newRow("refuses DFU mode")
            << refusing << Skips{}
            << failed("the board refused to enter DFU mode: The board rejected the command.",
                      strings::UPDATE_UNTOUCHED_NOTHING_WRITTEN, std::nullopt);
        DfuBoardPlan portless;
        portless.shows_dfu_port = false;
        QTest::newRow("no DFU-mode port appears")
            << portless << Skips{{UpdateState::Watching, DFU_PORT_DEADLINE, 300}}
            << failed(strings::UPDATE_NO_DFU_PORT, strings::UPDATE_STATE_UNKNOWN, QString(PUSHBUTTON_RECOVERY));
        DfuBoardPlan crowded;
        crowded.dfu_serial = false;
        FakePortInfo stranger;
        stranger.device = "/dev/ostravel-other-bootloader";
        stranger.vid = DFU_VID;
        stranger.pid = DFU_PID;
        crowded.appearing_with_dfu = {stranger};
        QTest::newRow("another bootloader appears with it")
            << crowded << Skips{}
            << failed(strings::UPDATE_TWO_PORTS, strings::UPDATE_PROBABLY_IN_DFU,
                      QString(strings::UPDATE_TWO_PORTS_RECOVERY));
        DfuBoardPlan unopenable;
        unopenable.dfu_listed_as = "/dev/ostravel-no-such-port";
        QTest::newRow("its DFU-mode port does not open")
            << unopenable << Skips{}
            << failed("the DFU-mode port /dev/ostravel-no-such-port could not be opened: the port did not open",
                      strings::UPDATE_NOTHING_WRITTEN, QString(strings::UPDATE_PORT_BUSY_RECOVERY));
        QTest::newRow("refuses a write")
            << plan_with(SmpFault::ErrorV1, 1, 2, "flash\nbusy") << Skips{}
            << failed(core_app
                          + "the board refused the write: insufficient memory (SMP error 2, ENOMEM) — the board "
                            "said “flash\\x0abusy”",
                      strings::UPDATE_PARTIAL_IMAGE, retry());
        QTest::newRow("hangs up") << plan_with(SmpFault::HangUp, 2) << Skips{}
                                  << failed(core_app + strings::UPLOAD_CONNECTION_LOST, strings::UPDATE_PARTIAL_IMAGE,
                                            retry());
        QTest::newRow("stops reading") << plan_with(SmpFault::StopReading, 2) << Skips{}
                                       << failed(core_app + strings::UPLOAD_STOPPED_ACCEPTING,
                                                 strings::UPDATE_PARTIAL_IMAGE, retry());
        QTest::newRow("goes silent") << plan_with(SmpFault::Silent, 2) << Skips{}
                                     << failed(core_app + strings::UPLOAD_WRITE_TIMEOUT, strings::UPDATE_PARTIAL_IMAGE,
                                               retry());
        QTest::newRow("answers out of sequence")
            << plan_with(SmpFault::WrongSequence, 2) << Skips{}
            << failed(core_app + strings::UPLOAD_OUT_OF_SEQUENCE, strings::UPDATE_PARTIAL_IMAGE, retry());
        QTest::newRow("says the image does not match")
            << plan_with(SmpFault::MatchFalse, 0) << Skips{}
            << failed(core_app + strings::UPLOAD_MISMATCH, strings::UPDATE_PARTIAL_IMAGE, retry());
        QTest::newRow("refuses a write of the network core")
            << plan_with(SmpFault::ErrorV2, NET_CORE_WRITE, 9) << Skips{}
            << failed("writing the network core did not complete: the board refused the write: no free slot (SMP "
                      "image error 9, NO_FREE_SLOT)",
                      strings::UPDATE_PARTIAL_IMAGE, retry());
        // Three chunks of the application core were taken before the offset stood still; the
        // clock jumps once the fourth write met the stuck offset and the upload has its answers.
        QTest::newRow("stops making progress")
            << plan_with(SmpFault::RepeatOffset, 3) << Skips{{UpdateState::UploadingApp, UPLOAD_STALL_DEADLINE, 0, 4}}
            << failed("writing the application core stopped making progress at 2% — nothing more was acknowledged "
                      "for 60 s",
                      strings::UPDATE_STALLED_PARTIAL, QString(PUSHBUTTON_RECOVERY));
        DfuBoardPlan same;
        same.new_firmware = same.firmware;
        QTest::newRow("comes back with the same version")
            << same << Skips{}
            << failed("the board came back still reporting firmware 1.3.0", strings::UPDATE_UNCHANGED, std::nullopt);
        DfuBoardPlan lost;
        lost.comes_back = false;
        QTest::newRow("never comes back")
            << lost << Skips{{UpdateState::Returning, RETURN_DEADLINE, 300}}
            << failed(strings::UPDATE_NOT_BACK, strings::UPDATE_NOT_VERIFIED, QString(PUSHBUTTON_RECOVERY));
    }
    void each_fault_ends_in_its_report()
    {
        QFETCH(DfuBoardPlan, plan);
        QFETCH(Skips, skips);
        QFETCH(QString, line);
        UpdateRig rig(plan);
        QVERIFY2(rig.board.is_open(), qPrintable(rig.board.error()));
        rig.skips = skips;
        rig.app = image_of(FAULT_APP_BYTES, 21);
        rig.net = image_of(FAULT_NET_BYTES, 22);
        QVERIFY(rig.start());
        QVERIFY(rig.run_to_the_end(STILL_MS));
        QCOMPARE(rig.flow->report()->display(), line);
    }
};

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_update_end_to_end.moc"
