/*
 * Tests the session record itself: the exact bytes of a line, the time stamp, the naming of a new
 * record, and the behaviour when the file cannot be opened or written or is already closed. Events
 * and traffic share one line format of stamp, padded tag or device mark, and escaped text. A
 * record that fails or ends goes silent: later calls are accepted and write nothing, and
 * save_traffic tells why. The last test has many threads write to one record to check that lines
 * stay whole.
 */
#include "ostravel/sessionlog/sessionlog.h"
#include "support/record_file.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace ostravel;
using ostravel::testing::FakeWallClock;
using ostravel::testing::read_bytes;
using ostravel::testing::read_lines;

class TestSessionLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ostravel::testing::use_utc_local_time(); }

    // Only the folder is shared setup; the tests open their own records because they need
    // different paths and clocks.
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
    }

    void writes_one_line_per_call_data()
    {
        QTest::addColumn<QString>("device");  // empty: an event under `tag`
        QTest::addColumn<QString>("tag");     // the direction, for a traffic line
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // Leaves the device empty, which is how the test function knows to call event rather than
        // wire.
        const auto event = [](const char* name, const QString& tag, const QString& text,
                              const QByteArray& line) {
            QTest::newRow(name) << QString() << tag << text << line;
        };
        const auto traffic = [](const char* name, const QString& device, const QString& direction,
                                const QString& text, const QByteArray& line) {
            QTest::newRow(name) << device << direction << text << line;
        };
        // The tag is filled to seven characters and one blank follows, so app is followed by five
        // blanks.
        event("app pads to seven", "app", "hello", "01:02:03.250 app     hello\n");
        event("seven characters, one blank", "sevench", "x", "01:02:03.250 sevench x\n");
        // A tag over seven characters moves the text to the right; cutting it would lose part of
        // the name.
        event("long tag kept whole", "a-long-tag", "x", "01:02:03.250 a-long-tag x\n");
        event("empty message", "sup", "", "01:02:03.250 sup     \n");
        event("breaks and controls escaped", "app", "a\r\nb\tc\x1b",
              "01:02:03.250 app     a\\x0d\\x0ab\\x09c\\x1b\n");
        // The typed text ends like an escaped line feed; the doubled backslash keeps the two apart
        // for a reader of the record.
        event("backslash doubled", "app", "C:\\dir\\x0a", "01:02:03.250 app     C:\\\\dir\\\\x0a\n");
        // The literal is split before b because b is a hex digit and would otherwise be read as
        // part of the escape before it.
        event("bidirectional override escaped", "app", QString::fromUtf8("a\xe2\x80\xae" "b"),
              "01:02:03.250 app     a\\u202eb\n");
        // UTF-8 has no form for an unpaired surrogate, and escape_line lets it pass, so the record
        // has to write the escape on its own.
        event("lone surrogate written as its escape", "app", "a" + QString(QChar(0xd800)) + "b",
              "01:02:03.250 app     a\\ud800b\n");
        event("other text as UTF-8", "app", QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8e\xa7"),
              "01:02:03.250 app     caf\xc3\xa9 \xf0\x9f\x8e\xa7\n");
        traffic("sent", "/dev/x", "tx", "AT", "01:02:03.250 /dev/x > AT\n");
        traffic("received", "/dev/x", "rx", "OK", "01:02:03.250 /dev/x < OK\n");
        traffic("dropped", "/dev/x", "drop", "junk", "01:02:03.250 /dev/x ~ junk\n");
        // An unknown direction gets the same tilde as a dropped line instead of being refused.
        traffic("any other direction", "/dev/x", "what", "?", "01:02:03.250 /dev/x ~ ?\n");
        // The device and its mark are padded together: d1, a blank and the sign are four
        // characters, filled to seven, then one blank.
        traffic("short device padded after the mark", "d1", "tx", "AT", "01:02:03.250 d1 >    AT\n");
        traffic("passphrase masked", "/dev/ttyACM0", "tx", "AT+PBSRCCONF=0,\"CODE\",\"secret\"",
                "01:02:03.250 /dev/ttyACM0 > AT+PBSRCCONF=0,\"CODE\",\"<redacted:6>\"\n");
        // A line feed in a device path would start a second line in the record, so the path is
        // escaped like the text.
        traffic("device path cannot split the line", "/dev/a\nb", "rx", "OK",
                "01:02:03.250 /dev/a\\x0ab < OK\n");
    }
    void writes_one_line_per_call()
    {
        QFETCH(QString, device);
        QFETCH(QString, tag);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        FakeWallClock clock;
        *clock.now = 3723.25;
        const QString path = _dir->filePath("record.log");
        SessionLog log(path, clock.reader());
        QVERIFY(!log.error());
        if (device.isEmpty())
            log.event(text, tag);
        else
            log.wire(device, tag, text);
        // Read while the record is still open, so the line must have reached the file by the time
        // the call returned.
        QCOMPARE(read_bytes(path), expected);
    }

    void stamps_from_one_clock_reading_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("epoch") << 0.0 << "00:00:00.000";
        // Rounding 999.6 would give 1000, which does not fit three digits or belongs to the next
        // second; cutting keeps the stamp within its own second.
        QTest::newRow("999.6 ms is cut to 999") << 1.9996 << "00:00:01.999";
        QTest::newRow("half a millisecond is cut") << 12.0005 << "00:00:12.000";
        QTest::newRow("last second of the day") << 86399.5 << "23:59:59.500";
        // 0.0625 is exact in binary, so the 62.5 ms are cut to 62 and the leading zero is
        // required.
        QTest::newRow("two digits of milliseconds") << 3600.0625 << "01:00:00.062";
    }
    void stamps_from_one_clock_reading()
    {
        QFETCH(double, now);
        QFETCH(QString, stamp);
        FakeWallClock clock;
        *clock.now = now;
        SessionLog log(_dir->filePath("record.log"), clock.reader());
        log.event("x");
        QCOMPARE(read_lines(log.path()), QStringList{stamp + " app     x"});
    }

    void folder_that_cannot_be_made_leaves_the_record_silent()
    {
        // A plain file stands where a folder would be needed, so making the logs folder below it
        // must fail.
        const QString blocker = _dir->filePath("plain-file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = blocker + "/logs/record.log";
        SessionLog log(path);
        QVERIFY(log.error());
        QVERIFY2(log.error()->contains(blocker), qPrintable(*log.error()));
        // After a failed opening these calls must do nothing, and closing twice must be harmless;
        // the blocker is checked below to be still empty.
        log.event("x");
        log.wire("/dev/x", "tx", "AT");
        log.mark_board("/dev/x");
        log.close();
        log.close();
        QVERIFY(!QFileInfo::exists(blocker + "/logs"));
        QCOMPARE(read_bytes(blocker), QByteArray());
        // The reason from the opening is repeated in the refusal, although a board was confirmed.
        QCOMPARE(log.save_traffic(_dir->filePath("out.log")),
                 "There is no session record to save (" + *log.error() + ").");
    }

    void file_that_cannot_be_opened_sets_the_error()
    {
        const QString path = _dir->filePath("a-folder");
        // The parent folder exists here, so it is the opening of the file that fails, since a
        // folder has that name.
        QVERIFY(QDir().mkpath(path));
        SessionLog log(path);
        QVERIFY(log.error());
        QVERIFY2(log.error()->contains(path), qPrintable(*log.error()));
        log.event("x");
    }

    void failed_write_silences_the_record()
    {
        // This Linux device opens normally and refuses each write for lack of space, which gives a
        // write error without filling a disk.
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("this system has no /dev/full");
        SessionLog log("/dev/full");
        QVERIFY(!log.error());
        log.mark_board("/dev/x");
        log.event("first");
        log.wire("/dev/x", "tx", "AT");
        // The failed write does not show up in error(); it comes to light in the refusal of
        // save_traffic below.
        QVERIFY(!log.error());
        const auto refusal = log.save_traffic(_dir->filePath("out.log"));
        QVERIFY(refusal);
        QVERIFY2(refusal->startsWith(
                     "There is no session record to save (the record stopped being written: "),
                 qPrintable(*refusal));
        // The refusal must come before the destination is created.
        QVERIFY(!QFileInfo::exists(_dir->filePath("out.log")));
        log.close();
    }

    void close_is_final_and_repeatable()
    {
        SessionLog log(_dir->filePath("record.log"));
        log.event("before");
        log.close();
        log.event("after");
        log.wire("/dev/x", "rx", "after");
        log.close();
        // This record runs on the real clock, so the stamps are removed before comparing.
        QCOMPARE(ostravel::testing::without_stamps(read_lines(log.path())),
                 QStringList{"app     before"});
        // No board was confirmed either, yet the message is about the ended session, so that state
        // is checked first.
        QCOMPARE(log.save_traffic(_dir->filePath("out.log")),
                 QStringLiteral("There is no session record to save (the session ended)."));
    }

    void opening_names_the_record_by_local_time_and_makes_the_folder()
    {
        FakeWallClock clock;
        *clock.now = 1700000000.75;  // 2023-11-14 22:13:20 UTC
        const QString folder = _dir->filePath("missing/logs");
        auto first = SessionLog::open_default(folder, KEEP_SESSIONS, KEEP_BYTES, clock.reader());
        QVERIFY(!first->error());
        // The name has whole seconds only; the remaining .75 shows up in the stamps of the lines
        // below.
        QCOMPARE(first->path(), folder + "/session-20231114-221320.log");
        first->event("first run");
        first->close();
        // A second run in the same second continues the same file.
        auto second = SessionLog::open_default(folder, KEEP_SESSIONS, KEEP_BYTES, clock.reader());
        // The first run's line must survive, so opening an existing record appends instead of
        // cutting it. The clock has not moved, which gives both runs the same name.
        QCOMPARE(second->path(), first->path());
        second->event("second run");
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(read_lines(second->path()),
                 (QStringList{"22:13:20.750 app     first run", "22:13:20.750 app     second run"}));
    }

    void default_folder_is_logs_in_the_data_folder()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(SessionLog::default_folder(), data + "/logs");
    }

    void lines_from_many_threads_never_interleave()
    {
        constexpr int THREADS = 8;
        constexpr int LINES = 10000;
        auto log = std::make_shared<SessionLog>(_dir->filePath("record.log"));
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            // The pointer is captured by value, so each thread holds the record alive for itself.
            threads.emplace_back([log, t] {
                const QString device = QStringLiteral("/dev/t%1").arg(t);
                for (int i = 0; i < LINES; ++i) {
                    // Odd numbers go out as traffic with a passphrase and even ones as events with
                    // a tab, so masking and escaping both run under contention.
                    if (i % 2)
                        log->wire(device, "tx", QStringLiteral("AT+PBSNKSTART=1A2B3C,\"%1\"").arg(i));
                    else
                        log->event(QStringLiteral("thread %1 line %2\tend").arg(t).arg(i), "sup");
                }
            });
        }
        // All threads are joined before the first check, since a failing check returns at once and
        // would leave threads running.
        for (auto& thread : threads)
            thread.join();
        log->close();

        // Accepts a whole event or a whole traffic line, from stamp to end; a torn or mixed line
        // matches neither. The event part expects the tab in its escaped form.
        static const QRegularExpression shape(
            "^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (?:sup     thread (\\d) line (\\d+)\\\\x09end|"
            "/dev/t(\\d) > AT\\+PBSNKSTART=1A2B3C,\"<redacted:\\d+>\")$");
        const QStringList lines = read_lines(log->path());
        QCOMPARE(lines.size(), THREADS * LINES);
        std::vector<int> events(THREADS, 0);
        std::vector<int> traffic(THREADS, 0);
        for (const QString& line : lines) {
            const auto m = shape.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            // Group 1 is filled only for events, so its length tells which half of the pattern
            // matched.
            if (m.capturedLength(1)) {
                const int t = m.captured(1).toInt();
                // Events carry the even numbers, so the third one of a thread, with the counter at
                // 2, must say 4.
                QCOMPARE(m.captured(2).toInt(), 2 * events[t]++);  // in order, none lost
            } else {
                // The number in a traffic line is masked, so its order cannot be checked, only the
                // count.
                ++traffic[m.captured(3).toInt()];
            }
        }
        for (int t = 0; t < THREADS; ++t) {
            // Each thread writes 10000 lines, half of each kind, so both counters must reach 5000.
            QCOMPARE(events[t], LINES / 2);
            QCOMPARE(traffic[t], LINES / 2);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> _dir;
};

QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_sessionlog.moc"
