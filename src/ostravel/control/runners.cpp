/*
 * Keeps one shared runner per board key, in a plain list searched from the front. A pass of update
 * drops the runners of absent boards, records which of the rest are paused, then steps a runner
 * for each board given, making it if needed. paused_keys later joins that record to the runners'
 * present state, so its answer depends on when update last ran. The other calls only look up or
 * walk the list and make no runners.
 */
#include "ostravel/control/runners.h"

#include <algorithm>

namespace ostravel {

OperationRunners::OperationRunners(OperationRunner::LogFn log, OperationRunner::ClockFn clock)
    : _log(std::move(log)), _clock(std::move(clock))
{
}

RunnerPtr OperationRunners::find(const QString& key) const
{
    const auto at = std::find_if(_runners.begin(), _runners.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    return at == _runners.end() ? nullptr : at->second;
}

RunnerPtr OperationRunners::runner(const QString& key)
{
    // The lookup comes first so that a key never gets a second entry; its operation and state stay
    // with the runner already made.
    if (RunnerPtr known = find(key))
        return known;
    auto made = std::make_shared<OperationRunner>(_log, _clock);
    _runners.emplace_back(key, made);
    return made;
}

RunnerList OperationRunners::update(const std::vector<BoardLink>& boards)
{
    std::set<QString> present;
    for (const BoardLink& board : boards)
        present.insert(board.key);
    // Every removal comes before any step, so no runner about to go is stepped.
    _runners.erase(std::remove_if(_runners.begin(), _runners.end(),
                                  [&](const auto& entry) { return present.count(entry.first) == 0; }),
                   _runners.end());
    // Taken after the removals, so a dropped board's key goes too, and before the steps, which may
    // end an operation and so hide that its board was paused.
    _paused_when_stepped.clear();
    for (const auto& [key, each] : _runners) {
        if (each->busy() || each->awaiting_restart())
            _paused_when_stepped.insert(key);
    }
    RunnerList stepped;
    for (const BoardLink& board : boards) {
        // runner may append to _runners, so this loop walks the boards and holds its own pointer,
        // not a reference into the list.
        RunnerPtr each = runner(board.key);
        each->step(board);
        // A key that occurs twice among the boards keeps a single entry, at its first place.
        const auto listed = std::find_if(stepped.begin(), stepped.end(),
                                         [&](const auto& entry) { return entry.first == board.key; });
        if (listed == stepped.end())
            stepped.emplace_back(board.key, each);
    }
    return stepped;
}

void OperationRunners::learn_instances(const std::map<QString, int>& instances)
{
    for (const auto& [key, instance] : instances) {
        // Uses find, not runner: an instance reported for a key without a runner is passed over
        // and makes none.
        if (RunnerPtr known = find(key))
            known->set_firmware_instance(instance);
    }
}

void OperationRunners::retire_intended_names(const std::set<QString>& read_back)
{
    for (const QString& key : read_back) {
        RunnerPtr known = find(key);
        // A busy runner keeps its intended name; a later call that lists the key once the runner
        // is idle drops it.
        if (known && !known->busy())
            known->forget_intended_name();
    }
}

std::set<QString> OperationRunners::busy_keys() const
{
    std::set<QString> keys;
    for (const auto& [key, each] : _runners) {
        if (each->busy())
            keys.insert(key);
    }
    return keys;
}

std::set<QString> OperationRunners::paused_keys() const
{
    // Starts from a copy, so asking leaves the record of the last update as it was.
    std::set<QString> keys = _paused_when_stepped;
    for (const auto& [key, each] : _runners) {
        if (each->busy() || each->awaiting_restart())
            keys.insert(key);
    }
    return keys;
}

std::map<QString, Rereads> OperationRunners::rereads() const
{
    std::map<QString, Rereads> words;
    for (const auto& [key, each] : _runners) {
        // A runner whose rereads are empty gets no entry, so a missing key means there is nothing
        // to report.
        if (each->rereads())
            words.emplace(key, *each->rereads());
    }
    return words;
}

}  // namespace ostravel
