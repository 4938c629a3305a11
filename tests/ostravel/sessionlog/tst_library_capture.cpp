/*
 * Checks that messages logged through Qt's categories at or below "ostravel.dfu" land in a session
 * record as "lib" lines, and that other messages still reach the handler that was there before.
 * The capture acts on the whole process and outlasts a single test, so init() points it at a fresh
 * record before each one. The tests then log through a category and compare the record's lines,
 * without their stamps, with the exact text expected.
 */
#include "ostravel/sessionlog/capture.h"
#include "ostravel/sessionlog/sessionlog.h"
#include "support/record_file.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace ostravel;

namespace {

// Registered before any capture: the capture must reach categories that exist already.
Q_LOGGING_CATEGORY(uploader, "ostravel.dfu.uploader")
Q_LOGGING_CATEGORY(smp, "ostravel.dfu.smp")
Q_LOGGING_CATEGORY(bystander, "ostravel.link")

QStringList lib_lines(const SessionLog& log)
{
    return ostravel::testing::without_stamps(ostravel::testing::read_lines(log.path()));
}

}  // namespace

class TestLibraryCapture : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _log = std::make_shared<SessionLog>(_dir->filePath("session.log"));
        capture_library_logging(_log);
    }

    void writes_info_and_above_under_lib_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("info") << int(QtInfoMsg) << "lib     ostravel.dfu.uploader INFO: image 1";
        // QDebug puts a space between streamed items, so "image" and 1 are recorded as "image 1".
        QTest::newRow("warning") << int(QtWarningMsg)
                                 << "lib     ostravel.dfu.uploader WARNING: image 1";
        QTest::newRow("critical is an error") << int(QtCriticalMsg)
                                              << "lib     ostravel.dfu.uploader ERROR: image 1";
    }
    void writes_info_and_above_under_lib()
    {
        QFETCH(int, level);
        QFETCH(QString, expected);
        // Nothing captured may reach the handler before ours.
        QTest::failOnWarning(QRegularExpression("image"));
        switch (QtMsgType(level)) {
        case QtInfoMsg:
            qCInfo(uploader) << "image" << 1;
            break;
        case QtWarningMsg:
            qCWarning(uploader) << "image" << 1;
            break;
        default:
            qCCritical(uploader) << "image" << 1;
            break;
        }
        QCOMPARE(lib_lines(*_log), QStringList{expected});
    }

    void drops_debug_below_every_captured_category()
    {
        // Its name is two levels below "ostravel.dfu", so this also covers categories that are not
        // direct children.
        QLoggingCategory later("ostravel.dfu.client.serial");  // registered after the capture
        const std::vector<const QLoggingCategory*> captured = {&uploader(), &smp(), &later};
        for (const QLoggingCategory* category : captured) {
            QVERIFY2(!category->isDebugEnabled(), category->categoryName());
            QVERIFY2(category->isInfoEnabled(), category->categoryName());
        }
        // Turning debug off must stay limited to the captured categories.
        QVERIFY(bystander().isDebugEnabled());
        qCDebug(uploader) << "chatter";
        qCDebug(later) << "chatter";
        qCInfo(later) << "opened";
        QCOMPARE(lib_lines(*_log),
                 QStringList{"lib     ostravel.dfu.client.serial INFO: opened"});
    }

    void passes_other_messages_on()
    {
        // An expected message that never arrives fails the test, so each ignoreMessage() here
        // proves that the message was passed on. It has to come before the message it announces.
        QTest::ignoreMessage(QtWarningMsg, "not ours");
        qCWarning(bystander) << "not ours";
        QTest::ignoreMessage(QtWarningMsg, "plain");
        qWarning("plain");
        // A name that merely starts like a captured one is not below it.
        QLoggingCategory lookalike("ostravel.dfuture");
        QTest::ignoreMessage(QtWarningMsg, "lookalike");
        qCWarning(lookalike) << "lookalike";
        QCOMPARE(lib_lines(*_log), QStringList());
    }

    void capturing_again_writes_once()
    {
        // With the call in init() this makes three captures into one record; a capture that passed
        // messages on to an earlier one would write the line more than once.
        capture_library_logging(_log);
        capture_library_logging(_log, {"ostravel.dfu"});
        qCWarning(smp) << "twice?";
        QCOMPARE(lib_lines(*_log), QStringList{"lib     ostravel.dfu.smp WARNING: twice?"});
    }

    void a_new_record_takes_over()
    {
        auto next = std::make_shared<SessionLog>(_dir->filePath("next.log"));
        capture_library_logging(next);
        qCInfo(uploader) << "moved";
        // The earlier record is still open but must get nothing more: the new capture replaces it
        // and does not add to it.
        QCOMPARE(lib_lines(*_log), QStringList());
        QCOMPARE(lib_lines(*next), QStringList{"lib     ostravel.dfu.uploader INFO: moved"});
    }

    void masks_and_escapes_like_every_line()
    {
        // The six characters of the value become "<redacted:6>" and the line feed becomes \x0a, so
        // the message stays one line of the record.
        qCInfo(smp).noquote() << "sent AT+PBSRCCONF=0,\"CODE\",\"secret\"\nnext";
        QCOMPARE(lib_lines(*_log),
                 QStringList{"lib     ostravel.dfu.smp INFO: sent "
                             "AT+PBSRCCONF=0,\"CODE\",\"<redacted:6>\"\\x0anext"});
    }

    void logs_from_an_upload_thread_and_after_close()
    {
        std::thread upload([] {
            for (int i = 0; i < 100; ++i)
                qCInfo(uploader) << "chunk" << i;
        });
        upload.join();
        // The record is still open here, so the count holds only if each line is in the file by
        // the time its logging call returns.
        QCOMPARE(lib_lines(*_log).size(), 100);
        _log->close();
        // Logging can outlast the record: this call must return normally and leave the count at
        // 100.
        qCWarning(uploader) << "after the end";
        QCOMPARE(lib_lines(*_log).size(), 100);
    }

private:
    std::unique_ptr<QTemporaryDir> _dir;
    std::shared_ptr<SessionLog> _log;
};

QTEST_GUILESS_MAIN(TestLibraryCapture)
#include "tst_library_capture.moc"
