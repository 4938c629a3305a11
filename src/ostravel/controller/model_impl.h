/*
 * Folds the supervisor's board records into the rows in passes whose order matters: merging tells
 * the role memory of new channels, the next passes correct that memory and feed it, and only then
 * are the shown fields worked out from it. The role memory is the state the passes share, so a
 * role changed early in an update already shows at its end. Callers get shared pointers to the
 * live rows, not copies, and later updates or selections change the same objects in place.
 */
#pragma once
// The board list's templates; included by model.cpp for the program's workers and by tests
// for their stand-ins.

#include "ostravel/controller/model.h"

#include "ostravel/control/scan.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"
#include "ostravel/text_literal.h"
#include "ostravel/versions.h"

#include <algorithm>
#include <stdexcept>

namespace ostravel {

template <class Worker>
std::optional<QString> BasicDevice<Worker>::broadcast_name() const
{
    // Without a reading, or with one that is a placeholder or was not recognised, there is no name
    // to give, so the raw text never passes for one.
    if (!status || status->name.unrecognised || status->name.placeholder)
        return std::nullopt;
    return status->name.text;
}

template <class Worker>
BasicDevices<Worker>::BasicDevices(std::shared_ptr<Roles> roles, Log log)
    : _roles(roles ? std::move(roles) : std::make_shared<Roles>()), _log(std::move(log))
{
    // Calling an empty std::function throws, and observe calls the log without a check, so a
    // missing one is replaced by a function that does nothing.
    if (!_log)
        _log = [](const QString&) {};
}

template <class Worker>
auto BasicDevices<Worker>::update(const std::vector<RecordPtr>& records, const RunnerList& runners,
                                  const Statuses& statuses, const std::set<QString>& paused)
    -> std::vector<DevicePtr>
{
    // A vanished board loses its row, and with it the channel and the seen mark, so its first
    // channel after coming back does not count as a reconnection. Its entries in the role memory
    // are not touched here.
    std::set<QString> present;
    for (const RecordPtr& record : records)
        present.insert(record->key);
    _devices.retain([&](const QString& key, const Row&) { return present.count(key) != 0; });

    // A record without a runner throws out of this loop, when vanished rows are already dropped
    // and the records before it are already merged.
    for (const RecordPtr& record : records)
        merge(record, runners, statuses);
    // This comes before the observations: the Source role it stores counts as chosen, so a
    // synchronised sink in the same update cannot make the board a listener again.
    for (const auto& [key, row] : _devices)
        revert_below_floor(*row);
    for (const auto& [key, row] : _devices) {
        if (row->connected() && row->status && paused.count(key) == 0)
            observe(*row);
    }

    // The list is gathered from all rows with a status, connected or not, before any row is shown,
    // because one board's encrypted broadcast matters to the rows of the others.
    std::vector<const BoardStatus*> read;
    for (const auto& [key, row] : _devices) {
        if (row->status)
            read.push_back(row->status.get());
    }
    const QStringList own_encrypted = own_encrypted_identifiers(read);
    for (const auto& [key, row] : _devices)
        show(*row, own_encrypted);

    // A selection whose row is gone moves to the first row. With rows A, B and C and B selected,
    // losing B selects A; losing all three leaves no selection.
    if (!_selected || !_devices.contains(*_selected))
        _selected = _devices.empty() ? std::nullopt : std::optional<QString>(_devices.begin()->first);
    mark_selection();
    return rows();
}

template <class Worker>
void BasicDevices<Worker>::merge(const RecordPtr& record, const RunnerList& runners, const Statuses& statuses)
{
    const QString& key = record->key;
    const auto runner = std::find_if(runners.begin(), runners.end(), [&](const auto& entry) { return entry.first == key; });
    if (runner == runners.end())
        throw std::out_of_range(("no operation runner for board " + key).toStdString());
    Row* held = _devices.find(key);
    if (!held) {
        _devices.set(key, std::make_shared<Device>(key, record, runner->second));
        held = _devices.find(key);
    }
    Device& row = **held;
    row.record = record;
    row.runner = runner->second;
    const StatusPtr* status = statuses.find(key);
    row.status = status ? *status : nullptr;
    // Workers are compared by address, and holding the old one in the row keeps its address from
    // being reused meanwhile. A row made with channel W1 reports nothing, and W1 again changes
    // nothing. If the record then has no worker the row drops W1, and a later W2 counts as a
    // reconnection through the seen mark. A row first merged without a channel is also seen, so
    // its first channel counts too.
    if (record->worker && record->worker != row.worker) {
        // The first channel a new row sees is no reconnection; every later change is.
        if (row.worker || row.seen)
            _roles->reconnected(key);
        row.worker = record->worker;
    } else if (!record->worker) {
        row.worker = nullptr;
    }
    // Set only after the channel test above, which needs to know whether this is the row's first
    // merge.
    row.seen = true;
}

template <class Worker>
void BasicDevices<Worker>::revert_below_floor(Device& row)
{
    // Once the role is set back this test fails, so the refusal is raised once and not on every
    // redraw.
    if (!_roles->is_listener(row.key) || !versions::predates(row.record->firmware, versions::LISTENER_FLOOR))
        return;
    _roles->set_role(row.key, SOURCE);
    const QString reason = strings::fill(QString::fromUtf8(strings::ROLE_REVERTED_BELOW_FLOOR),
                                         {{QStringLiteral("floor"), versions::sink_floor_clause(row.record->firmware)}});
    row.runner->refuse(QString::fromUtf8(strings::OP_KEEP_LISTENER_ROLE), reason);
}

template <class Worker>
void BasicDevices<Worker>::observe(Device& row)
{
    // The caller has checked that the row has a status; this method dereferences it freely.
    const BoardStatus& status = *row.status;
    if (!status.sink_state_floored) {
        if (status.sink_synced()) {
            const std::optional<QString> source = status.sink_found_source();
            // True comes back only for a board that had no role entry, so the line is logged once
            // and not on each poll. The word "unknown" goes to the log alone; the memory keeps the
            // source as reported, absent or empty.
            if (_roles->observe_sync(row.key, source)) {
                const QString shown = source && !source->isEmpty() ? *source : QStringLiteral("unknown");
                _log(row.key + QStringLiteral(" reports a listener sync to source ") + shown
                     + QStringLiteral(" — shown as a listener"));
            }
        } else if (status.sink_state_key() == IDLE_NUMBER) {
            _roles->observe_idle(row.key);
        }
    }
    const auto broadcast = status.broadcast_key();
    // A synchronised sink outweighs the board's own broadcast state, so a role given just above is
    // not taken away again in the same pass. The call forgets the role, which also keeps this line
    // from repeating.
    if (_roles->is_listener(row.key) && !status.sink_synced()
        && (broadcast == STARTING_NUMBER || broadcast == STREAMING_NUMBER)
        && _roles->observe_started_source(row.key)) {
        _log(row.key + QStringLiteral(" answers the source state ")
             + text_literal(status.broadcast.text.value_or(QString()))
             + QStringLiteral(" under a remembered listener role — shown as a source"));
    }
}

template <class Worker>
void BasicDevices<Worker>::show(Device& row, const QStringList& own_encrypted)
{
    const QString& key = row.key;
    // The role is asked first because describe ignores it and would give a Source the unjoined
    // text.
    row.listening = _roles->is_listener(key) ? std::optional<QString>(_roles->describe(key)) : std::nullopt;
    row.listening_carried = _roles->carried_over(key);
    const std::optional<Join> join = _roles->join_of(key);
    row.joined = join.has_value();
    row.joined_source_id = join ? join->source_id : std::nullopt;
    row.joined_with_code = join && join->code && !join->code->isEmpty();
    // This tests whether exact is present, not whether it is true: a typed start of a name has
    // exact false and still gives a target, while a join without exact gives none.
    row.joined_target = join && join->exact ? std::optional<std::pair<QString, bool>>({join->name, *join->exact})
                                            : std::nullopt;
    row.own_encrypted = own_encrypted;
    // The listener line must be set by now, since its presence tells unseen_created that the row
    // is a listener.
    const std::optional<qint64> created = unseen_created(row.status.get(), row.runner.get(), row.listening);
    // While connected the fresh answer counts, even when it is none. Suppose a Source row holds 2
    // and its board goes away with nothing newly created: 2 stays while the status shows a
    // placeholder, and is cleared once the status is missing or shows anything else.
    if (row.connected() || created)
        row.unseen = created;
    else if (row.is_listener() || !row.status || !row.status->broadcast.placeholder)
        row.unseen.reset();
    // Otherwise a board that is away keeps the instance it created while its reading shows
    // only a placeholder.
}

template <class Worker>
void BasicDevices<Worker>::mark_selection()
{
    // An absent selection equals no key, so every flag is then cleared.
    for (const auto& [key, row] : _devices)
        row->selected = _selected == key;
}

template <class Worker>
auto BasicDevices<Worker>::get(const QString& key) const -> DevicePtr
{
    const Row* row = _devices.find(key);
    return row ? *row : nullptr;
}

template <class Worker>
auto BasicDevices<Worker>::rows() const -> std::vector<DevicePtr>
{
    std::vector<DevicePtr> out;
    for (const auto& [key, row] : _devices)
        out.push_back(row);
    return out;
}

template <class Worker>
QStringList BasicDevices<Worker>::keys() const
{
    QStringList out;
    for (const auto& [key, row] : _devices)
        out << key;
    return out;
}

template <class Worker>
std::vector<std::pair<QString, StatusPtr>> BasicDevices<Worker>::statuses() const
{
    std::vector<std::pair<QString, StatusPtr>> out;
    for (const auto& [key, row] : _devices) {
        if (row->status)
            out.emplace_back(key, row->status);
    }
    return out;
}

template <class Worker>
bool BasicDevices<Worker>::select(const QString& key)
{
    if (!_devices.contains(key))
        return false;
    // The flags are set again at once, so the rows show the new selection without waiting for the
    // next update.
    _selected = key;
    mark_selection();
    return true;
}

template <class Worker>
std::set<QString> BasicDevices<Worker>::listener_keys(const QStringList& keys) const
{
    // The answer comes from the role memory alone, so a key without a row can be in it; repeated
    // keys collapse in the set.
    std::set<QString> out;
    for (const QString& key : keys) {
        if (_roles->is_listener(key))
            out.insert(key);
    }
    return out;
}

}  // namespace ostravel
