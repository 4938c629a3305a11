#pragma once
// A shown main window over one board that restarts on AT+REBOOT and AT+CONFDEF (a
// RestartingBoard), through the real supervisor, worker, runner and window; the port listing
// follows the board to its new port on every tick.

#include "window_rig.h"

#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/window/status_bar.h"
#include "support/restarting_board.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace ostravel::test {

struct BoardWindow
{
    static constexpr int WAIT_MS = 60000;

    RestartingBoard board;
    WindowRig<> rig;
    QString key;

    BoardWindow(FakeBoardState initial, FakeSourceOptions options) : board(std::move(initial), std::move(options))
    {
        key = board.board().port_info().serial.value_or(QString());
        rig.list.list({&board.board()});
        rig.window->resize(1200, 800);
        rig.window->show();
    }

    template <class Condition>
    bool until(Condition condition, int timeout_ms = WAIT_MS)
    {
        return rig.tick_until(
            [&] {
                rig.list.list({&board.board()});
                return condition();
            },
            timeout_ms);
    }

    bool read() const
    {
        const auto row = rig.window->devices().get(key);
        return row && row->connected() && row->status && !row->status->refreshing;
    }
    bool failed() const
    {
        const auto row = rig.window->devices().get(key);
        return row && row->runner->outcome() && !row->runner->outcome()->ok;
    }
    // Nothing runs, and the last operation has ended.
    bool idle() const
    {
        const auto row = rig.window->devices().get(key);
        return row && !row->runner->busy() && row->runner->outcome();
    }
    BoardPanel* panel() const { return rig.window->panel(key); }
    // The board, read and selected, with its controls unlocked; none when it does not get there.
    BoardPanel* selected()
    {
        if (!until([&] { return read(); }))
            return nullptr;
        rig.window->_select_board(key);
        if (!until([&] { return read() && panel() && panel()->factory_reset_button()->isEnabled(); }))
            return nullptr;
        return panel();
    }
    window::StatusBar* bar() const { return rig.window->status_bar(); }
    // Every line the bar keeps: History, then the line shown.
    QStringList said() const { return bar()->history() << bar()->message_text(); }
    QString name_shown() const { return panel() ? panel()->board_name_field()->text() : QString(); }

    void shoot(const QString& file)
    {
        QCoreApplication::processEvents();
        rig.window->grab().save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath())).filePath(file));
    }
};

}  // namespace ostravel::test
