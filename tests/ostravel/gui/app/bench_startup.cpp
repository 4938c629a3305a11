// The time from the start of start-up to the first shown window: the application object, the
// theme and its fonts, the session record, the supervisor and the whole window with its first
// tick, as the entry point runs them (no board listed). Goal: under 0.5 s in a release build.
// Prints the figure; asserts only that the window was shown and the run ended cleanly.

#include "ostravel/gui/app/startup.h"
#include "ostravel/gui/window/main_window.h"
#include "support/port_list_file.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    ostravel::test::PortListFile no_ports;

    QElapsedTimer clock;
    qint64 shown_after = -1;
    ostravel::app::StartupHooks hooks;
    hooks.out = [](const QString&) {};
    hooks.shown = [&](ostravel::window::MainWindow& window) {
        shown_after = clock.nsecsElapsed();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    };
    clock.start();
    const int status = ostravel::app::main(argc, argv, hooks);

    std::printf("start-up to the first shown window: %.1f ms (goal: under 500 ms in a release build)\n",
                double(shown_after) / 1e6);
    const bool ok = status == 0 && shown_after > 0;
    std::printf("Totals: %d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
