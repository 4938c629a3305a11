// The update flow while it writes the two images and waits for the board to store them: the
// hand-over from one image to the next, upload failures, the stall watch and the flash wait, on
// a fake clock with uploads the test moves by hand.

#include "ostravel/dfu/flow.h"
#include "flow_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

namespace {

const std::vector<BoardSeen> NONE;

// The retry advice contains the pushbutton instructions, so the expected text is filled from the
// same two strings and follows any change in their wording.
QString retry_recovery()
{
    return strings::fill(strings::UPDATE_RETRY_RECOVERY, {{"pushbutton", PUSHBUTTON_RECOVERY}});
}

}  // namespace

// Most tests start from rig.uploading(), which leaves the flow writing the application core. They
// then change the fake upload's offset, failure or completion by hand, and the flow notices at its
// next step(). Entry 0 of rig.uploads is the application core, entry 1 the network core.
class TestUpdateFlowUploads : public QObject
{
    Q_OBJECT
private slots:
    void the_network_core_follows_on_the_same_port_in_the_same_step()
    {
        FlowRig rig;
        const auto flow = rig.uploading();
        QCOMPARE(rig.uploads[0]->number, APP_CORE_IMAGE);
        QCOMPARE(rig.uploads[0]->image, rig.app);
        // These 50 s show that the second upload does not inherit the first one's stall clock. If
        // it did, only about 10 s would remain, and the check nearly 60 s after the hand-over
        // would already find the flow failed.
        rig.now += 50;
        rig.uploads[0]->complete();
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::UploadingNet);
        QCOMPARE(rig.uploads.size(), size_t(2));
        QCOMPARE(rig.uploads[1]->path, DFU_DEVICE);
        QCOMPARE(rig.uploads[1]->number, NET_CORE_IMAGE);
        QCOMPARE(rig.uploads[1]->image, rig.net);
        QCOMPARE(flow->dfu_device(), std::optional<QString>(DFU_DEVICE));
        // A fresh stall clock, from this step.
        rig.now += UPLOAD_STALL_DEADLINE - 0.001;
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::UploadingNet);
        rig.now += 0.001;
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Failed);
    }

    // Whether the port ever opened decides what is said of the board. If it did not, this image
    // wrote nothing, so the board holds either no new image or just the application core. If it
    // did, the image may be partly written, whichever core it was for.
    void a_failed_upload_tells_what_it_left_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<UpdateReport>("report");
        const QString error = "the port did not open";
        QTest::newRow("application core, port never opened")
            << false << false
            << UpdateReport{false, "the DFU-mode port /dev/ttyACM1 could not be opened: " + error,
                            strings::UPDATE_NOTHING_WRITTEN, QString(strings::UPDATE_PORT_BUSY_RECOVERY)};
        QTest::newRow("network core, port never opened")
            << true << false
            << UpdateReport{false, "the DFU-mode port /dev/ttyACM1 could not be opened: " + error,
                            strings::UPDATE_APP_ONLY, QString(strings::UPDATE_PORT_BUSY_RECOVERY)};
        QTest::newRow("application core, after the port opened")
            << false << true
            << UpdateReport{false, "writing the application core did not complete: " + error,
                            strings::UPDATE_PARTIAL_IMAGE, retry_recovery()};
        QTest::newRow("network core, after the port opened")
            << true << true
            << UpdateReport{false, "writing the network core did not complete: " + error,
                            strings::UPDATE_PARTIAL_IMAGE, retry_recovery()};
    }
    void a_failed_upload_tells_what_it_left()
    {
        QFETCH(bool, network);
        QFETCH(bool, opened);
        QFETCH(UpdateReport, report);
        FlowRig rig;
        const auto flow = rig.uploading();
        if (network) {
            rig.uploads[0]->complete();
            flow->step(NONE);
        }
        // The reference must be taken after the hand-over above, or the network rows would change
        // the application core's finished upload.
        FakeUpload& upload = *rig.uploads.back();
        upload.open = opened;
        upload.failure = QStringLiteral("the port did not open");
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Failed);
        QCOMPARE(*flow->report(), report);
        // An upload that reports its own failure has ended already and is not abandoned as a
        // stalled one is. The count below shows that no other upload is started after it.
        QCOMPARE(upload.abandons, 0);
        QCOMPARE(rig.uploads.size(), size_t(network ? 2 : 1));
    }

    // An offset of 0 with the port unopened reads as a write that did not start; otherwise the
    // report names the percentage reached. As with failures, the first kind leaves the board's
    // contents as they were, and the second leaves a partial image.
    void an_upload_standing_still_for_a_minute_is_abandoned_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<UpdateReport>("report");
        const QString pushbutton = PUSHBUTTON_RECOVERY;
        QTest::newRow("application core that never started")
            << false << false << qint64(0)
            << UpdateReport{false,
                            "writing the application core to the DFU-mode port /dev/ttyACM1 did not start — "
                            "nothing happened for 60 s",
                            strings::UPDATE_NOTHING_WRITTEN, pushbutton};
        QTest::newRow("network core that never started")
            << true << false << qint64(0)
            << UpdateReport{false,
                            "writing the network core to the DFU-mode port /dev/ttyACM1 did not start — nothing "
                            "happened for 60 s",
                            strings::UPDATE_APP_ONLY, pushbutton};
        QTest::newRow("application core at 51%")
            << false << true << qint64(512)
            << UpdateReport{false,
                            "writing the application core stopped making progress at 51% — nothing more was "
                            "acknowledged for 60 s",
                            strings::UPDATE_STALLED_PARTIAL, pushbutton};
        QTest::newRow("network core at 99%")
            << true << true << qint64(499)
            << UpdateReport{false,
                            "writing the network core stopped making progress at 99% — nothing more was "
                            "acknowledged for 60 s",
                            strings::UPDATE_STALLED_PARTIAL, pushbutton};
    }
    void an_upload_standing_still_for_a_minute_is_abandoned()
    {
        QFETCH(bool, network);
        QFETCH(bool, opened);
        QFETCH(qint64, offset);
        QFETCH(UpdateReport, report);
        FlowRig rig;
        const auto flow = rig.uploading();
        if (network) {
            rig.uploads[0]->complete();
            flow->step(NONE);
        }
        FakeUpload& upload = *rig.uploads.back();
        upload.open = opened;
        // The 60 s run from the step that saw the offset move, not from the acknowledgement.
        rig.now += 10;
        upload.at = offset;
        flow->step(NONE);
        const double last_change = rig.now;
        // Setting the offset to 0 changes nothing, so those rows still count from the start of the
        // upload, 10 s before this step. With an upload begun at 500, they stall at 560, while a
        // row whose offset moved at 510 stalls at 570.
        const double start = offset == 0 ? last_change - 10 : last_change;
        rig.now = start + UPLOAD_STALL_DEADLINE - 0.01;
        flow->step(NONE);
        // A hundredth of a second before the deadline, the upload must still be left alone.
        QVERIFY(flow->busy());
        QCOMPARE(upload.abandons, 0);
        rig.now = start + UPLOAD_STALL_DEADLINE;
        flow->step(NONE);
        QCOMPARE(*flow->report(), report);
        // The flow gives up on the upload once, and the later step must not do so again.
        QCOMPARE(upload.abandons, 1);
        // Whatever the abandoned upload does later is never read.
        upload.complete();
        flow->step(NONE);
        QCOMPARE(*flow->report(), report);
        QCOMPARE(rig.uploads.size(), size_t(network ? 2 : 1));
    }

    void an_offset_that_keeps_changing_never_stalls()
    {
        FlowRig rig;
        const auto flow = rig.uploading();
        FakeUpload& upload = *rig.uploads.back();
        upload.open = true;
        // Ten minutes, the offset changing every 59 s, once backwards (a board restarting).
        const qint64 offsets[] = {100, 200, 300, 150, 400, 500, 600, 700, 800, 900, 950};
        for (const qint64 offset : offsets) {
            rig.now += 59;
            upload.at = offset;
            flow->step(NONE);
            QCOMPARE(flow->state(), UpdateState::UploadingApp);
        }
        QCOMPARE(upload.abandons, 0);
    }

    void the_mandatory_wait_follows_the_network_core_and_ignores_the_boards()
    {
        FlowRig rig;
        const auto flow = rig.uploading();
        rig.uploads[0]->complete();
        flow->step(NONE);
        // The wait starts at the step that sees the network core complete, so it runs from 700 to
        // 700 + 45 = 745.
        rig.now = 700.0;
        rig.uploads[1]->complete();
        flow->step(NONE);
        QCOMPARE(flow->state(), UpdateState::Flashing);
        QVERIFY(flow->busy());
        QVERIFY(flow->cable_critical());
        QVERIFY(!flow->awaiting_return());
        // A board that comes back during the wait is not judged.
        const std::vector<BoardSeen> back{seen(KEY, "2.0.0")};
        rig.now = 744.99;
        flow->step(back);
        QCOMPARE(flow->state(), UpdateState::Flashing);
        rig.now = 745.0;
        flow->step(back);
        // The step that ends the wait does not judge the board, although it is handed one that
        // matches. That is left to the next step, which finishes the update.
        QCOMPARE(flow->state(), UpdateState::Returning);
        QVERIFY(flow->busy());
        QVERIFY(flow->awaiting_return());
        // From here the cable may be pulled, as the board may have to be plugged in again, and new
        // ports are no longer held.
        QVERIFY(!flow->cable_critical());
        QVERIFY(!flow->holds_new_ports());
        flow->step(back);
        QCOMPARE(flow->state(), UpdateState::Done);
    }

    void the_uploads_get_the_files_unchanged_even_when_large()
    {
        FlowRig rig;
        // Three MiB of a byte outside ASCII would show up any cut, size limit or text conversion
        // on the way from file to upload. The new content goes into rig.app and into the file,
        // because the upload is compared with rig.app, and both must happen before the flow reads
        // the file.
        rig.app = QByteArray(3 * 1024 * 1024, '\xA5');
        FlowRig::write(rig.app_path, rig.app);
        const auto flow = rig.uploading();
        QCOMPARE(rig.uploads[0]->image, rig.app);
        QCOMPARE(rig.uploads[0]->total(), qint64(rig.app.size()));
    }
};

QTEST_GUILESS_MAIN(TestUpdateFlowUploads)
#include "tst_update_flow_uploads.moc"
