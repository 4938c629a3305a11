#pragma once
// The whole program, run as its entry point runs it, for the tests that drive it on a virtual X
// server: a private home for its settings and record, start-up with the test's hooks, a Qt Test
// object run from the shown window, the record read back once start-up has returned, and the
// checks that can only be made then, each printed as a PASS or FAIL line.
//
// Header-only: only the whole-program tests, which link the GUI library, include it.

#include "ostravel/gui/app/startup.h"
#include "ostravel/gui/window/main_window.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <utility>

namespace ostravel::test {

// Screenshots go to the build folder (or OSTRAVEL_SCREENSHOT_DIR), to be looked at by eye.
inline void save_screenshot(const QImage& image, const QString& name)
{
    image.save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath())).filePath(name));
}

// What the X server shows of the whole screen, dialogs included, once `shown` is exposed and
// painted; empty when it never was.
inline QImage whole_screen(QWidget& shown)
{
    if (!QTest::qWaitForWindowExposed(&shown))
        return {};
    QCoreApplication::processEvents();
    return shown.screen()->grabWindow(0).toImage();
}

// The window alone, as the X server shows it. Pending layouts are settled and the window is
// painted first: a part just shown (the traffic strip) is otherwise grabbed before it is drawn.
inline QImage window_shot(QWidget& window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
    return window.screen()->grabWindow(window.winId()).toImage();
}

class WholeProgram
{
public:
    using Options = std::function<void(window::MainWindowOptions&)>;

    WholeProgram()
    {
        qputenv("XDG_DATA_HOME", _home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", _home.filePath(QStringLiteral("config")).toLocal8Bit());
    }

    // Runs start-up as main() does. Once the window is shown, `window_shown` receives it and the
    // test object's functions run; the window is then closed if they left it open. Returns
    // start-up's status.
    int run(int argc, char** argv, QObject& tests, std::function<void(window::MainWindow&)> window_shown,
            Options options = {})
    {
        app::StartupHooks hooks;
        hooks.out = [this](const QString& line) {
            _printed << line;
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        };
        if (options)
            hooks.window_options = std::move(options);
        hooks.shown = [&, window_shown = std::move(window_shown)](window::MainWindow& window) {
            window_shown(window);
            QTimer::singleShot(0, &window, [&] {
                _failed_tests = QTest::qExec(&tests, argc, argv);
                if (window.isVisible())
                    window.close();
            });
        };
        return app::main(argc, argv, hooks);
    }

    // What start-up printed on standard output.
    const QStringList& printed() const { return _printed; }

    // The lines of the session record named by the first printed line; empty when there is none.
    QStringList record() const
    {
        static const QLatin1String prefix("Session log: ");
        if (_printed.isEmpty() || !_printed.front().startsWith(prefix))
            return {};
        QFile file(_printed.front().mid(prefix.size()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // One check made after start-up has returned, printed as it is judged.
    void expect(bool holds, const QString& what)
    {
        std::printf("%s: %s\n", holds ? "PASS" : "FAIL!", qPrintable(what));
        std::fflush(stdout);
        ++(holds ? _held : _problems);
    }

    // Prints the totals of those checks; the program's exit status.
    int finish() const
    {
        std::printf("Totals: %d passed, %d failed\n", _held, _problems);
        std::fflush(stdout);
        return _failed_tests != 0 || _problems != 0 ? 1 : 0;
    }

private:
    QTemporaryDir _home;
    QStringList _printed;
    int _failed_tests = 1;
    int _held = 0;
    int _problems = 0;
};

}  // namespace ostravel::test
