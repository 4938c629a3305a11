// Start-up as the program runs it: the self-check's one line and status for each combination of
// the checks it makes, and the built program started with the switch among its arguments, with
// something that only begins like the switch, and where its record goes.

#include "ostravel/gui/app/startup.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel;

namespace {

// Where the built program is: beside this test.
QString program()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ostravel"));
}

// A run of the program with its data and settings folders in `home`, no ports listed, and the
// off-screen platform.
QProcessEnvironment isolated(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("OSTRAVEL_PORT_LIST"), home.filePath(QStringLiteral("no-ports.json")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Every file below `dir`, as paths relative to it.
QStringList files_below(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dir).relativeFilePath(it.next());
    return found;
}

}  // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { theme::set_fonts_dir(std::nullopt); }

    void self_check_data()
    {
        QTest::addColumn<bool>("fonts");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("status");
        const QString ok = QStringLiteral("ostravel self-check ok (Qt ") + QString::fromLatin1(qVersion())
                           + QStringLiteral(", version 9.8.7)");
        const QString no_fonts = QStringLiteral("ostravel self-check failed: the bundled typeface files are missing");
        const QString no_version =
            QStringLiteral("ostravel self-check failed: no product version reachable from this run");
        QTest::newRow("all there") << true << true << ok << 0;
        QTest::newRow("no fonts") << false << true << no_fonts << 1;
        QTest::newRow("no version") << true << false << no_version << 1;
        QTest::newRow("neither: the fonts are told") << false << false << no_fonts << 1;
    }
    void self_check()
    {
        QFETCH(bool, fonts);
        QFETCH(bool, version);
        QFETCH(QString, line);
        QFETCH(int, status);
        QTemporaryDir empty;
        if (!fonts)
            theme::set_fonts_dir(empty.path());
        // An executable in an empty folder: no version file beside it, no source tree.
        product::Environment env;
        env.executable = empty.filePath(QStringLiteral("ostravel"));
        if (version)
            env.installed_version = QStringLiteral("9.8.7");
        QStringList printed;
        QCOMPARE(app::self_check([&](const QString& text) { printed << text; }, env), status);
        QCOMPARE(printed, QStringList{line});
    }

    void the_shut_down_deadline_is_one_for_all()
    {
        QCOMPARE(app::shutdown_deadline(), 1.25);
    }

    // The switch anywhere in the arguments: one line on standard output, status 0, and neither
    // a record nor a setting written.
    void the_program_checks_itself()
    {
        QTemporaryDir home;
        QProcess run;
        run.setProcessEnvironment(isolated(home));
        run.start(program(), {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--self-check")});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        const QString version = product::product_version().value_or(QString());
        QCOMPARE(QString::fromLocal8Bit(run.readAllStandardOutput()),
                 QStringLiteral("ostravel self-check ok (Qt ") + QString::fromLatin1(qVersion())
                     + QStringLiteral(", version ") + version + QStringLiteral(")\n"));
        QCOMPARE(files_below(home.path()), QStringList{});
    }

    // An argument that only begins like the switch starts the program: its one line names the
    // record, which begins with the start line.
    void a_longer_argument_starts_the_program()
    {
        QTemporaryDir home;
        QProcess run;
        run.setProcessEnvironment(isolated(home));
        run.start(program(), {QStringLiteral("--self-check=x")});
        QVERIFY(run.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += run.readAllStandardOutput()).contains('\n'), 60000);
        const QString line = QString::fromLocal8Bit(out).trimmed();
        QVERIFY2(line.startsWith(QLatin1String("Session log: ")), qPrintable(line));
        const QString record = line.mid(int(qstrlen("Session log: ")));
        QVERIFY(record.startsWith(home.filePath(QStringLiteral("data/MQT/Ostravel/logs/session-"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString first = QString::fromUtf8(file.readLine());
        QVERIFY2(first.contains(QLatin1String(" app     session started, ZB310 Config Tool ")), qPrintable(first));
        run.kill();
        run.waitForFinished();
    }

    // A data folder that cannot be made: the line says so and the program runs on.
    void without_a_record_the_program_runs()
    {
        QTemporaryDir home;
        QFile blocker(home.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder should go
        blocker.close();
        QProcess run;
        run.setProcessEnvironment(isolated(home));
        run.start(program(), {});
        QVERIFY(run.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += run.readAllStandardOutput()).contains('\n'), 60000);
        const QString line = QString::fromLocal8Bit(out).trimmed();
        QVERIFY2(line.startsWith(QLatin1String("Session log unavailable (")), qPrintable(line));
        QVERIFY(line.endsWith(QStringLiteral(") — running without one")));
        QCOMPARE(run.state(), QProcess::Running);
        run.kill();
        run.waitForFinished();
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
