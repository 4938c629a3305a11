// Following the broadcast source instance: the poller moves to the lowest instance the board
// lists, notices when the polled instance does not exist (error 22 to its state query), drops the
// queries that can only fail while it is absent, and spaces out the state reads of such an empty
// instance with a back-off of 1, 2, 4 … up to 60 ticks.
#include "ostravel/at/protocol.h"
#include "ostravel/status/intake.h"
#include "ostravel/status/parsers.h"
#include "ostravel/status/poller.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/supervision/records.h"

#include <algorithm>
#include <limits>
#include <map>

namespace ostravel {

namespace {

// The queries of an absent instance that can only be refused.
std::vector<QString> dependent_queries(qint64 instance)
{
    std::vector<QString> queries{broadcast_name(instance), subgroups_read(instance)};
    for (int subgroup = 0; subgroup < 2; ++subgroup) {
        queries.push_back(subgroup_lang(instance, subgroup));
        queries.push_back(subgroup_channel(instance, subgroup));
        queries.push_back(subgroup_name(instance, subgroup));
        queries.push_back(subgroup_streams(instance, subgroup));
        queries.push_back(stream_location(instance, subgroup, 0));
    }
    return queries;
}

// Every query that names a broadcast instance, built for `instance`.
std::vector<QString> instance_queries(qint64 instance)
{
    std::vector<QString> queries = dependent_queries(instance);
    queries.push_back(broadcast_state(instance));
    queries.push_back(preset_read(instance));
    queries.push_back(code_read(instance));
    queries.push_back(identifier_read(instance));
    return queries;
}

void rewrite(std::vector<QString>& queries, const std::map<QString, QString>& renamed)
{
    for (QString& query : queries) {
        const auto found = renamed.find(query);
        if (found != renamed.end())
            query = found->second;
    }
}

bool holds_placeholder(const Reading& reading, const QString& text)
{
    return reading.placeholder && reading.text == text;
}

}  // namespace

void StatusPoller::apply_instance_range(const at::Response& response)
{
    if (!response.ok())
        return;
    const std::optional<qint64> lowest = parse_instance_range(response.lines);
    // An instance beyond what a command can name is no instance to follow.
    if (!lowest || *lowest == _instance || *lowest > std::numeric_limits<int>::max())
        return;
    const std::vector<QString> stale = instance_queries(_instance);
    const std::vector<QString> fresh = instance_queries(*lowest);
    std::map<QString, QString> renamed;
    for (size_t i = 0; i < stale.size(); ++i)
        renamed.emplace(stale[i], fresh[i]);
    _instance = static_cast<int>(*lowest);
    rewrite(_queue, renamed);
    rewrite(_connect_due, renamed);

    BoardStatus& status = *_status;
    status.broadcast = Reading();
    status.broadcast_number.reset();
    status.instance_missing = false;
    status.empty_wait = 0;
    status.empty_waited = 0;
    status.name = Reading();
    status.subgroups = Reading();
    status.subgroup_count.reset();
    status.streams.clear();
    status.preset = Reading();
    status.preset_value.reset();
    status.code = Reading();
    status.encrypted.reset();
    status.identifier = Reading();
    status.refreshing = true;
}

void StatusPoller::apply_broadcast(Reading& reading, const at::Response& response)
{
    BoardStatus& status = *_status;
    status.polled_instance = _instance;
    const bool was_missing = status.instance_missing;
    status.instance_missing = false;

    if (at::error_code(response.final) == NO_SUCH_INSTANCE) {
        reading.answered(QString(NOT_CONFIGURED), response.lines, AnswerFlag::Placeholder);
        status.broadcast_number.reset();
        status.instance_missing = true;
        entail_not_configured();
        const bool settings_shown = status.preset.text || status.code.text || status.identifier.text;
        if (!was_missing && settings_shown) {
            // The settings belonged to a broadcast that is gone.
            status.preset = Reading();
            status.preset_value.reset();
            status.code = Reading();
            status.encrypted.reset();
            status.identifier = Reading();
            status.refreshing = true;
        }
        return;
    }

    if (was_missing) {
        const QString absent(NOT_CONFIGURED);
        if (holds_placeholder(status.name, absent))
            status.name = Reading();
        if (holds_placeholder(status.subgroups, absent))
            status.subgroups = Reading();
        status.instance_owed = true;
    }
    if (!response.ok())
        return file_refusal(reading, response);
    if (status.instance_owed) {
        // The settings refused while the instance was away are asked again.
        for (Reading* setting : {&status.preset, &status.code, &status.identifier}) {
            if (!setting->text)
                *setting = Reading();
        }
        status.instance_owed = false;
        status.refreshing = true;
    }

    const std::optional<BroadcastState> state = parse_broadcast_state(response.lines);
    if (!state) {
        file_unrecognised(reading, response.lines);
        status.broadcast_number.reset();
        return;
    }
    reading.answered(state->word, response.lines);
    status.broadcast_number = state->number;
}

void StatusPoller::entail_not_configured()
{
    BoardStatus& status = *_status;
    const QString absent(NOT_CONFIGURED);
    status.name.answered(absent, {}, AnswerFlag::Placeholder);
    status.name_last_read.reset();
    status.subgroups.answered(absent, {}, AnswerFlag::Placeholder);
    status.subgroup_count.reset();
    status.streams.clear();
    const std::vector<QString> dependent = dependent_queries(_instance);
    _queue.erase(std::remove_if(_queue.begin(), _queue.end(),
                                [&](const QString& query) {
                                    return std::find(dependent.begin(), dependent.end(), query)
                                           != dependent.end();
                                }),
                 _queue.end());
}

bool StatusPoller::waiting_out_an_empty_instance()
{
    BoardStatus& status = *_status;
    const auto let_through = [&status] {
        status.empty_wait = 0;
        status.empty_waited = 0;
        return false;
    };
    if (!status.not_configured() || _listener)
        return let_through();
    if (!_connect_due.empty() && _connect_held < CONNECT_READ_HOLD) {
        ++_connect_held;
        return let_through();
    }
    // A silent channel is left to the supervisor's judgement, which needs queries to judge by.
    const std::optional<at::Silence> silence = _channel ? _channel->silence() : std::nullopt;
    if (silence && silence->unanswered >= SILENCE_RETIRE_MIN_UNANSWERED)
        return let_through();
    if (status.empty_waited < status.empty_wait) {
        ++status.empty_waited;
        return true;
    }
    status.empty_waited = 0;
    status.empty_wait = std::min(std::max(1, 2 * status.empty_wait), EMPTY_INSTANCE_MAX_WAIT);
    return false;
}

}  // namespace ostravel
