// The size the main window first takes, on screens of fixed sizes: the size that shows the widest
// panel beside the sidebar when the screen has room, and on a smaller screen each dimension cut
// to the screen's on its own, the other left as it was.
//
// A screen cannot be resized under a running application, so each screen is a run of this same
// program on the offscreen platform configured with that one screen: the run builds the window
// and prints the size it took.

#include "window_rig.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Set in the environment of a run that only measures.
constexpr char MEASURE[] = "OSTRAVEL_TEST_MEASURE_WINDOW";

// Builds the window as the other window tests do and prints the size it took; run as a test of
// its own so that the run ends as every test program does.
class Measure : public QObject
{
    Q_OBJECT
private slots:
    void measure()
    {
        theme::apply(QStringLiteral("mqt"));
        WindowRig<> rig;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        std::printf("screen %dx%d window %dx%d\n", screen.width(), screen.height(), rig.window->width(),
                    rig.window->height());
        std::fflush(stdout);
    }
};

struct Measured {
    QSize screen;
    QSize window;
};

// The window's size in a run whose one screen is `screen` large.
std::optional<Measured> measured_on(const QSize& screen)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write(QStringLiteral(R"({"screens": [{"name": "fixed", "x": 0, "y": 0, "width": %1, "height": %2,)"
                              R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    file.close();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(MEASURE), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    run.setProcessEnvironment(environment);
    run.start(QCoreApplication::applicationFilePath(), {});
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    const QString printed = QString::fromUtf8(run.readAllStandardOutput());
    static const QRegularExpression line(QStringLiteral("screen (\\d+)x(\\d+) window (\\d+)x(\\d+)"));
    const QRegularExpressionMatch match = line.match(printed);
    if (!match.hasMatch())
        return std::nullopt;
    return Measured{{match.captured(1).toInt(), match.captured(2).toInt()},
                    {match.captured(3).toInt(), match.captured(4).toInt()}};
}

}  // namespace

class TestDefaultWindowSize : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // On a screen larger than any window, the size the window wants.
        const auto roomy = measured_on(QSize(8000, 6000));
        QVERIFY(roomy);
        QCOMPARE(roomy->screen, QSize(8000, 6000));
        _natural = roomy->window;
        QVERIFY2(_natural.width() > window::SIDEBAR_WIDTH + 400 && _natural.width() < 4000
                     && _natural.height() > 400 && _natural.height() < 4000,
                 qPrintable(QStringLiteral("%1x%2").arg(_natural.width()).arg(_natural.height())));
    }

    void each_dimension_is_cut_to_the_screen_on_its_own_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("narrow");  // the screen is narrower than the window wants
        QTest::addColumn<bool>("low");     // the screen is lower than the window wants
        QTest::newRow("roomy") << QSize(5000, 5000) << false << false;
        QTest::newRow("narrow and tall") << QSize(500, 5000) << true << false;
        QTest::newRow("wide and low") << QSize(5000, 360) << false << true;
        QTest::newRow("small") << QSize(480, 320) << true << true;
    }
    void each_dimension_is_cut_to_the_screen_on_its_own()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, narrow);
        QFETCH(bool, low);
        QCOMPARE(narrow, screen.width() < _natural.width());
        QCOMPARE(low, screen.height() < _natural.height());
        const auto run = measured_on(screen);
        QVERIFY(run);
        QCOMPARE(run->screen, screen);
        const QSize expected(narrow ? screen.width() : _natural.width(), low ? screen.height() : _natural.height());
        QCOMPARE(run->window, expected);
    }

private:
    QSize _natural;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(MEASURE)) {
        Measure measure;
        return QTest::qExec(&measure, argc, argv);
    }
    TestDefaultWindowSize test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_default_window_size.moc"
