#pragma once
// The registry of the per-board operation runners, keyed by board key. The main window owns
// one and steps it on every tick and stepper pass; the board controller reaches each board's
// runner through it. On every redraw the window carries between it and the status pollers:
//   to the pollers:   paused_keys (busy or awaiting a restart) and rereads
//   from the pollers: learn_instances (the instance each poller follows) and
//                     retire_intended_names (boards whose broadcast name was read back)
// It adds no policy of its own and raises nothing.

#include "ostravel/control/runner.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace ostravel {

using RunnerPtr = std::shared_ptr<OperationRunner>;
// Board key -> runner, in the order of the board records.
using RunnerList = std::vector<std::pair<QString, RunnerPtr>>;

class OperationRunners {
public:
    explicit OperationRunners(OperationRunner::LogFn log = {}, OperationRunner::ClockFn clock = {});

    // The key's runner, made (with this registry's log and clock) when the key has none yet.
    RunnerPtr runner(const QString& key);
    // Drops the runners of boards not among `boards`, makes the missing ones and steps each
    // board's runner once, in board order. Returns each board's runner in that order.
    RunnerList update(const std::vector<BoardLink>& boards);

    void learn_instances(const std::map<QString, int>& instances);
    void retire_intended_names(const std::set<QString>& read_back);

    std::set<QString> busy_keys() const;
    // Busy or awaiting a restart now, or so when the last update began: an operation that
    // ends within one update still pauses its board's poller for that pass, so the poller
    // sees the pause end and reads back what the operation changed.
    std::set<QString> paused_keys() const;
    // Every runner that has ended an operation, with the words it left; nothing is cleared.
    std::map<QString, Rereads> rereads() const;

private:
    RunnerPtr find(const QString& key) const;

    RunnerList _runners;  // in the order the runners were made
    std::set<QString> _paused_when_stepped;  // paused as the last update began
    OperationRunner::LogFn _log;
    OperationRunner::ClockFn _clock;
};

}  // namespace ostravel
