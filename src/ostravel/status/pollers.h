#pragma once
// StatusPollers: one StatusPoller per board key, made when a key first appears among the
// supervisor's records and forgotten when it leaves them (a board that comes back under the same
// key starts from an empty status). The window owns one and, on the GUI thread:
//   update(boards, pass)  on every tick, and with `tick` false from its stepper while
//                         refreshing_keys() is not empty; gives every board's status in the
//                         records' order
//   instances()           the instance each poller follows, for the runners' learn_instances
//   names_read()          boards whose broadcast name was read back, for the runners'
//                         retire_intended_names
//   refreshing_keys()     boards still being read: keep the stepper going, show a reading note
//   refresh(key, board)   the user's re-read of one board (its refresh button, its selection)
// It has no thread, timer or lock, and catches nothing: a poller's programming error reaches the
// window's guarded tick.

#include "ostravel/ordered_map.h"
#include "ostravel/status/poller.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ostravel {

// What the window knows of all boards on one pass.
struct PollPass {
    std::set<QString> paused;     // the runners' paused_keys
    std::set<QString> listeners;  // boards polled as Sinks
    std::optional<QString> selected;  // none: every board counts as selected
    std::optional<std::map<QString, RereadWords>> rereads;  // the runners' rereads
    bool tick = true;
};

using BoardStatuses = OrderedMap<QString, std::shared_ptr<const BoardStatus>>;

class StatusPollers {
public:
    // `timeout` is given with every status query, in seconds.
    explicit StatusPollers(double timeout = POLL_TIMEOUT);

    BoardStatuses update(const std::vector<PolledBoard>& boards, const PollPass& pass = {});
    std::set<QString> refreshing_keys() const;
    // `board`, when given, is the board's current view: the poller re-reads only when it holds
    // that very channel and the board is connected.
    void refresh(const QString& key, const PolledBoard* board = nullptr);
    std::map<QString, int> instances() const;
    std::set<QString> names_read() const;

    // The poller of `key`, or null.
    const StatusPoller* poller(const QString& key) const;

private:
    double _timeout;
    OrderedMap<QString, std::unique_ptr<StatusPoller>> _pollers;  // in the order they were made
};

}  // namespace ostravel
