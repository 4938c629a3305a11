// What the window costs in CPU time (not wall time) with 16 fake boards connected and read, the
// window shown and its tick stopped, so that only what runs by itself is counted: the role
// badge's wave on the shown panel (a live badge minus the same panel with a still one, per
// second of waiting), and a switch of the theme until the window answers input again (the
// median of several, both ways). Prints figures; asserts only what was done, never a time.

#include "window_rig.h"

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "support/bench_report.h"
#include "support/running_motion.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <vector>

using namespace ostravel;
using namespace ostravel::test;

namespace {

constexpr int BOARDS = 16;
constexpr int ROUNDS = 3;
constexpr int WAIT_MS = 2000;
constexpr int SWITCHES = 12;

qint64 cpu_ns(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// CPU time of the GUI thread and of the whole process (the boards' workers and the fake boards
// included) over one call.
struct Cpu {
    double gui_ms = 0;
    double process_ms = 0;
};

template <class Work>
Cpu cpu_of(Work work)
{
    const qint64 gui = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
    const qint64 process = cpu_ns(CLOCK_PROCESS_CPUTIME_ID);
    work();
    return {double(cpu_ns(CLOCK_THREAD_CPUTIME_ID) - gui) / 1e6,
            double(cpu_ns(CLOCK_PROCESS_CPUTIME_ID) - process) / 1e6};
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Runs the event loop for `ms`, as the program waits between its ticks.
void wait_in_event_loop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Pictures for a person to look at, in the temporary folder.
void save(const QPixmap& picture, const QString& name)
{
    const QString path = QDir::temp().filePath(name);
    picture.save(path);
    qInfo().noquote() << QStringLiteral("saved %1").arg(path);
}

}  // namespace

class BenchIdleCpu : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowRig<>> rig;

    BoardPanel* shown_panel() const { return rig->window->panel(rig->key(0)); }

    // The event loop runs for the wait; the figure is CPU milliseconds per second of it.
    Cpu per_second()
    {
        Cpu cpu = cpu_of([] { wait_in_event_loop(WAIT_MS); });
        cpu.gui_ms *= 1000.0 / WAIT_MS;
        cpu.process_ms *= 1000.0 / WAIT_MS;
        return cpu;
    }

private slots:
    void initTestCase()
    {
        theme::apply(QStringLiteral("mqt"));
        rig = std::make_unique<WindowRig<>>(BOARDS);
        for (auto& model : rig->models)
            model->edit([](FakeBoardState& state) { state.instances[0].state = STREAMING_NUMBER; });
        rig->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig->window.get()));
        QVERIFY(rig->tick_until([&] { return rig->all_connected(); }, 60000));
        // Every panel shown once, as a user who looked at each board leaves them.
        for (int i = BOARDS - 1; i >= 0; --i) {
            rig->window->_select_board(rig->key(i));
            QVERIFY(QTest::qWaitForWindowExposed(rig->window.get()));
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!rig->stepper->isActive(), 20000);
        QVERIFY(shown_panel()->isVisible());
        QVERIFY(shown_panel()->findChild<RoleBadge*>()->live());
    }

    void cleanupTestCase() { rig.reset(); }

    void the_wave_of_a_live_badge()
    {
        auto* badge = shown_panel()->findChild<RoleBadge*>();
        int hidden_running = 0;
        for (int i = 1; i < BOARDS; ++i)
            hidden_running += running_motion(rig->window->panel(rig->key(i)));
        qInfo().noquote() << QStringLiteral("running animations under the %1 hidden panels: %2")
                                 .arg(BOARDS - 1)
                                 .arg(hidden_running);

        PaintCounter counter;
        badge->installEventFilter(&counter);
        double live_gui = 0, still_gui = 0, live_process = 0, still_process = 0;
        for (int round = 0; round < ROUNDS; ++round) {
            badge->show_role(QStringLiteral("source"), true, true);
            const Cpu live = per_second();
            badge->show_role(QStringLiteral("source"), false, true);
            const Cpu still = per_second();
            live_gui += live.gui_ms / ROUNDS;
            live_process += live.process_ms / ROUNDS;
            still_gui += still.gui_ms / ROUNDS;
            still_process += still.process_ms / ROUNDS;
        }
        badge->show_role(QStringLiteral("source"), true, true);
        save(shown_panel()->grab(), QStringLiteral("idle_cpu_live_source.png"));
        qInfo().noquote() << QStringLiteral("the badge was painted %1 times a second while live")
                                 .arg(double(counter.paints) / (ROUNDS * WAIT_MS / 1000.0), 0, 'f', 1);
        qInfo().noquote() << QStringLiteral("CPU per second, %1 boards, shown panel with a live badge: GUI thread "
                                            "%2 ms, process %3 ms")
                                 .arg(BOARDS)
                                 .arg(live_gui, 0, 'f', 2)
                                 .arg(live_process, 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("CPU per second, same panel with a still badge: GUI thread %1 ms, "
                                            "process %2 ms")
                                 .arg(still_gui, 0, 'f', 2)
                                 .arg(still_process, 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("the live badge's wave costs: GUI thread %1 ms, process %2 ms of CPU "
                                            "per second")
                                 .arg(live_gui - still_gui, 0, 'f', 2)
                                 .arg(live_process - still_process, 0, 'f', 2);
        QVERIFY(!rig->window->fault_line_shown());
    }

    void switching_the_theme()
    {
        std::vector<qint64> gui, process;
        for (int i = 0; i < SWITCHES; ++i) {
            const bool light = i % 2 == 0;
            // A queued call posted right after the click runs once the window takes events again.
            bool answered = false;
            const Cpu cpu = cpu_of([&] {
                rig->window->light_action()->setChecked(light);
                QMetaObject::invokeMethod(rig->window.get(), [&] { answered = true; }, Qt::QueuedConnection);
                while (!answered)
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
            });
            QCOMPARE(theme::active().key, light ? QStringLiteral("mqt-light") : QStringLiteral("mqt"));
            gui.push_back(qint64(cpu.gui_ms * 1e6));
            process.push_back(qint64(cpu.process_ms * 1e6));
        }
        const QString what = QStringLiteral("theme switch both ways, %1 boards, CPU until the window answers input, %2");
        report_timings(what.arg(BOARDS).arg(QStringLiteral("GUI thread")), gui);
        report_timings(what.arg(BOARDS).arg(QStringLiteral("process")), process);
        // The last switch went to the dark theme: the page that was on screen, then, after a
        // switch to the light one, a page that was hidden during it, shown before the event loop
        // ran again.
        save(rig->window->grab(), QStringLiteral("idle_cpu_after_switch.png"));
        rig->window->light_action()->setChecked(true);
        rig->window->_select_board(rig->key(BOARDS - 1));
        save(rig->window->grab(), QStringLiteral("idle_cpu_hidden_page_after_switch.png"));
        QVERIFY(!rig->window->fault_line_shown());
    }
};

QTEST_MAIN(BenchIdleCpu)
#include "bench_idle_cpu.moc"
