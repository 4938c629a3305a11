// The upload over an in-memory board whose clock moves only when the client waits, so the
// protocol's own waits (40 s for the first answer, 2.5 s for the others) are tested as they
// are, in no time.

#include "ostravel/dfu/smp_upload.h"
#include "ostravel/dfu/uploader.h"
#include "ostravel/strings.h"
#include "support/fake_smp_line.h"
#include "upload_fixtures.h"

#include <QSemaphore>
#include <QtTest>

#include <mutex>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

namespace {

// A limit in real time on waiting for the upload to finish. It is separate from the protocol's
// waits, which pass on the board's clock, so a 41 s erase still fits inside these 20 s.
constexpr int FINISH_MS = 20000;

// Every record the uploader's channel writes, from whichever thread.
struct Records {
    // Guards lines, since the message handler runs on whichever thread logs while the tests read
    // from their own.
    std::mutex lock;
    QStringList lines;
};
// Global because Qt takes the message handler as a plain function pointer, which can't carry any
// state of its own.
Records records;
QtMessageHandler previous_handler = nullptr;

// Keeps the uploader's records for the tests and hands the other messages on to the handler that
// was there before, so QtTest's own output still appears.
void keep_records(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (QByteArray(context.category) == "ostravel.dfu.uploader") {
        const std::lock_guard<std::mutex> lock(records.lock);
        // The severity goes in front as a number, so one string comparison checks both level and
        // text: a critical record starts with "2|".
        records.lines << QString::number(int(type)) + QLatin1Char('|') + text;
        return;
    }
    previous_handler(type, context, text);
}

}  // namespace

// Each test builds a fake link, starts an upload on it and polls until the upload has finished,
// then compares what the upload reports with what the board received. The upload runs on its own
// thread, so tests that must act at an exact moment do so from the link's callbacks and use a
// semaphore to hold that thread back.
class TestUpload : public QObject
{
    Q_OBJECT

    std::shared_ptr<Upload> start(const std::shared_ptr<FakeSmpLink>& link, const QByteArray& image,
                                  int number = APP_CORE_IMAGE, UploadSettings settings = {})
    {
        // The settings come in by value, so a test can fill in other fields first, such as
        // thread_started. The line factory and the 200 ms connect limit are set here for all
        // tests; the other time-outs keep their defaults.
        settings.open_line = link->factory();
        settings.timeouts.connect = Milliseconds(200);
        return Upload::start(QStringLiteral("/dev/fake-dfu"), image, number, settings);
    }

private slots:
    // The old handler is kept both for passing messages on and for putting it back in
    // cleanupTestCase.
    void initTestCase() { previous_handler = qInstallMessageHandler(keep_records); }
    void cleanupTestCase() { qInstallMessageHandler(previous_handler); }
    // Runs before each test row, which is what lets a test expect exactly one record.
    void init()
    {
        const std::lock_guard<std::mutex> lock(records.lock);
        records.lines.clear();
    }

    // board_buffer is what the board can take and sized_for is what the client may assume. They
    // differ when the board does not tell: a 1024-byte board that answers "not supported" or stays
    // silent must still be sent packets of at most 512 bytes.
    void writes_the_whole_image_in_chunks_the_buffer_allows_data()
    {
        QTest::addColumn<SmpParameters>("parameters");
        QTest::addColumn<int>("board_buffer");
        QTest::addColumn<int>("sized_for");
        QTest::newRow("not supported: sized for 512") << SmpParameters::NotSupported << 1024 << 512;
        QTest::newRow("silent: sized for 512") << SmpParameters::Silent << 1024 << 512;
        QTest::newRow("a 512-byte board") << SmpParameters::NotSupported << 512 << 512;
        QTest::newRow("advertised 2048") << SmpParameters::Advertised << 2048 << 2048;
    }
    void writes_the_whole_image_in_chunks_the_buffer_allows()
    {
        QFETCH(SmpParameters, parameters);
        QFETCH(int, board_buffer);
        QFETCH(int, sized_for);
        SmpBoardSettings board;
        board.parameters = parameters;
        board.receive_buffer = board_buffer;
        auto link = std::make_shared<FakeSmpLink>(board);
        // 307207 bytes, an odd number, so the upload has to end in a chunk that is not a round
        // size.
        const QByteArray image = image_of(300 * 1024 + 7);
        const auto upload = start(link, image, NET_CORE_IMAGE);
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::nullopt);
        QVERIFY(upload->done());
        QVERIFY(upload->opened());
        QCOMPARE(upload->offset(), qint64(image.size()));
        QCOMPARE(upload->total(), qint64(image.size()));
        QCOMPARE(upload->device(), QStringLiteral("/dev/fake-dfu"));
        QVERIFY(link->inspect([&](const FakeSmpServer& s) { return s.image(NET_CORE_IMAGE) == image; }));
        QVERIFY(link->inspect([](const FakeSmpServer& s) { return s.image_verified(NET_CORE_IMAGE); }));
        QVERIFY(link->closed());
        const auto packets = link->inspect([](const FakeSmpServer& s) { return s.write_packets(); });
        // The last packet is left out because it holds whatever remains. Writing i + 1 < size()
        // rather than i < size() - 1 keeps the loop from wrapping round when there are no packets.
        for (size_t i = 0; i + 1 < packets.size(); ++i) {
            // A packet may not exceed the size and may fall short by at most CHUNK_ALIGNMENT
            // bytes, the room lost to rounding a chunk down. Much smaller packets would still
            // upload correctly but fail here.
            QVERIFY2(packets[i] <= sized_for && packets[i] > sized_for - CHUNK_ALIGNMENT - 1,
                     qPrintable(QString::number(packets[i])));
        }
        // Nothing follows the last chunk: one query and one write per chunk.
        QCOMPARE(link->inspect([](const FakeSmpServer& s) { return s.requests(); }),
                 int(packets.size()) + 1);
    }

    // In both rows the board's answer reports less than was sent: in one because it stores whole
    // 16-byte blocks, in the other because its offset lags by a chunk.
    void board_that_keeps_less_than_sent_gets_the_rest_again_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<SmpFault>("fault");
        QTest::newRow("16-byte flash blocks") << 16 << SmpFault::None;
        QTest::newRow("lagging one chunk behind") << 4 << SmpFault::LagOneChunk;
    }
    void board_that_keeps_less_than_sent_gets_the_rest_again()
    {
        QFETCH(int, alignment);
        QFETCH(SmpFault, fault);
        SmpBoardSettings board;
        board.write_alignment = alignment;
        auto link = std::make_shared<FakeSmpLink>(board, fault_plan(fault, 0));
        // 204803 bytes is 3 more than a multiple of 16, so the tail does not fill a flash block
        // and must still arrive.
        const QByteArray image = image_of(200 * 1024 + 3, 2);
        const auto upload = start(link, image);
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::nullopt);
        // Equal bytes show that the client went on from the offset the board gave. Going on from
        // its own count would leave gaps where the board had dropped data.
        QVERIFY(link->inspect([&](const FakeSmpServer& s) { return s.image(0) == image; }));
        QVERIFY(link->inspect([](const FakeSmpServer& s) { return s.image_verified(0); }));
    }

    // The rows sit on both sides of the two limits: 39 s and 41 s around the long wait for the
    // first answer, 2.4 s and 2.6 s around the short wait for a later one.
    void the_first_answer_may_wait_for_a_flash_erase_data()
    {
        QTest::addColumn<int>("erase_ms");
        QTest::addColumn<int>("later_ms");
        QTest::addColumn<bool>("done");
        QTest::newRow("erase of 39 s") << 39000 << 0 << true;
        QTest::newRow("erase of 41 s") << 41000 << 0 << false;
        QTest::newRow("later answer in 2.4 s") << 0 << 2400 << true;
        QTest::newRow("later answer in 2.6 s") << 0 << 2600 << false;
    }
    void the_first_answer_may_wait_for_a_flash_erase()
    {
        QFETCH(int, erase_ms);
        QFETCH(int, later_ms);
        QFETCH(bool, done);
        SmpBoardSettings board;
        board.erase_delay_ms = erase_ms;
        // A row delays either the erase or a later answer. With later_ms at 0 no fault is planned,
        // so the erase delay alone decides the result.
        const auto plan = fault_plan(later_ms > 0 ? SmpFault::Slow : SmpFault::None, 1, {}, {}, later_ms);
        auto link = std::make_shared<FakeSmpLink>(board, plan);
        const auto upload = start(link, image_of(20000));
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->done(), done);
        // Both limits end in the same sentence; the user is not told which of the two waits ran
        // out.
        if (!done)
            QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_WRITE_TIMEOUT));
    }

    void each_fault_ends_in_its_sentence_data() { add_fault_rows(3000); }
    // For each planned fault the upload must give its sentence, close the line and leave a single
    // critical record. The port counts as opened in all of these rows, since the faults come after
    // that.
    void each_fault_ends_in_its_sentence()
    {
        QFETCH(SmpFaultPlan, plan);
        QFETCH(QString, sentence);
        auto link = std::make_shared<FakeSmpLink>(SmpBoardSettings{}, plan);
        const auto upload = start(link, image_of(50000), NET_CORE_IMAGE);
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(sentence));
        QVERIFY(!upload->done());
        QVERIFY(upload->opened());
        QVERIFY(link->closed());
        const std::lock_guard<std::mutex> lock(records.lock);
        QCOMPARE(records.lines.size(), qsizetype(1));
        // The offset is read from the finished upload, so the record and the object must agree on
        // where it stopped. Only the start is compared, because the text after the colon depends
        // on the fault.
        const QString prefix = QString::number(int(QtCriticalMsg))
            + "|the upload of image 3 to /dev/fake-dfu failed at offset "
            + QString::number(upload->offset()) + " of 50000: ";
        QVERIFY2(records.lines.front().startsWith(prefix), qPrintable(records.lines.front()));
    }

    void the_record_names_the_cause_of_a_lost_line()
    {
        auto link = std::make_shared<FakeSmpLink>(SmpBoardSettings{}, fault_plan(SmpFault::StopReading, 1));
        const auto upload = start(link, image_of(5000));
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        const std::lock_guard<std::mutex> lock(records.lock);
        QCOMPARE(records.lines.size(), qsizetype(1));
        // The user's sentence does not say why a line was lost; the record does, with the failure
        // first and its cause in brackets. Comparing the end alone leaves the offset out of the
        // test.
        QVERIFY2(records.lines.front().endsWith(
                     ": TransportLost('the serial line failed') (caused by "
                     "LineWriteTimeout('the write did not finish'))"),
                 qPrintable(records.lines.front()));
    }

    void a_port_that_opens_late_is_waited_for()
    {
        auto link = std::make_shared<FakeSmpLink>();
        // Two attempts are refused and the third succeeds. opens() counts successful opens, which
        // is why 1 is expected below rather than 3.
        link->refuse_opens(2);
        const auto upload = start(link, image_of(3000));
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QVERIFY(upload->done());
        QCOMPARE(link->opens(), 1);
    }

    void a_port_that_never_opens()
    {
        auto link = std::make_shared<FakeSmpLink>();
        // A negative count refuses each attempt, so the connect limit set in start() is what ends
        // this upload.
        link->refuse_opens(-1);
        const auto upload = start(link, image_of(3000));
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_PORT_DID_NOT_OPEN));
        QVERIFY(!upload->opened());
        QCOMPARE(upload->offset(), qint64(0));
        QCOMPARE(link->opens(), 0);
    }

    void abandoned_before_the_thread_looks()
    {
        auto link = std::make_shared<FakeSmpLink>();
        auto hold = std::make_shared<QSemaphore>(0);
        UploadSettings settings;
        // Holds the upload's thread at its very start until the test has called abandon(). The
        // lambda owns a share of the semaphore, so it stays alive for as long as the callback
        // does.
        settings.thread_started = [hold] { hold->acquire(); };
        const auto upload = start(link, image_of(3000), APP_CORE_IMAGE, settings);
        upload->abandon();
        hold->release();
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_ABANDONED));
        QVERIFY(!upload->opened());
        QCOMPARE(link->opens(), 0);
    }

    void abandoned_right_after_the_port_opened()
    {
        auto link = std::make_shared<FakeSmpLink>();
        std::shared_ptr<Upload> upload;
        QSemaphore ready;
        // The callback runs on the upload's thread and may come before start() has returned and
        // upload is assigned. Waiting on ready closes that gap; releasing it again straight away
        // lets later calls pass.
        link->on_open([&] {
            ready.acquire();
            ready.release();
            upload->abandon();
        });
        upload = start(link, image_of(3000));
        ready.release();
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_ABANDONED));
        QVERIFY(upload->opened());
        QVERIFY(link->closed());
        // The stop is noticed before anything is sent, so not even the parameters query reaches
        // the board.
        QCOMPARE(link->inspect([](const FakeSmpServer& s) { return s.requests(); }), 0);
    }

    // Answer 1 is the parameters query's; answer n + 1 acknowledges chunk n.
    void abandoned_when_a_chunk_is_acknowledged_data()
    {
        QTest::addColumn<bool>("at_the_end");
        QTest::newRow("after the second chunk") << false;
        QTest::newRow("after the last chunk") << true;
    }
    void abandoned_when_a_chunk_is_acknowledged()
    {
        QFETCH(bool, at_the_end);
        auto link = std::make_shared<FakeSmpLink>();
        const QByteArray image = image_of(3000);
        std::shared_ptr<Upload> upload;
        QSemaphore ready;
        int abandoned_at = 0;
        // Abandons from inside the answer, before the client can act on it. The semaphore keeps
        // this from using upload before it is assigned.
        link->on_answer([&](int n) {
            ready.acquire();
            ready.release();
            const bool whole = link->inspect([](const FakeSmpServer& s) { return s.image_verified(0); });
            // Answer 3 acknowledges the second chunk. For the end of the image no number is fixed,
            // since it depends on the chunk size; the board's having verified the image marks it
            // instead.
            if (at_the_end ? whole : n == 3) {
                abandoned_at = n;
                upload->abandon();
            }
        });
        upload = start(link, image);
        ready.release();
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_ABANDONED));
        QVERIFY(!upload->done());
        // One answer belongs to the query, so abandoning at answer 3 must leave 2 writes. One more
        // would mean that a chunk was sent after the stop.
        QCOMPARE(link->inspect([](const FakeSmpServer& s) { return s.writes(); }), abandoned_at - 1);
        // In the last-chunk row the board holds the whole verified image and the offset has
        // reached the end, yet the upload still reports that it was abandoned and is not done. A
        // stop outranks a completed write.
        QCOMPARE(link->inspect([](const FakeSmpServer& s) { return s.image_verified(0); }), at_the_end);
        QCOMPARE(upload->offset() == image.size(), at_the_end);
        QVERIFY(link->closed());
    }

    // A stop ends the wait for an answer at once: the board's clock has not reached the answer
    // time-out when the upload ends.
    void abandoned_while_an_answer_never_comes_data()
    {
        QTest::addColumn<SmpFault>("fault");
        QTest::newRow("silent") << SmpFault::Silent;
        QTest::newRow("streaming console text") << SmpFault::Babbles;
    }
    void abandoned_while_an_answer_never_comes()
    {
        QFETCH(SmpFault, fault);
        auto link = std::make_shared<FakeSmpLink>(SmpBoardSettings{}, fault_plan(fault, 2));
        std::shared_ptr<Upload> upload;
        QSemaphore ready;
        qint64 abandoned_at = -1;
        // The stop is given as the unanswered request reaches the board, and the clock is read at
        // the same moment, so the time measured below is the wait after the stop alone.
        link->on_request([&](int n) {
            ready.acquire();
            ready.release();
            if (n == 4) {  // the query and three writes: the third goes unanswered
                abandoned_at = link->now_ms();
                upload->abandon();
            }
        });
        upload = start(link, image_of(3000));
        ready.release();
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_ABANDONED));
        QVERIFY(link->closed());
        // The clock may move by no more than STOP_CHECK after the stop. Console text that keeps
        // arriving must not delay this any more than silence does.
        QVERIFY2(link->now_ms() - abandoned_at <= STOP_CHECK.count(), qPrintable(QString::number(link->now_ms())));
    }

    // Whatever arrives, the wait for an answer ends at its time-out on the board's clock.
    void console_text_does_not_stretch_the_answer_time_out()
    {
        auto link = std::make_shared<FakeSmpLink>(SmpBoardSettings{}, fault_plan(SmpFault::Babbles, 2));
        qint64 asked_at = -1;
        // No semaphore is needed here: the callback uses asked_at and link, which both exist
        // before the upload starts.
        link->on_request([&](int n) {
            if (n == 4)
                asked_at = link->now_ms();
        });
        const auto upload = start(link, image_of(3000));
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_WRITE_TIMEOUT));
        const qint64 waited = link->now_ms() - asked_at;
        // The lower bound shows that the text is not taken for an answer or a failure; the upper
        // one shows that arriving bytes do not restart the 2.5 s. The end may be noticed up to
        // STOP_CHECK late.
        QVERIFY2(waited >= 2500 && waited <= 2500 + STOP_CHECK.count(), qPrintable(QString::number(waited)));
    }

    // A board that answers correctly but reports the same offset each time is no error to the
    // upload, which keeps on writing. Ending it is left to a caller that watches offset() and
    // calls abandon().
    void a_board_that_repeats_its_offset_is_left_to_the_stall_watch()
    {
        auto link = std::make_shared<FakeSmpLink>(SmpBoardSettings{}, fault_plan(SmpFault::RepeatOffset, 2));
        const auto upload = start(link, image_of(30000));
        // Whoever watches sees the offset stand still and gives up.
        QTRY_VERIFY_WITH_TIMEOUT(link->inspect([](const FakeSmpServer& s) { return s.writes(); }) > 20,
                                 FINISH_MS);
        // Taken after more than 20 writes, when the offset has stopped. It must lie strictly
        // inside the image, so the upload made some progress first and did not finish.
        const qint64 stuck = upload->offset();
        QVERIFY(stuck > 0 && stuck < 30000);
        QVERIFY(!finished(*upload));
        upload->abandon();
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_ABANDONED));
        // The same value after the stop confirms that the repeated writes in between did not move
        // the offset.
        QCOMPARE(upload->offset(), stuck);
    }
};

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
