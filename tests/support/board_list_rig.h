#pragma once
// The board list and the board controller over stand-in workers, for driving them by hand: the
// test adds board records and statuses, runs update() as the window's redraw would, answers the
// commands the runners sent, and reads the log, the questions asked and the change count.
// Nothing runs in the background and the runners read a fake clock.

#include "ostravel/controller/controller_impl.h"
#include "support/fake_board_model.h"
#include "support/fake_worker.h"
#include "support/role_memory.h"
#include "support/supervisor_rig.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ostravel::test {

// A status that has read the listener's state `number` (with the source it names), or its own
// broadcast's state `number`, as the board words them.
inline void sink_state(BoardStatus& status, int number, const std::optional<QString>& source = std::nullopt)
{
    status.sink_state.answered(QString::fromLatin1(listener_word(number)), {QString::fromLatin1(listener_word(number))});
    status.sink_state_number = number;
    status.sink_source_id = source;
}
inline void broadcast_state(BoardStatus& status, int number)
{
    status.broadcast.answered(QString::fromLatin1(broadcast_word(number)), {QString::fromLatin1(broadcast_word(number))});
    status.broadcast_number = number;
}

using FakeDevice = BasicDevice<FakeWorker>;
using FakeDevices = BasicDevices<FakeWorker>;
using FakeController = BasicBoardController<FakeWorker>;

struct BoardListRig
{
    double now = 100.0;
    QStringList runner_lines;                                 // what the runners logged
    OperationRunners runners{[this](const QString& line) { runner_lines << line; }, [this] { return now; }};
    std::vector<std::shared_ptr<FakeRecord>> records;          // in supervisor order
    std::map<QString, std::shared_ptr<BoardStatus>> statuses;
    std::set<QString> paused;                                  // beside those the runners pause
    QStringList list_lines;                                    // what the board list logged
    FakeDevices devices{nullptr, [this](const QString& line) { list_lines << line; }};

    // The controller's side.
    SupervisorRig supervision;
    QStringList questions;                                     // every question asked, in order
    std::deque<bool> answers;                                  // the user's answers; yes when empty
    QStringList log;                                           // the controller's log lines
    int changes = 0;
    FakeController controller{devices, runners, supervision.supervisor, callbacks()};

    ControllerCallbacks callbacks()
    {
        ControllerCallbacks made;
        made.confirm = [this](const QString& question) {
            questions << question;
            if (answers.empty())
                return true;
            const bool yes = answers.front();
            answers.pop_front();
            return yes;
        };
        made.log = [this](const QString& line) { log << line; };
        made.changed = [this] { ++changes; };
        return made;
    }

    // A connected board with its own worker on /dev/tty<key>.
    std::shared_ptr<FakeRecord> add(const QString& key, const std::optional<QString>& firmware = QStringLiteral("1.3.0"))
    {
        auto record = std::make_shared<FakeRecord>();
        record->key = key;
        record->port = QStringLiteral("/dev/tty") + key;
        record->state = BoardState::Connected;
        record->serial = key;
        record->firmware = firmware;
        record->worker = std::make_shared<FakeWorker>(*record->port);
        record->worker->connect();
        records.push_back(record);
        return record;
    }
    std::shared_ptr<FakeRecord> record(const QString& key) const
    {
        for (const auto& each : records) {
            if (each->key == key)
                return each;
        }
        return nullptr;
    }
    void remove(const QString& key)
    {
        records.erase(std::remove_if(records.begin(), records.end(), [&](const auto& r) { return r->key == key; }),
                      records.end());
    }
    // The key's status, made empty on first use.
    BoardStatus& status(const QString& key)
    {
        auto& held = statuses[key];
        if (!held)
            held = std::make_shared<BoardStatus>();
        return *held;
    }
    RunnerPtr runner(const QString& key) { return runners.runner(key); }
    std::shared_ptr<FakeWorker> worker(const QString& key) const { return record(key)->worker; }

    // The window's redraw: the runners stepped for the records, then the rows folded.
    std::vector<FakeDevices::DevicePtr> update()
    {
        std::vector<BoardLink> links;
        std::vector<std::shared_ptr<const FakeRecord>> folded;
        for (const auto& each : records) {
            links.push_back(record_link(*each));
            folded.push_back(each);
        }
        const RunnerList stepped = runners.update(links);
        Statuses read;
        for (const auto& [key, status] : statuses)
            read.set(key, status);
        std::set<QString> pausing = runners.paused_keys();
        pausing.insert(paused.begin(), paused.end());
        return devices.update(folded, stepped, read, pausing);
    }
    FakeDevices::DevicePtr row(const QString& key) const { return devices.get(key); }

    // Every command the board's workers were sent, across reconnections of this record.
    QStringList sent(const QString& key) const
    {
        QStringList out;
        if (const auto each = record(key)) {
            if (each->worker) {
                for (const auto& [text, timeout] : each->worker->submitted)
                    out << text;
            }
        }
        return out;
    }
    // Answers the latest command of the board "OK" (with `lines`) and steps the runners, until the
    // runner is idle or `limit` answers have been given.
    void finish(const QString& key, const QStringList& lines = {}, int limit = 10)
    {
        for (int i = 0; i < limit && runner(key)->busy(); ++i) {
            worker(key)->answer(lines);
            update();
        }
    }
    QString memory(const QString& key) const { return memory_line(devices.roles(), key); }
    // Forgets the questions, log lines and changes so far.
    void quiet()
    {
        questions.clear();
        log.clear();
        changes = 0;
    }
    // Everything a request may have left behind, in one line.
    QString effects(const QString& key)
    {
        return "asked=" + QString::number(questions.size()) + " log=[" + log.join(" | ") + "] changes="
               + QString::number(changes) + " sent=[" + sent(key).join(" | ") + "] outcome=" + outcome(key)
               + " memory=" + memory(key);
    }
    // The display line of the board's last outcome, or "-" without one.
    QString outcome(const QString& key)
    {
        const auto& made = runner(key)->outcome();
        return made ? made->display() : QStringLiteral("-");
    }
};

}  // namespace ostravel::test
