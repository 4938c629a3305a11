/*
 * Keeps a poller per board key and hands each one its share of a pass. An update drops the pollers
 * whose key is gone, makes the missing ones, then steps each board with facts looked up by its
 * key. The queries below report on the pollers as the last step left them, while the user's
 * re-read acts on a single one.
 */
#include "ostravel/status/pollers.h"

namespace ostravel {

StatusPollers::StatusPollers(double timeout) : _timeout(timeout) {}

BoardStatuses StatusPollers::update(const std::vector<PolledBoard>& boards, const PollPass& pass)
{
    std::set<QString> present;
    for (const PolledBoard& board : boards)
        present.insert(board.link.key);
    // A board that left is forgotten with whatever it had in flight.
    _pollers.retain([&](const QString& key, const auto&) { return present.count(key) > 0; });

    BoardStatuses statuses;
    for (const PolledBoard& board : boards) {
        const QString& key = board.link.key;
        if (!_pollers.contains(key))
            _pollers.set(key, std::make_unique<StatusPoller>(_timeout));
        StatusPoller& poller = **_pollers.find(key);
        PollFacts facts;
        facts.paused = pass.paused.count(key) > 0;
        facts.listener = pass.listeners.count(key) > 0;
        // With no selection every board counts as selected; with one, the others get false and
        // their cycles start on every CARD_STATE_INTERVAL-th idle tick.
        facts.selected = !pass.selected || *pass.selected == key;
        // A key without an entry leaves the words unset, which a poller ending its pause takes as
        // a full configuration re-read; an empty list would renew the state readings only.
        if (pass.rereads) {
            const auto words = pass.rereads->find(key);
            if (words != pass.rereads->end())
                facts.rereads = words->second;
        }
        facts.tick = pass.tick;
        poller.step(board, facts);
        // Read after the step, which may have replaced the record.
        statuses.set(key, poller.status());
    }
    return statuses;
}

std::set<QString> StatusPollers::refreshing_keys() const
{
    std::set<QString> keys;
    for (const auto& [key, poller] : _pollers) {
        // A paused or disconnected poller can still have `refreshing` set while its step returns
        // early, so both are ruled out.
        if (poller->status()->refreshing && poller->connected() && !poller->paused())
            keys.insert(key);
    }
    return keys;
}

void StatusPollers::refresh(const QString& key, const PolledBoard* board)
{
    std::unique_ptr<StatusPoller>* poller = _pollers.find(key);
    if (!poller)
        return;
    // Must come first: the re-read does nothing unless `connected` is true, and this brings that
    // flag up to date.
    if (board)
        (*poller)->recheck_connection(*board);
    (*poller)->refresh();
}

std::map<QString, int> StatusPollers::instances() const
{
    std::map<QString, int> instances;
    for (const auto& [key, poller] : _pollers)
        instances.emplace(key, poller->instance());
    return instances;
}

std::set<QString> StatusPollers::names_read() const
{
    std::set<QString> keys;
    for (const auto& [key, poller] : _pollers) {
        if (poller->broadcast_name_read())
            keys.insert(key);
    }
    return keys;
}

const StatusPoller* StatusPollers::poller(const QString& key) const
{
    const std::unique_ptr<StatusPoller>* found = _pollers.find(key);
    return found ? found->get() : nullptr;
}

}  // namespace ostravel
