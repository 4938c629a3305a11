#pragma once
// A main window over fake boards on pseudo-terminals, listed through the port-list file, with
// its event log and the supervisor's log collected and its tick timer stopped, so that a test
// ticks it by calling refresh(). The stepper stays a real 50 ms timer. The port listing can be
// made to fail, which fails the supervisor's tick and so the window's.

#include "ostravel/error.h"
#include "ostravel/gui/window/main_window.h"
#include "ostravel/supervision/discovery.h"
#include "support/fake_board.h"
#include "support/fake_board_model.h"
#include "support/port_list_file.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <stdexcept>
#include <vector>

namespace ostravel::test {

// How the port listing fails while a rig's `failure` is set.
enum class ListingFailure { None, Error, Runtime, Passphrase };

template <class Window = window::MainWindow>
class WindowRig
{
public:
    explicit WindowRig(int boards = 0, window::MainWindowOptions options = {})
    {
        for (int i = 0; i < boards; ++i) {
            this->boards.push_back(std::make_unique<FakeBoard>());
            models.push_back(std::make_unique<FakeBoardModel>());
            models.back()->attach(*this->boards.back());
        }
        list_all();
        Supervisor::Hooks hooks;
        hooks.list_ports = [this] { return listing(); };
        hooks.log = [this](const QString& line) { supervision << line; };
        supervisor = std::make_shared<Supervisor>(hooks);
        options.supervisor = supervisor;
        if (!options.log)
            options.log = [this](const QString& line) { events << line; };
        if (!options.confirm)
            options.confirm = [](const QString&) { return true; };
        window = std::make_unique<Window>(std::move(options));
        tick_timer = window->template findChild<QTimer*>(QString::fromUtf8(window::TICK_TIMER_NAME));
        stepper = window->template findChild<QTimer*>(QString::fromUtf8(window::STEPPER_NAME));
        tick_timer->stop();
    }

    ~WindowRig()
    {
        window.reset();
        supervisor->close();
        supervisor->wait_closed(2.0);
    }

    void list_all()
    {
        std::vector<const FakeBoard*> present;
        for (const auto& board : boards)
            present.push_back(board.get());
        list.list(present);
    }

    QString key(int index) const { return boards.at(index)->port_info().serial.value_or(QString()); }

    // Ticks, letting the event loop run between ticks, until `condition` holds.
    template <class Condition>
    bool tick_until(Condition condition, int timeout_ms = 15000)
    {
        const QDeadlineTimer deadline(timeout_ms);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            window->refresh();
            QTest::qWait(20);
        }
        return true;
    }

    bool connected(int index) const
    {
        const auto row = window->devices().get(key(index));
        return row && row->connected() && row->status && !row->status->refreshing;
    }

    bool all_connected() const
    {
        for (int i = 0; i < int(boards.size()); ++i) {
            if (!connected(i))
                return false;
        }
        return true;
    }

    std::vector<std::unique_ptr<FakeBoard>> boards;
    std::vector<std::unique_ptr<FakeBoardModel>> models;
    PortListFile list;
    QStringList events;
    QStringList supervision;
    ListingFailure failure = ListingFailure::None;
    int failures_raised = 0;
    std::shared_ptr<Supervisor> supervisor;
    std::unique_ptr<Window> window;
    QTimer* tick_timer = nullptr;
    QTimer* stepper = nullptr;

private:
    std::vector<PortDescription> listing()
    {
        switch (failure) {
        case ListingFailure::None:
            return list_ports();
        case ListingFailure::Error:
            ++failures_raised;
            OSTRAVEL_THROW(Error, QStringLiteral("the listing failed, time %1").arg(failures_raised));
        case ListingFailure::Runtime:
            ++failures_raised;
            throw std::runtime_error("the listing ran out");
        case ListingFailure::Passphrase:
            ++failures_raised;
            OSTRAVEL_THROW(Error, QStringLiteral("AT+PBSRCCONF=0,CODE,\"hunter22\" was refused"));
        }
        return {};
    }
};

}  // namespace ostravel::test
