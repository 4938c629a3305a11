#pragma once
// The board list: one Device row per board, folded on every redraw from the supervisor's board
// records, the operation runners and the polled statuses, and kept in step with the role memory.
//
//   Device    the row of one board: shared pointers to the record, runner, status and worker it
//             folds (never raw pointers, so a dismissed board cannot leave a row dangling), the
//             listener line and join fields from the role memory, the created broadcast instance
//             the poller has not seen yet, and whether it is the selected row
//   Devices   the rows in the order they were made (a board that leaves the records and comes
//             back gets a new row, last), the selected key, and the role memory (`roles`)
//
// Devices::update, once per redraw, in this order: drops the rows of vanished boards; merges each
// record (a new command channel on a row seen before is a reconnection for the role memory);
// sets a remembered listener role back to Source on firmware older than the listener floor, with
// a refusal shown on the board's runner; feeds the role memory what connected, unpaused boards
// report of their sink and source states (two kinds of line go to the log callback); fills the
// rows' shown fields; repairs the selection. It sends nothing to any board.
//
// The worker type is a parameter so that tests can fold records of stand-in workers; the program
// uses Devices over BoardWorker records. GUI thread only; nothing here takes a lock.

#include "ostravel/control/runners.h"
#include "ostravel/control/worker_channel.h"
#include "ostravel/ordered_map.h"
#include "ostravel/controller/roles.h"
#include "ostravel/status/record.h"
#include "ostravel/supervision/records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ostravel {

using StatusPtr = std::shared_ptr<const BoardStatus>;
// Board key -> the board's polled status, as the status pollers give them; a board without one
// is left out.
using Statuses = OrderedMap<QString, StatusPtr>;

// The runner's view of a board record.
template <class Record>
BoardLink record_link(const Record& record)
{
    return board_link(record.key, to_text(record.state), record.worker);
}

// The instance the runner created that the status has not polled yet; absent for a listener row
// (`listening` present) and without a status or runner.
std::optional<qint64> unseen_created(const BoardStatus* status, const OperationRunner* runner,
                                     const std::optional<QString>& listening);

// Whether the board's role is running, from the row's fields; absent when it cannot be told.
std::optional<bool> role_started(const BoardStatus* status, bool listener, bool joined,
                                 const std::optional<QString>& listening, const std::optional<qint64>& unseen);

template <class Worker>
struct BasicDevice {
    using Record = BasicBoardRecord<Worker>;

    BasicDevice(QString key, std::shared_ptr<const Record> record, RunnerPtr runner)
        : key(std::move(key)), record(std::move(record)), runner(std::move(runner))
    {
    }

    QString key;
    std::shared_ptr<const Record> record;
    RunnerPtr runner;
    StatusPtr status;                         // none until the poller has one for the key
    std::shared_ptr<Worker> worker;           // the channel last seen; compared by identity only
    bool seen = false;                        // included in an update before
    std::optional<QString> listening;         // the listener line while the role is listener
    bool listening_carried = false;           // the join shown is carried over a reconnection
    bool joined = false;
    std::optional<QString> joined_source_id;
    bool joined_with_code = false;            // the join's passphrase is not empty
    std::optional<std::pair<QString, bool>> joined_target;  // a join on a typed name: name, exact
    std::optional<qint64> unseen;             // a created instance the poll has not seen yet
    QStringList own_encrypted;                // this application's encrypted broadcasts, every row alike
    bool selected = false;

    bool is_listener() const { return listening.has_value(); }
    bool connected() const { return record->state == BoardState::Connected; }
    std::optional<bool> started() const
    {
        return role_started(status.get(), is_listener(), joined, listening, unseen);
    }
    // Why the board's controls are locked now.
    std::optional<QString> refusal() const { return runner->refusal(record_link(*record)); }
    // The broadcast name the board was read to hold, unless unread or not understood.
    std::optional<QString> broadcast_name() const;
    std::optional<qint64> input_index() const
    {
        return status ? status->source_index : std::nullopt;
    }
    std::optional<bool> split() const { return status ? status->split() : std::nullopt; }
};

template <class Worker>
class BasicDevices {
public:
    using Device = BasicDevice<Worker>;
    using DevicePtr = std::shared_ptr<const Device>;
    using Record = BasicBoardRecord<Worker>;
    using RecordPtr = std::shared_ptr<const Record>;
    using Log = std::function<void(const QString& line)>;

    // Without a role memory the list makes an empty one; without a log the lines are dropped.
    explicit BasicDevices(std::shared_ptr<Roles> roles = nullptr, Log log = {});

    // Folds the records (in the supervisor's order), their runners (one for every record's key,
    // else std::out_of_range), the statuses and the paused keys into the rows; returns them.
    std::vector<DevicePtr> update(const std::vector<RecordPtr>& records, const RunnerList& runners,
                                  const Statuses& statuses, const std::set<QString>& paused = {});

    DevicePtr get(const QString& key) const;  // none without a row
    bool contains(const QString& key) const { return _devices.contains(key); }
    std::vector<DevicePtr> rows() const;
    QStringList keys() const;
    // The statuses of the rows that have one, in row order.
    std::vector<std::pair<QString, StatusPtr>> statuses() const;
    // False, changing nothing, without a row for the key.
    bool select(const QString& key);
    const std::optional<QString>& selected() const { return _selected; }
    // Those of `keys` whose remembered role is listener, rows or not.
    std::set<QString> listener_keys(const QStringList& keys) const;

    Roles& roles() const { return *_roles; }
    const std::shared_ptr<Roles>& shared_roles() const { return _roles; }

private:
    using Row = std::shared_ptr<Device>;

    void merge(const RecordPtr& record, const RunnerList& runners, const Statuses& statuses);
    void revert_below_floor(Device& row);
    void observe(Device& row);
    void show(Device& row, const QStringList& own_encrypted);
    void mark_selection();

    std::shared_ptr<Roles> _roles;
    Log _log;
    OrderedMap<QString, Row> _devices;
    std::optional<QString> _selected;
};

using Device = BasicDevice<at::BoardWorker>;
using Devices = BasicDevices<at::BoardWorker>;

extern template struct BasicDevice<at::BoardWorker>;
extern template class BasicDevices<at::BoardWorker>;

}  // namespace ostravel
