// The upload through the real serial-port code, to a board played on a pseudo-terminal, with
// short waits so that every fault ends quickly.

#include "ostravel/dfu/uploader.h"
#include "ostravel/strings.h"
#include "support/fake_smp_port.h"
#include "support/waiting.h"
#include "upload_fixtures.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

namespace {

constexpr int FINISH_MS = 20000;

UploadSettings quick()
{
    UploadSettings settings;
    settings.timeouts = {Milliseconds(500), Milliseconds(3000), Milliseconds(1000), Milliseconds(500)};
    return settings;
}

// Waits for answers far longer than any test waits.
UploadSettings patient()
{
    UploadSettings settings = quick();
    settings.timeouts.first_answer = settings.timeouts.answer = Milliseconds(10 * FINISH_MS);
    return settings;
}

}  // namespace

class TestUploadOverPty : public QObject
{
    Q_OBJECT
private slots:
    void both_images_arrive_byte_identical()
    {
        FakeSmpPort board;
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        const QByteArray app = image_of(420 * 1024 + 5, 1);
        const QByteArray net = image_of(260 * 1024 + 1, 2);
        const auto first = Upload::start(board.device(), app, APP_CORE_IMAGE, quick());
        QTRY_VERIFY_WITH_TIMEOUT(finished(*first), FINISH_MS);
        QCOMPARE(first->error(), std::nullopt);
        // The second image goes to the same port once the first is done, as an update does.
        const auto second = Upload::start(board.device(), net, NET_CORE_IMAGE, quick());
        QTRY_VERIFY_WITH_TIMEOUT(finished(*second), FINISH_MS);
        QCOMPARE(second->error(), std::nullopt);
        QCOMPARE(second->offset(), qint64(net.size()));
        QVERIFY(board.inspect([&](const FakeSmpServer& s) { return s.image(APP_CORE_IMAGE) == app; }));
        QVERIFY(board.inspect([&](const FakeSmpServer& s) { return s.image(NET_CORE_IMAGE) == net; }));
        QVERIFY(board.inspect([](const FakeSmpServer& s) { return s.image_verified(APP_CORE_IMAGE); }));
        QCOMPARE(board.inspect([](const FakeSmpServer& s) { return s.dropped(); }), 0);
    }

    void a_board_lagging_one_chunk_behind_gets_each_chunk_again()
    {
        FakeSmpPort board(SmpBoardSettings{}, fault_plan(SmpFault::LagOneChunk, 0));
        const QByteArray image = image_of(300 * 1024 + 9, 3);
        const auto upload = Upload::start(board.device(), image, APP_CORE_IMAGE, quick());
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::nullopt);
        QVERIFY(upload->done());
        QVERIFY(board.inspect([&](const FakeSmpServer& s) { return s.image(APP_CORE_IMAGE) == image; }));
        // Every chunk after the first went twice.
        const auto packets = board.inspect([](const FakeSmpServer& s) { return s.write_packets(); });
        QVERIFY(packets.size() > 2 * size_t(image.size() / 512));
    }

    // The board answers every request it was given, also once the upload that sent it timed out
    // or was abandoned and closed the port: the answer waits there for the next upload to open
    // it, or reaches the port only once the next upload has opened it, under another number
    // than the next upload's requests or under the number of its first.
    void an_upload_after_one_given_up_is_not_misled_by_the_answer_left_over_data()
    {
        QTest::addColumn<SmpFault>("held");     // the answer held back: to a write or to the query
        QTest::addColumn<bool>("abandoned");    // false: the request timed out
        QTest::addColumn<bool>("after_open");   // the answer comes once the next upload opened the port
        QTest::addColumn<bool>("same_number");  // the next upload numbers from the answer's number
        const SmpFault write = SmpFault::Held;
        QTest::newRow("timed out, answered before the next open") << write << false << false << false;
        QTest::newRow("timed out, answered after the next open") << write << false << true << false;
        QTest::newRow("abandoned, answered before the next open") << write << true << false << false;
        QTest::newRow("abandoned, answered after the next open") << write << true << true << false;
        QTest::newRow("under the next first number, before the next open") << write << true << false << true;
        QTest::newRow("under the next first number, after the next open") << write << true << true << true;
        // Only an answer to the query could pass for the next upload's first answer.
        QTest::newRow("a query's answer under the next first number, before the next open")
            << SmpFault::HeldQuery << true << false << true;
    }
    void an_upload_after_one_given_up_is_not_misled_by_the_answer_left_over()
    {
        QFETCH(SmpFault, held);
        QFETCH(bool, abandoned);
        QFETCH(bool, after_open);
        QFETCH(bool, same_number);
        constexpr int HELD_WRITE = 27;       // about a fifth of the image
        constexpr std::uint8_t FIRST = 250;  // the numbers wrap before the held write
        const bool query = held == SmpFault::HeldQuery;
        FakeSmpPort board(SmpBoardSettings{}, fault_plan(held, query ? 0 : HELD_WRITE));
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        const QByteArray image = image_of(60000, 8);

        UploadSettings first = abandoned ? patient() : quick();
        first.first_sequence = FIRST;
        const auto given_up = Upload::start(board.device(), image, APP_CORE_IMAGE, first);
        if (abandoned) {
            QVERIFY(wait_until([&] { return board.holding() || finished(*given_up); }, FINISH_MS));
            given_up->abandon();
        }
        QVERIFY(wait_until([&] { return finished(*given_up); }, FINISH_MS));
        QCOMPARE(given_up->error(),
                 std::optional<QString>(abandoned ? strings::UPLOAD_ABANDONED : strings::UPLOAD_WRITE_TIMEOUT));
        QVERIFY(board.holding());
        if (!after_open) {
            QVERIFY(board.release(FINISH_MS));
            QVERIFY(wait_until([&] { return board.unread_by_program() > 0; }, FINISH_MS));
        }

        UploadSettings next = quick();
        if (same_number)  // the parameters query goes first
            next.first_sequence = std::uint8_t(query ? FIRST : FIRST + 1 + HELD_WRITE);
        const auto retry = Upload::start(board.device(), image, APP_CORE_IMAGE, next);
        if (after_open) {
            QVERIFY(wait_until([&] { return retry->opened() || finished(*retry); }, FINISH_MS));
            QVERIFY(board.release(FINISH_MS));
        }
        QVERIFY(wait_until([&] { return finished(*retry); }, FINISH_MS));
        QCOMPARE(retry->error(), std::nullopt);
        QVERIFY(retry->done());
        QVERIFY(board.inspect([&](const FakeSmpServer& s) { return s.image(APP_CORE_IMAGE) == image; }));
        // Every byte went once, in order.
        QCOMPARE(board.inspect([](const FakeSmpServer& s) { return s.bytes_sent(APP_CORE_IMAGE); }),
                 qint64(image.size()));
    }

    void each_fault_ends_in_its_sentence_data() { add_fault_rows(3000); }
    void each_fault_ends_in_its_sentence()
    {
        QFETCH(SmpFaultPlan, plan);
        QFETCH(QString, sentence);
        FakeSmpPort board(SmpBoardSettings{}, plan);
        const auto upload = Upload::start(board.device(), image_of(60000, 4), NET_CORE_IMAGE, quick());
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(sentence));
        QVERIFY(upload->opened());
        QVERIFY(!upload->done());
    }

    // A port that streams console text instead of answering, on the wall clock and with the
    // protocol's own waits (2.5 s for an answer): the text cannot keep the wait going.
    void a_port_streaming_text_fails_at_the_answer_deadline()
    {
        FakeSmpPort board(SmpBoardSettings{}, fault_plan(SmpFault::Babbles, 2));
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        const auto upload = Upload::start(board.device(), image_of(60000, 6), APP_CORE_IMAGE);
        QVERIFY(wait_until([&] { return board.console_lines() > 0; }, FINISH_MS));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(wait_until([&] { return finished(*upload); }, FINISH_MS));
        const qint64 waited = clock.elapsed();
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_WRITE_TIMEOUT));
        QVERIFY2(waited <= 2500 + 1000, qPrintable(QString::number(waited)));
        QVERIFY(board.console_lines() > 100);  // the text kept coming all along
    }

    // Waits for an answer far longer than the test waits: only a stop that ends the wait itself
    // lets the upload finish in time, however slow the machine.
    void a_stop_ends_a_wait_through_streaming_text_at_once()
    {
        FakeSmpPort board(SmpBoardSettings{}, fault_plan(SmpFault::Babbles, 2));
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        UploadSettings patient;
        patient.timeouts.first_answer = Milliseconds(10 * FINISH_MS);
        patient.timeouts.answer = Milliseconds(10 * FINISH_MS);
        const auto upload = Upload::start(board.device(), image_of(60000, 7), APP_CORE_IMAGE, patient);
        QVERIFY(wait_until([&] { return board.console_lines() > 20; }, FINISH_MS));
        upload->abandon();
        QVERIFY(wait_until([&] { return finished(*upload); }, FINISH_MS));
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_ABANDONED));
    }

    void a_device_that_does_not_exist_never_opens()
    {
        const auto upload = Upload::start(missing_device(), image_of(100, 5), APP_CORE_IMAGE, quick());
        QTRY_VERIFY_WITH_TIMEOUT(finished(*upload), FINISH_MS);
        QCOMPARE(upload->error(), std::optional<QString>(strings::UPLOAD_PORT_DID_NOT_OPEN));
        QVERIFY(!upload->opened());
    }
};

QTEST_GUILESS_MAIN(TestUploadOverPty)
#include "tst_upload_over_pty.moc"
