/*
 * Exercises copying the traffic of confirmed boards out of a session record that is still being
 * written. init opens a fresh record under a fixed clock; a test then writes lines, confirms
 * devices with mark_board and calls save_traffic, which returns nothing on success and a message
 * on refusal. Confirmation has to come before the save but may follow the traffic it covers.
 * Besides the copied text, the tests pin the refusals, the unharmed record after them, and saves
 * made while other threads write.
 */
#include "ostravel/sessionlog/sessionlog.h"
#include "support/record_file.h"

#include <QtTest>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using namespace ostravel;
using ostravel::testing::read_bytes;

namespace {

// Compared word for word with the returned message, so a change of wording must be made in both
// places. The dash is given as UTF-8 bytes, hence fromUtf8.
const QString NOTHING_CONFIRMED = QString::fromUtf8(
    "No board has been confirmed this session \xe2\x80\x94 there is no AT traffic to save.");
const QString SAME_FILE =
    QString::fromUtf8("That is the session record itself \xe2\x80\x94 choose another file.");
// Only the beginning is fixed; the reason after it comes from the system and varies.
const QString SAVE_FAILED = QStringLiteral("The session could not be saved there: ");

}  // namespace

class TestSaveTraffic : public QObject
{
    Q_OBJECT
private slots:
    // The stamps use local time, so the zone must be fixed before a record is written or the
    // expected hours would depend on the machine.
    void initTestCase() { ostravel::testing::use_utc_local_time(); }

    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        *_clock.now = 45296.5;  // 12:34:56.500
        _log = std::make_shared<SessionLog>(_dir->filePath("session.log"), _clock.reader());
        QVERIFY(!_log->error());
    }

    // Four of the lines written here reach the copy: two from before the confirmation, the masked
    // start command and the dropped junk. Events and the two other devices are left out.
    void copies_the_confirmed_boards_lines_unchanged()
    {
        _log->event("session started");
        _log->wire("/dev/ttyACM0", "tx", "AT+VERSION?");  // probe traffic, before confirmation
        _log->wire("/dev/ttyACM0", "rx", "1.3.0");
        _log->wire("/dev/ttyS9", "tx", "AT");  // probed, never confirmed
        // An event whose text looks like traffic of a confirmed board must not be copied; the tag
        // before it tells the two apart.
        _log->event("/dev/ttyACM0 > not traffic", "sup");
        _log->mark_board("/dev/ttyACM0");
        _log->mark_board("d1");
        // Confirming a device twice must not copy its lines twice.
        _log->mark_board("d1");
        _log->wire("d1", "tx", "AT+PBSNKSTART=\"Hall\",1,\"secret\"");
        _log->event("ostravel.dfu.uploader INFO: d1 > x", "lib");
        // The direction drop is written as a tilde, and the control character is copied in its
        // escaped form.
        _log->wire("/dev/ttyACM0", "drop", "\x01junk");
        _log->wire("/dev/ttyACM00", "rx", "OK");  // a longer path is another device

        const QString out = _dir->filePath("saved.log");
        QCOMPARE(_log->save_traffic(out), std::nullopt);
        QCOMPARE(read_bytes(out),
                 QByteArray("12:34:56.500 /dev/ttyACM0 > AT+VERSION?\n"
                            "12:34:56.500 /dev/ttyACM0 < 1.3.0\n"
                            "12:34:56.500 d1 >    AT+PBSNKSTART=\"Hall\",1,\"<redacted:6>\"\n"
                            "12:34:56.500 /dev/ttyACM0 ~ \\x01junk\n"));
        // The record goes on, and a later save takes the lines written since.
        _log->wire("d1", "rx", "OK");
        // Saving to the same path again replaces the earlier copy.
        QCOMPARE(_log->save_traffic(out), std::nullopt);
        QVERIFY(read_bytes(out).endsWith("12:34:56.500 d1 <    OK\n"));
    }

    void nothing_to_copy_leaves_an_empty_file()
    {
        _log->wire("/dev/ttyS9", "tx", "AT");
        _log->mark_board("/dev/ttyACM0");
        const QString out = _dir->filePath("saved.log");
        // The first object creates the file and the second grows it to 100 bytes, so the size
        // check below proves that old content is cut away.
        QVERIFY(QFile(out).open(QIODevice::WriteOnly) && QFile(out).resize(100));
        QCOMPARE(_log->save_traffic(out), std::nullopt);
        QCOMPARE(QFileInfo(out).size(), 0);
    }

    void refuses_without_a_confirmed_board()
    {
        _log->wire("/dev/ttyS9", "tx", "AT");
        QCOMPARE(_log->save_traffic(_dir->filePath("saved.log")), NOTHING_CONFIRMED);
        // The refusal comes before the destination is touched, so no empty file is left behind.
        QVERIFY(!QFileInfo::exists(_dir->filePath("saved.log")));
    }

    void refuses_the_record_itself_data()
    {
        QTest::addColumn<QString>("destination");  // relative to the test folder
        QTest::newRow("the same path") << "session.log";
        QTest::newRow("another spelling") << "./sub/../session.log";
        QTest::newRow("a symbolic link") << "link.log";
        // A hard link has its own path and resolves to no other, so comparing paths cannot reveal
        // it; the files themselves must be compared.
        QTest::newRow("a hard link") << "hard.log";
    }
    void refuses_the_record_itself()
    {
        QFETCH(QString, destination);
        // The spelling that goes through sub and back needs this folder to exist for the system to
        // resolve it.
        QVERIFY(QDir(_dir->path()).mkpath("sub"));
        QVERIFY(QFile::link(_log->path(), _dir->filePath("link.log")));
        // With an error code a failed link shows up as a test failure rather than an exception.
        std::error_code ec;
        std::filesystem::create_hard_link(_log->path().toStdString(),
                                          _dir->filePath("hard.log").toStdString(), ec);
        QVERIFY(!ec);
        // A confirmed board with a line to copy rules out the refusal for having none, so the
        // message must be about the file.
        _log->mark_board("/dev/ttyACM0");
        _log->wire("/dev/ttyACM0", "tx", "AT");
        const QByteArray before = read_bytes(_log->path());
        QCOMPARE(_log->save_traffic(_dir->path() + "/" + destination), SAME_FILE);
        QCOMPARE(read_bytes(_log->path()), before);
    }

    void reports_what_the_system_refused_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("an existing folder") << "folder";
        QTest::newRow("inside a plain file") << "plain/saved.log";
        QTest::newRow("inside a missing folder") << "missing/saved.log";
        QTest::newRow("no name at all") << "";
    }
    void reports_what_the_system_refused()
    {
        QFETCH(QString, destination);
        QVERIFY(QDir(_dir->path()).mkpath("folder"));
        QFile plain(_dir->filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        _log->mark_board("/dev/ttyACM0");
        // Joined to the folder's path, an empty name would mean the folder itself, which is a row
        // of its own; a null string tests the missing name.
        const QString path = destination.isEmpty() ? QString() : _dir->filePath(destination);
        const auto refusal = _log->save_traffic(path);
        QVERIFY(refusal);
        // More than two characters must follow the prefix, so a message without a reason fails.
        QVERIFY2(refusal->startsWith(SAVE_FAILED) && refusal->size() > SAVE_FAILED.size() + 2,
                 qPrintable(*refusal));
        // A failed save must leave the record open for further lines.
        _log->event("still writing");
        QVERIFY(read_bytes(_log->path()).endsWith("app     still writing\n"));
    }

    void saves_while_workers_log()
    {
        // Each worker writes numbered lines; every save must hold a whole prefix of each
        // worker's lines, never a torn line, and none may wait forever.
        constexpr int WORKERS = 3;
        constexpr int LINES = 3000;
        // Confirmed before the threads start, so even the first save has boards to copy.
        for (int w = 0; w < WORKERS; ++w)
            _log->mark_board(QStringLiteral("/dev/w%1").arg(w));
        std::atomic<int> running{WORKERS};
        std::vector<std::thread> workers;
        // A failed check returns from the test at once, and destroying a thread that was not
        // joined ends the program. This guard joins on each way out; declared after the vector, it
        // is destroyed before it.
        struct Joiner
        {
            std::vector<std::thread>& threads;
            ~Joiner()
            {
                for (auto& thread : threads)
                    thread.join();
            }
        } joiner{workers};
        for (int w = 0; w < WORKERS; ++w) {
            workers.emplace_back([this, w, &running] {
                const QString device = QStringLiteral("/dev/w%1").arg(w);
                for (int i = 0; i < LINES; ++i)
                    _log->wire(device, "rx", QString::number(i));
                // Counted down after the worker's last line, so zero means that all lines are in
                // the record.
                --running;
            });
        }
        const QString out = _dir->filePath("saved.log");
        static const QRegularExpression shape("^12:34:56\\.500 /dev/w(\\d) < (\\d+)$");
        bool last = false;
        while (!last) {
            // Read before the save, not after: a save begun once the count is zero must hold all
            // lines, whereas workers ending during a save could leave it incomplete.
            last = running == 0;
            QCOMPARE(_log->save_traffic(out), std::nullopt);
            std::vector<int> next(WORKERS, 0);
            for (const QString& line : ostravel::testing::read_lines(out)) {
                const auto m = shape.match(line);
                QVERIFY2(m.hasMatch(), qPrintable(line));
                // The numbers of each worker must run 0, 1, 2 without a gap; after three good
                // lines the entry is 3, and the next line has to say 3.
                QCOMPARE(m.captured(2).toInt(), next[m.captured(1).toInt()]++);
            }
            // Only the final save must be complete, with 3000 lines from each worker; earlier ones
            // may stop anywhere.
            if (last)
                QCOMPARE(next, std::vector<int>(WORKERS, LINES));
        }
    }

private:
    // Declared before the record, so it is destroyed after it and the folder outlives the object
    // that writes there.
    std::unique_ptr<QTemporaryDir> _dir;
    ostravel::testing::FakeWallClock _clock;
    std::shared_ptr<SessionLog> _log;
};

QTEST_GUILESS_MAIN(TestSaveTraffic)
#include "tst_save_traffic.moc"
