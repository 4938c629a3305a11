#pragma once
// The program's start-up and shut-down, which the entry point calls and tests call alike.
//
// With "--self-check" anywhere in the arguments, only the self-check runs: it checks the update
// client stack, the bundled typeface files and the product version, prints one line and answers
// 0 or 1, before any application object, record or window exists. Otherwise start-up brings the
// application up in a fixed order (the application object with its names, icon and theme; the
// session record; the capture of the update libraries' logging; the supervisor, whose callbacks
// tie the board workers and adopted boards to the record; the main window), runs the event loop,
// and then closes the supervisor, waits for its workers within one deadline, writes
// "session ended" and closes the record. A worker still running at the deadline is left to the
// process exit: its traffic callback holds the record, so the record outlives it.
//
// Standard output carries one line per run: the self-check's, or where the record went.

#include "ostravel/product.h"

#include <QString>

#include <functional>

namespace ostravel::window {
class MainWindow;
struct MainWindowOptions;
}

namespace ostravel::app {

inline constexpr char SELF_CHECK_SWITCH[] = "--self-check";
inline constexpr char APPLICATION_NAME[] = "Ostravel";
inline constexpr char ORGANISATION_NAME[] = "MQT";
inline constexpr char START_THEME[] = "mqt";

// One line of standard output.
using Console = std::function<void(const QString& line)>;
// Writes the line and a line feed to standard output at once.
Console standard_output();

struct StartupHooks {
    // Where the run's one line goes; standard output when empty.
    Console out;
    // Called with the window once it is shown, before the event loop runs (tests drive and
    // close the window from here).
    std::function<void(window::MainWindow& window)> shown;
    // Called with the window's options just before the window is made, once start-up has set
    // its own (tests put in their pickers and the update flows' clock).
    std::function<void(window::MainWindowOptions& options)> window_options;
};

// The process's start-up: the self-check when the switch is among `argv`, else the whole run.
// Returns the self-check's result or the event loop's exit code. `argc` and `argv` must outlive
// the call (the application object keeps them).
int main(int& argc, char** argv, const StartupHooks& hooks = {});

// 0 when the update client stack works, the fonts are found and a version is reachable; else 1
// after one line that says which check failed (the fonts are checked before the version).
int self_check(const Console& out = standard_output(),
               const product::Environment& env = product::running_environment());

// The shut-down deadline for every board worker together, in seconds.
double shutdown_deadline();

}  // namespace ostravel::app
