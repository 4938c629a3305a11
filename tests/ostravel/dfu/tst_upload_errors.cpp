/*
 * Checks how a failed upload is put into words, for the user and for the session record, and which
 * failures prove that the port had opened. The rows carry each failure as a shared pointer to
 * std::exception, and the tests pass it on by reference, so the functions under test must work
 * from its real type. No board, line or thread takes part. The expected texts are written out in
 * full, so a changed wording has to be changed here too.
 */
#include "ostravel/dfu/smp_failures.h"
#include "ostravel/dfu/upload_errors.h"
#include "ostravel/dfu/uploader.h"

#include <QtTest>

#include <memory>
#include <new>

using namespace ostravel::dfu;

using Failure = std::shared_ptr<const std::exception>;
// A test table copies its values. Copying a std::exception itself would cut off the derived part,
// so the rows hold a pointer and the copies share one failure.
Q_DECLARE_METATYPE(Failure)

namespace {

// A refusal in the older form of error: a code, and optionally the board's own words. A missing
// reason and an empty one are different values here, and each has its row.
Failure v1(qint64 rc, std::optional<QString> rsn = std::nullopt)
{
    return std::make_shared<UploadRefused>(SmpErrorV1{rc, std::move(rsn)});
}

// The group comes first, then the code within it: v2(1, 9) is error 9 of group 1.
Failure v2(qint64 group, qint64 rc) { return std::make_shared<UploadRefused>(SmpErrorV2{group, rc}); }

// A refusal described by free text instead of a structured error; the function under test has to
// read what it can out of that text.
Failure text(const QString& detail) { return std::make_shared<UploadRefused>(detail); }

// Exactly as long as a quoted reason may be. Rows add to it or shorten it to land on either side
// of the limit.
const QString CUT = QString(80, QLatin1Char('r'));

}  // namespace

class TestUploadErrors : public QObject
{
    Q_OBJECT
private slots:
    void sentences_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("sentence");

        QTest::newRow("version 1 with words and a reason")
            << v1(2, "flash busy") << true
            << QString("the board refused the write: insufficient memory (SMP error 2, ENOMEM) — "
                       "the board said “flash busy”");
        QTest::newRow("version 1 without a reason")
            << v1(8) << true
            << QString("the board refused the write: command not supported (SMP error 8, ENOTSUP)");
        QTest::newRow("an empty reason says nothing")
            << v1(9, "") << true << QString("the board refused the write: corrupt (SMP error 9, ECORRUPT)");
        // Code 0 has a name but no explanation, so the sentence changes from "refused the write"
        // to "answered a write with". Codes 256 and 300 take the same form.
        QTest::newRow("code 0 has no words")
            << v1(0) << true << QString("the board answered a write with SMP error 0, EOK");
        QTest::newRow("code 256 has no words")
            << v1(256, "mine") << true
            << QString("the board answered a write with SMP error 256, EPERUSER — the board said “mine”");
        QTest::newRow("the last named code")
            << v1(13) << true
            << QString("the board refused the write: the requested SMP protocol version is not "
                       "supported (too new) (SMP error 13, UNSUPPORTED_TOO_NEW)");
        QTest::newRow("a code the protocol does not name")
            << v1(300) << true << QString("the board answered a write with SMP error 300, unnamed");
        QTest::newRow("a reason of 80 characters stays whole")
            << v1(1, CUT) << true
            << QString("the board refused the write: unknown error (SMP error 1, EUNKNOWN) — the "
                       "board said “") + CUT + "”";
        // With 81 characters the first 80 are kept and an ellipsis follows inside the quotation
        // marks, which tells a cut reason from a whole one.
        QTest::newRow("a reason of 81 characters is cut")
            << v1(1, CUT + "s") << true
            << QString("the board refused the write: unknown error (SMP error 1, EUNKNOWN) — the "
                       "board said “") + CUT + "…”";
        // Each face takes two UTF-16 units, so 80 of them have a QString size of 160. The reason
        // must still stay whole; a limit counted with size() would cut it in half.
        const QString faces = QString::fromUtf8("\xf0\x9f\x98\x80").repeated(80);
        QTest::newRow("characters are code points, not UTF-16 units")
            << v1(1, faces) << true
            << QString("the board refused the write: unknown error (SMP error 1, EUNKNOWN) — the "
                       "board said “") + faces + "”";

        QTest::newRow("the board's reason shows its control and direction characters")
            << v1(2, "busy\r\n\u202Eyes") << true
            << QString("the board refused the write: insufficient memory (SMP error 2, ENOMEM) — "
                       "the board said “busy\\x0d\\x0a\\u202eyes”");
        // 79 letters, a line feed and "tail" make 84 characters. Cutting at 80 keeps the line
        // feed, which then turns into four visible ones. Done the other way round, the cut would
        // fall inside \x0a and leave a lone backslash.
        QTest::newRow("a reason is cut before its characters are made visible")
            << v1(1, CUT.left(79) + "\n" + "tail") << true
            << QString("the board refused the write: unknown error (SMP error 1, EUNKNOWN) — the "
                       "board said “") + CUT.left(79) + "\\x0a…”";

        QTest::newRow("version 2 image error")
            << v2(1, 9) << true
            << QString("the board refused the write: no free slot (SMP image error 9, NO_FREE_SLOT)");
        QTest::newRow("version 2 last image error")
            << v2(1, 33) << true
            << QString("the board refused the write: image setting test to active denied (SMP image "
                       "error 33, IMAGE_SETTING_TEST_TO_ACTIVE_DENIED)");
        // Group 1 has names for its errors, but code 0 is not given one, so the sentence falls
        // back to the plain numbers used for other groups.
        QTest::newRow("version 2 image group with code 0")
            << v2(1, 0) << true << QString("the board refused the write (SMP group 1 error 0)");
        QTest::newRow("version 2 other group")
            << v2(0, 5) << true << QString("the board refused the write (SMP group 0 error 5)");

        // The mismatch is recognised before any return code is looked for; otherwise this text
        // would be reported as code 3.
        QTest::newRow("hash mismatch, even with a return code")
            << text("the SHA256 does not match (rc=3)") << true
            << QString("the board reported that the image it received does not match the one sent");
        // The code is read from a closing "(rc=...)", with a minus sign and trailing blanks
        // allowed. The next three rows mark the limits: a zero, text after the bracket, or a
        // letter before rc gives the general sentence.
        QTest::newRow("legacy code with trailing blanks")
            << text("an answer without a write offset: {} (rc=-5)  ") << true
            << QString("the board answered a write with return code -5 and no write offset — what "
                       "that code means on this board is not known");
        QTest::newRow("legacy code zero")
            << text("an answer without a write offset (rc=0)") << true
            << QString("the board's answer to a write could not be used");
        QTest::newRow("anything after the parenthesis")
            << text("an answer without a write offset (rc=5) then") << true
            << QString("the board's answer to a write could not be used");
        QTest::newRow("rc= after a letter")
            << text("an answer without a write offset (xrc=5)") << true
            << QString("the board's answer to a write could not be used");
        QTest::newRow("a refusal without detail")
            << Failure(std::make_shared<UploadRefused>(RefusalDetail{})) << true
            << QString("the board's answer to a write could not be used");

        // The flag in the cause says whether the line failed because a write timed out. That case
        // gets its own sentence; without the flag, or without a cause, the connection counts as
        // lost.
        QTest::newRow("write time-out")
            << Failure(std::make_shared<TransportLost>("lost", TransportLost::Cause{"slow", true}))
            << true << QString("the board stopped accepting data");
        QTest::newRow("other line failure")
            << Failure(std::make_shared<TransportLost>("lost", TransportLost::Cause{"gone", false}))
            << true << QString("the connection to the port was lost");
        QTest::newRow("loss without cause")
            << Failure(std::make_shared<TransportLost>("lost", std::nullopt)) << false
            << QString("the connection to the port was lost");
        QTest::newRow("out of sequence")
            << Failure(std::make_shared<AnswerOutOfSequence>("seq")) << true
            << QString("the board's answer was out of sequence");
        QTest::newRow("unreadable")
            << Failure(std::make_shared<AnswerUnreadable>("crc")) << true
            << QString("the board's answer could not be understood");
        // The same exception gives two sentences, and opened alone decides between them: before
        // the port opened a time-out is about the port, afterwards it is about the board's answer.
        QTest::newRow("time-out before the port opened")
            << Failure(std::make_shared<SmpTimeout>("t")) << false << QString("the port did not open");
        QTest::newRow("time-out after")
            << Failure(std::make_shared<SmpTimeout>("t")) << true
            << QString("the board did not answer a write in time");
        QTest::newRow("system failure with words")
            << Failure(std::make_shared<SystemIoFailure>("Permission denied")) << true
            << QString("Permission denied");
        // A system failure is shown in its own words; when it has none, the type's name stands in
        // so that the sentence is not blank.
        QTest::newRow("system failure without words")
            << Failure(std::make_shared<SystemIoFailure>("")) << true << QString("SystemIoFailure");
        // A type the function does not know is named in the sentence, and the reader is sent to
        // the session record for the rest.
        QTest::newRow("anything else")
            << Failure(std::make_shared<std::bad_alloc>()) << true
            << QString("an unexpected std::bad_alloc in the update — see the session record");
    }
    void sentences()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, opened);
        QFETCH(QString, sentence);
        QCOMPARE(describe_upload_error(*failure, opened), sentence);
    }

    // A wrong or unreadable answer, or a lost line, needs a port that was open. A time-out does
    // not prove that, as it can also come from waiting for the port, which is why
    // describe_upload_error is told separately.
    void failures_that_prove_the_port_opened_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("proves");
        QTest::newRow("out of sequence") << Failure(std::make_shared<AnswerOutOfSequence>("")) << true;
        QTest::newRow("unreadable") << Failure(std::make_shared<AnswerUnreadable>("")) << true;
        QTest::newRow("transport loss")
            << Failure(std::make_shared<TransportLost>("", std::nullopt)) << true;
        QTest::newRow("time-out") << Failure(std::make_shared<SmpTimeout>("")) << false;
        QTest::newRow("refusal") << v1(2) << false;
        QTest::newRow("system failure") << Failure(std::make_shared<SystemIoFailure>("x")) << false;
        QTest::newRow("other") << Failure(std::make_shared<std::runtime_error>("x")) << false;
    }
    void failures_that_prove_the_port_opened()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, proves);
        QCOMPARE(proves_the_port_opened(*failure), proves);
    }

    void descriptions_for_the_record_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("cause");
        // The reason is written in single quotes, so the apostrophe in it must come out escaped,
        // as it\'s.
        QTest::newRow("version 1") << v1(2, "it's busy") << "UploadRefused(SmpErrorV1(rc=2, rsn='it\\'s busy'))" << "";
        QTest::newRow("version 2") << v2(1, 9) << "UploadRefused(SmpErrorV2(group=1, rc=9))" << "";
        // The cause goes in a text of its own, and the flag set to true is what names it
        // LineWriteTimeout.
        QTest::newRow("write time-out")
            << Failure(std::make_shared<TransportLost>("the serial line failed",
                                                       TransportLost::Cause{"no room", true}))
            << "TransportLost('the serial line failed')" << "LineWriteTimeout('no room')";
        QTest::newRow("foreign") << Failure(std::make_shared<std::runtime_error>("boom"))
                                 << "std::runtime_error('boom')" << "";
    }
    void descriptions_for_the_record()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, description);
        QFETCH(QString, cause);
        QCOMPARE(failure_description(*failure), description);
        // A failure without a cause returns no value; it is turned into empty text here, so the
        // column can stay a plain QString.
        QCOMPARE(failure_cause(*failure).value_or(QString()), cause);
    }

    // Nothing is compared: the test passes when the call returns, and an exception that escapes
    // from it fails the test.
    void the_client_stack_passes_its_self_check() { load_client_stack(); }
};

QTEST_GUILESS_MAIN(TestUploadErrors)
#include "tst_upload_errors.moc"
