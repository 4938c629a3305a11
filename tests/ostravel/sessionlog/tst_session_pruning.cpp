/*
 * Checks which earlier session records are deleted when open_default starts a new one. Each test
 * fills a temporary folder with files of known names and sizes, opens a record under a clock set
 * to 2030, and compares the folder's listing with the expected names. Age is carried by the date
 * in the name, as the files are all made within moments of each other. The new record counts
 * toward the number kept and must itself survive.
 */
#include "ostravel/sessionlog/sessionlog.h"
#include "support/record_file.h"

#include <QtTest>


using namespace ostravel;

namespace {

// 2030-01-01 00:00:00 UTC: later than every earlier record the tests make.
constexpr double NEW_RUN = 1893456000.0;
// Matches NEW_RUN in UTC, so the two must be changed together.
const QString NEW_RECORD = QStringLiteral("session-20300101-000000.log");

// Day 7 gives session-20200107-120000.log. The zero fill keeps the order of names the same as the
// order of days, which the sorted listings rely on.
QString record_name(int day)
{
    return QStringLiteral("session-202001%1-120000.log").arg(day, 2, 10, QLatin1Char('0'));
}

// Yields false if the file cannot be opened or the write falls short, so callers can wrap it in
// QVERIFY and never prune a half-made set.
bool make_file(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

}  // namespace

class TestSessionPruning : public QObject
{
    Q_OBJECT
private slots:
    // Record names are made from local time, so NEW_RECORD holds only with the zone fixed to UTC.
    void initTestCase() { ostravel::testing::use_utc_local_time(); }
    // Pruning touches only the records it lists: any complaint from the file layer (such as a
    // removal of an empty name) means it reached for one that is not there.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void keeps_the_newest_and_touches_nothing_else()
    {
        QTemporaryDir dir;
        QDir folder(dir.path());
        for (int day = 1; day <= 25; ++day)
            QVERIFY(make_file(folder.filePath(record_name(day)), 10));
        // Near misses: a name in other case without a date, one with a further suffix, and one
        // with no session prefix. None may be deleted.
        const QStringList others = {"SESSION-x.LOG", "session-1.log.txt", "notes.log"};
        for (const QString& name : others)
            QVERIFY(make_file(folder.filePath(name), 10));
        // A folder named like the oldest record, with a file of its own.
        QVERIFY(folder.mkpath("session-20000101-000000.log"));
        // With content inside, the check below also catches a pruning that empties folders.
        QVERIFY(make_file(folder.filePath("session-20000101-000000.log/inside"), 10));

        ostravel::testing::FakeWallClock clock;
        *clock.now = NEW_RUN;
        auto log = SessionLog::open_default(dir.path(), KEEP_SESSIONS, KEEP_BYTES, clock.reader());
        QVERIFY(!log->error());

        QStringList expected;
        // Days 7 to 25 are 19 records and the new one makes 20, so the six oldest of the 25 must
        // be gone.
        for (int day = 7; day <= 25; ++day)
            expected << record_name(day);
        expected << NEW_RECORD;
        // The filter leaves out the other names, and QDir::Files leaves out the folder that is
        // named like a record.
        QCOMPARE(folder.entryList({"session-2*.log"}, QDir::Files, QDir::Name), expected);
        for (const QString& name : others)
            QVERIFY2(folder.exists(name), qPrintable(name));
        QVERIFY(QFileInfo(folder.filePath("session-20000101-000000.log")).isDir());
        QVERIFY(folder.exists("session-20000101-000000.log/inside"));
    }

    // The count limit includes the new record, while the byte budget is weighed against the
    // earlier ones.
    void trims_by_size_but_keeps_the_newest_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");  // of earlier records, oldest first
        QTest::addColumn<int>("keep");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QList<int>>("kept");  // indexes into `sizes`
        QTest::newRow("within the budget") << QList<qint64>{5, 5, 5} << 20 << qint64(15)
                                           << QList<int>{0, 1, 2};
        // 30 bytes exceed 15, and so do the 20 left after one removal; a second removal leaves 10,
        // which fits.
        QTest::newRow("oldest go first") << QList<qint64>{10, 10, 10} << 20 << qint64(15)
                                         << QList<int>{2};
        // The 10 bytes go first, and the remaining 30 are still over 15, but the newest earlier
        // record is never given up for size.
        QTest::newRow("newest stays over the budget") << QList<qint64>{10, 30} << 20 << qint64(15)
                                                      << QList<int>{1};
        // A count of 4 leaves room for three earlier records of 6 bytes each; their 18 bytes
        // exceed 12, so one more goes and exactly 12 remain.
        QTest::newRow("count first, then size") << QList<qint64>{100, 1, 6, 6, 6} << 4
                                                << qint64(12) << QList<int>{3, 4};
        // The new record takes the only place, so no earlier one stays even though the budget
        // would allow it.
        QTest::newRow("keep one leaves none before") << QList<qint64>{1, 1} << 1 << qint64(100)
                                                     << QList<int>{};
        // A count of zero must behave like one: the new record is still made and kept.
        QTest::newRow("keep none leaves none before") << QList<qint64>{1, 1} << 0 << qint64(100)
                                                      << QList<int>{};
    }
    void trims_by_size_but_keeps_the_newest()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, keep);
        QFETCH(qint64, budget);
        QFETCH(QList<int>, kept);
        QTemporaryDir dir;
        QDir folder(dir.path());
        // Index 0 becomes day 1, so the order in sizes is the order of age.
        for (int i = 0; i < sizes.size(); ++i)
            QVERIFY(make_file(folder.filePath(record_name(i + 1)), sizes[i]));

        ostravel::testing::FakeWallClock clock;
        *clock.now = NEW_RUN;
        // The returned record is dropped at once; its file stays in the folder and is part of the
        // listing.
        SessionLog::open_default(dir.path(), keep, budget, clock.reader());

        QStringList expected;
        for (int i : kept)
            expected << record_name(i + 1);
        expected << NEW_RECORD;
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
    }

    void missing_folder_is_made()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("a/b/logs");
        ostravel::testing::FakeWallClock clock;
        *clock.now = NEW_RUN;
        auto log = SessionLog::open_default(folder, KEEP_SESSIONS, KEEP_BYTES, clock.reader());
        QVERIFY(!log->error());
        // Pruning a folder that has only just been made must find nothing to remove and leave the
        // new record alone.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{NEW_RECORD});
    }
};

QTEST_GUILESS_MAIN(TestSessionPruning)
#include "tst_session_pruning.moc"
