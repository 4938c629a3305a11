// The main window's refresh loop, driven by calling refresh() with the tick timer stopped: the
// fault line and its once-per-failure report, the stepper's arming, and a change announced from
// inside a pass. Boards are fake boards on pseudo-terminals, read through the real serial code.

#include "window_rig.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/strings.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace ostravel;
using namespace ostravel::test;
using ostravel::window::MainWindow;

namespace {

const QString HEADER = QStringLiteral("the window tick failed — traceback follows, written once per failure");

// A window whose step fails while `fail_step` is set, before it does anything.
class FailingStepWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    bool fail_step = false;
    void _step() override
    {
        if (fail_step)
            OSTRAVEL_THROW(Error, QStringLiteral("the step failed"));
        MainWindow::_step();
    }
};

QString fault_text(const QString& kind)
{
    return strings::fill(QString::fromUtf8(strings::TICK_FAILURE_DETAIL),
                         {{"failure", QString::fromUtf8(strings::TICK_FAILURE)}, {"error", kind}});
}

ListingFailure failure_of(QChar code)
{
    switch (code.toLatin1()) {
    case 'E':
        return ListingFailure::Error;
    case 'R':
        return ListingFailure::Runtime;
    default:
        return ListingFailure::None;
    }
}

// An operation of one "AT", which a fake board answers by itself.
OperationPtr ping(const QString& title)
{
    return std::make_shared<Operation>(
        title, Steps{Step(QStringLiteral("ping"), QStringLiteral("asking"), QString(), QString(),
                          [](const OpState&) { return QStringLiteral("AT"); })});
}

// Standard error written to a file while the object lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        _file.open();
        std::fflush(stderr);
        _saved = dup(STDERR_FILENO);
        dup2(_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        _file.seek(0);
        return QString::fromLocal8Bit(_file.readAll());
    }

private:
    void restore()
    {
        if (_saved < 0)
            return;
        std::fflush(stderr);
        dup2(_saved, STDERR_FILENO);
        close(_saved);
        _saved = -1;
    }
    QTemporaryFile _file;
    int _saved = -1;
};

}  // namespace

class TestMainWindowLoop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // One letter per tick: E an Error raised at one place (each with another message), R a
    // standard runtime_error, "." a good tick.
    void failures_are_reported_once_each_data()
    {
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QString>("shown");      // the type on the fault line at the end, "" hidden
        QTest::addColumn<QStringList>("recoveries");
        QTest::newRow("one failure") << "E." << 1 << "" << QStringList{"1"};
        QTest::newRow("the same failure five times") << "EEEEE." << 1 << "" << QStringList{"5"};
        QTest::newRow("still failing") << "EEE" << 1 << "Error" << QStringList{};
        QTest::newRow("two failures in turn") << "EREREE" << 2 << "Error" << QStringList{};
        QTest::newRow("the latest is shown") << "ER" << 2 << "runtime_error" << QStringList{};
        QTest::newRow("back after recovery") << "EE.E." << 2 << "" << QStringList{"2", "1"};
    }
    void failures_are_reported_once_each()
    {
        QFETCH(QString, ticks);
        QFETCH(int, reports);
        QFETCH(QString, shown);
        QFETCH(QStringList, recoveries);
        WindowRig<> rig;
        for (const QChar tick : ticks) {
            rig.failure = failure_of(tick);
            rig.window->refresh();
            if (rig.failure != ListingFailure::None)
                QCOMPARE(rig.window->fault_line_text(), fault_text(tick == 'E' ? "Error" : "runtime_error"));
        }
        QCOMPARE(rig.events.count(HEADER), reports);
        QCOMPARE(rig.window->fault_line_shown(), !shown.isEmpty());
        QCOMPARE(rig.window->fault_line_text(), shown.isEmpty() ? QString() : fault_text(shown));
        QCOMPARE(rig.window->fault_line_style(), "color: " + theme::colour("alert") + ";");
        QStringList recovered;
        for (const QString& line : rig.events) {
            if (line.startsWith(QLatin1String("the window tick recovered after ")))
                recovered << line.section(QLatin1Char(' '), 5, 5);
        }
        QCOMPARE(recovered, recoveries);
        // Each report follows its header, every line behind two blanks.
        const int first = rig.events.indexOf(HEADER);
        QVERIFY(first >= 0);
        QVERIFY(rig.events.at(first + 1).startsWith(QLatin1String("  ")));
        QVERIFY(rig.events.at(first + 1).contains(QLatin1String("the listing failed, time 1")));
    }

    void recovery_counts_the_failures()
    {
        WindowRig<> rig;
        rig.failure = ListingFailure::Error;
        for (int i = 0; i < 5; ++i)
            rig.window->refresh();
        QCOMPARE(rig.window->tick_failures(), 5);
        rig.failure = ListingFailure::None;
        rig.window->refresh();
        QCOMPARE(rig.events.last(), QStringLiteral("the window tick recovered after 5 failing ticks"));
        QCOMPARE(rig.window->tick_failures(), 0);
        QVERIFY(!rig.window->fault_line_shown());
        QCOMPARE(rig.window->fault_line_text(), QString());
        rig.window->refresh();
        QCOMPARE(rig.events.count(QStringLiteral("the window tick recovered after 5 failing ticks")), 1);
    }

    // A log that fails leaves the fault line shown and the window running.
    void a_failing_report_is_dropped()
    {
        window::MainWindowOptions options;
        options.log = [](const QString& line) {
            if (line == HEADER)
                throw std::runtime_error("the record is gone");
        };
        WindowRig<> rig(0, options);
        rig.failure = ListingFailure::Error;
        rig.window->refresh();
        QVERIFY(rig.window->fault_line_shown());
        QCOMPARE(rig.window->tick_failures(), 1);
    }

    // The record masks what it is given; the copy on standard error is masked before it goes.
    void the_report_on_standard_error_is_masked()
    {
        WindowRig<> rig;
        rig.failure = ListingFailure::Passphrase;
        QString written;
        {
            StderrCapture capture;
            rig.window->refresh();
            written = capture.text();
        }
        QVERIFY2(written.contains(QLatin1String("CODE,\"<redacted:")), qPrintable(written));
        QVERIFY(!written.contains(QLatin1String("hunter22")));
    }

    // A step that fails leaves the stepper idle although a board is still being read; the next
    // redraw arms it again, and only a good tick ends the failure.
    void a_failing_step_rearms_nothing()
    {
        WindowRig<FailingStepWindow> rig(1);
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        rig.boards.front()->set_mute(true);
        rig.window->_on_refresh(rig.key(0));
        QVERIFY(rig.stepper->isActive());
        rig.window->fail_step = true;
        QTRY_VERIFY_WITH_TIMEOUT(rig.window->fault_line_shown(), 5000);
        QVERIFY(!rig.stepper->isActive());
        QVERIFY(rig.window->devices().get(rig.key(0))->status->refreshing);

        // A good step does not end the failure.
        rig.window->fail_step = false;
        rig.window->_redraw();
        QVERIFY(rig.stepper->isActive());
        QSignalSpy fired(rig.stepper, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!fired.isEmpty(), 5000);
        QVERIFY(rig.window->fault_line_shown());
        QCOMPARE(rig.window->tick_failures(), 1);
        rig.window->refresh();
        QVERIFY(!rig.window->fault_line_shown());
    }

    // Redraws in quick succession leave an armed stepper's countdown running, so it fires.
    void the_stepper_countdown_is_never_restarted()
    {
        WindowRig<> rig(1);
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        rig.boards.front()->set_mute(true);
        rig.window->_on_refresh(rig.key(0));
        QVERIFY(rig.stepper->isActive());
        QSignalSpy fired(rig.stepper, &QTimer::timeout);
        const QDeadlineTimer deadline(5000);
        while (fired.isEmpty() && !deadline.hasExpired()) {
            rig.window->_redraw();
            QTest::qWait(5);
        }
        QVERIFY(!fired.isEmpty());
    }

    // Nothing in flight: the window wakes only on its tick.
    void an_idle_window_arms_no_stepper()
    {
        WindowRig<> rig(1);
        QVERIFY(rig.tick_until([&] { return rig.connected(0) && !rig.stepper->isActive(); }));
        rig.window->refresh();
        QVERIFY(!rig.stepper->isActive());
    }

    // An operation's follow-up starts another operation from inside the runners' pass: the
    // redraw it asks for comes after the pass, and both operations end.
    void a_change_inside_a_pass_waits_for_its_end()
    {
        WindowRig<> rig(1);
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        auto* later = rig.window->findChild<QTimer*>(QStringLiteral("deferredRedraw"));
        QVERIFY(later);
        QSignalSpy deferred(later, &QTimer::timeout);
        const QString key = rig.key(0);
        rig.window->start_operation(key, ping("First"),
                                    [&] { rig.window->controller().start_operation(key, ping("Second")); });
        const auto done = [&] {
            const auto row = rig.window->devices().get(key);
            return row && !row->runner->busy() && row->runner->outcome()
                   && row->runner->outcome()->title == QLatin1String("Second");
        };
        QTRY_VERIFY_WITH_TIMEOUT(done(), 10000);
        QVERIFY(rig.window->devices().get(key)->runner->outcome()->ok);
        QVERIFY(!deferred.isEmpty());
        QVERIFY(!rig.window->fault_line_shown());
    }
};

QTEST_MAIN(TestMainWindowLoop)
#include "tst_main_window_loop.moc"
