/*
 * Runs the program around one event loop, or answers a self-check and stops there. `main` opens
 * the session record, hands it to the callbacks from `supervision_hooks` and to the window
 * options, and enters the loop; a normal end and an exception both leave the loop through
 * `shut_down`. The record is the state these parts share, and the callbacks hold it by shared
 * pointer, so one that a worker keeps can still use it after `main` has let go.
 */
#include "ostravel/gui/app/startup.h"

#include "ostravel/at/worker.h"
#include "ostravel/dfu/uploader.h"
#include "ostravel/gui/theme/appicon.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/main_window.h"
#include "ostravel/gui/window/settings_store.h"
#include "ostravel/sessionlog/capture.h"
#include "ostravel/sessionlog/sessionlog.h"
#include "ostravel/supervision/supervisor.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ostravel::app {

namespace {

// Compares whole arguments, so "--self-check=1" does not count. A null entry is passed over, since
// `strcmp` may not be given one.
bool asks_for_self_check(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], SELF_CHECK_SWITCH) == 0)
            return true;
    }
    return false;
}

// The supervisor's callbacks: its log under "sup", each worker's traffic under its device path,
// and adopted boards marked as confirmed. Each holds the record, which so outlives them all.
Supervisor::Hooks supervision_hooks(const std::shared_ptr<SessionLog>& session)
{
    Supervisor::Hooks hooks;
    hooks.log = [session](const QString& line) { session->event(line, QStringLiteral("sup")); };
    hooks.open_worker = [session](const QString& device) {
        // The traffic callback takes its own copy of `device`: the reference parameter is only
        // good during this call, while the worker goes on reporting.
        return at::BoardWorker::open(device, [session, device](const QString& direction, const QString& line) {
            session->wire(device, direction, line);
        });
    };
    hooks.on_board = [session](const QString& device) { session->mark_board(device); };
    return hooks;
}

// Runs after the event loop, however it ended.
void shut_down(Supervisor& supervisor, SessionLog& session)
{
    // The order matters: "session ended" follows the wait so that traffic from workers that finish
    // in time stands before it, and the record closes last because that line still goes into it.
    supervisor.close();
    supervisor.wait_closed(shutdown_deadline());
    session.event(QStringLiteral("session ended"));
    session.close();
}

}  // namespace

Console standard_output()
{
    return [](const QString& line) {
        std::fputs(line.toLocal8Bit().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

double shutdown_deadline()
{
    // With an echo timeout of 1 second this would give 2.25 seconds.
    return 2 * at::ECHO_RESTORE_TIMEOUT + 0.25;
}

// `main` calls this before it makes a `QApplication`, so a check added here must work without one.
// The first failed check returns, so no later one prints a second line.
int self_check(const Console& out, const product::Environment& env)
{
    // Every other component is linked into the program, so reaching this line has loaded it;
    // the update client stack is exercised, and a failure there ends the run with its report.
    dfu::load_client_stack();
    if (theme::font_files().isEmpty()) {
        out(QStringLiteral("ostravel self-check failed: the bundled typeface files are missing"));
        return 1;
    }
    const std::optional<QString> version = product::product_version(env);
    if (!version) {
        out(QStringLiteral("ostravel self-check failed: no product version reachable from this run"));
        return 1;
    }
    out(QStringLiteral("ostravel self-check ok (Qt ") + QString::fromLatin1(qVersion()) + QStringLiteral(", version ")
        + *version + QLatin1Char(')'));
    return 0;
}

int main(int& argc, char** argv, const StartupHooks& hooks)
{
    const Console out = hooks.out ? hooks.out : standard_output();
    if (asks_for_self_check(argc, argv))
        return self_check(out);

    // Qt needs this object before any widget or pixmap, and being declared first it is destroyed
    // after the window below.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(APPLICATION_NAME));
    QApplication::setOrganizationName(QString::fromUtf8(ORGANISATION_NAME));
    QApplication::setWindowIcon(appicon::icon());
    theme::apply(QString::fromUtf8(START_THEME));

    const std::shared_ptr<SessionLog> session = SessionLog::open_default(SessionLog::default_folder());
    // A record that failed to open is still an object that takes calls, so nothing below has to
    // test for it.
    if (session->error())
        out(QStringLiteral("Session log unavailable (") + *session->error() + QStringLiteral(") — running without one"));
    else
        out(QStringLiteral("Session log: ") + session->path());

    const std::optional<QString> version = product::product_version();
    session->event(QStringLiteral("session started, ") + QString::fromUtf8(product::APP_SHORT_NAME) + QLatin1Char(' ')
                   + (version && !version->isEmpty() ? *version : QStringLiteral("unknown version")));
    capture_library_logging(session);

    const auto supervisor = std::make_shared<Supervisor>(supervision_hooks(session));

    window::MainWindowOptions options;
    options.supervisor = supervisor;
    options.log = [session](const QString& line) { session->event(line); };
    options.session = session;
    options.settings = std::make_shared<window::PersistedSettings>();
    if (hooks.window_options)
        hooks.window_options(options);
    window::MainWindow main_window(std::move(options));
    main_window.show();
    if (hooks.shown)
        hooks.shown(main_window);

    int code = 0;
    // The exception travels on unchanged, but only after the workers and the record have had the
    // same shut-down as in a normal run.
    try {
        code = QApplication::exec();
    } catch (...) {
        shut_down(*supervisor, *session);
        throw;
    }
    shut_down(*supervisor, *session);
    return code;
}

}  // namespace ostravel::app
