// What a poller reads, in which order, and when it plans its reads again.
//
// Three plans: the connection reads, due once per connection and sent again until each settles;
// the configuration reads, asked until each reading has an answer or has settled; the state
// reads, asked at every cycle. Firmware that predates a floor drops the reads it cannot answer
// and marks the status, so that nothing waits for them.
#include "ostravel/status/poller.h"

#include "ostravel/versions.h"

#include <algorithm>

namespace ostravel {

namespace {

bool contains(const std::vector<QString>& list, const QString& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// An absent list contains no word, so callers that treat "no list" specially must test for it
// themselves.
bool contains(const std::optional<RereadWords>& words, QLatin1StringView word)
{
    return words && std::find(words->begin(), words->end(), QString(word)) != words->end();
}

void append_once(std::vector<QString>& list, const QString& item)
{
    if (!contains(list, item))
        list.push_back(item);
}

}  // namespace

std::vector<QString> StatusPoller::state_reads() const
{
    if (!_listener)
        return {broadcast_state(_instance)};
    // Below the sink state floor a listener cycles on the input source instead, so its cycle is
    // not left empty.
    return {_status->sink_state_floored ? QString(INPUT_SOURCE) : QString(SINK_STATE)};
}

// The plan grows with the answers already filed, so it is worked out again at each refill. Until
// the subgroup count is known, no subgroup is asked about. A count of 3 without a split then adds
// language and name for subgroups 0 and 1, and the stream count of subgroup 0.
std::vector<QString> StatusPoller::config_reads()
{
    const BoardStatus& status = *_status;
    std::vector<QString> reads{QString(INPUT_SOURCE)};
    if (_listener) {
        if (!status.sink_config_floored) {
            reads.emplace_back(SINK_LOCATION);
            reads.emplace_back(SINK_LANGUAGE);
        }
        return reads;
    }
    if (!status.not_configured()) {
        reads.push_back(broadcast_name(_instance));
        reads.push_back(subgroups_read(_instance));
        if (status.subgroup_count) {
            const bool split = status.split().value_or(false);
            const qint64 count = std::min<qint64>(*status.subgroup_count, 2);
            for (qint64 subgroup = 0; subgroup < count; ++subgroup) {
                reads.push_back(subgroup_lang(_instance, subgroup));
                if (split)
                    reads.push_back(subgroup_channel(_instance, subgroup));
                if (!status.subgroup_name_floored)
                    reads.push_back(subgroup_name(_instance, subgroup));
            }
            if (!split) {
                reads.push_back(subgroup_streams(_instance, 0));
                const auto first = status.streams.find(0);
                // The location is asked only once the stream count has been read as exactly 1.
                if (first != status.streams.end() && first->second.stream_count_value == 1)
                    reads.push_back(stream_location(_instance, 0, 0));
            }
        }
    }
    reads.push_back(preset_read(_instance));
    reads.push_back(code_read(_instance));
    reads.push_back(identifier_read(_instance));
    return reads;
}

std::vector<QString> StatusPoller::connection_reads(const std::optional<QString>& firmware) const
{
    std::vector<QString> reads;
    for (QLatin1StringView query : CONNECT_READS) {
        if (query == USB_ID && versions::predates(firmware, versions::USBID_FLOOR))
            continue;
        if (query == SINK_STATE && versions::predates(firmware, versions::SINK_STATE_FLOOR))
            continue;
        reads.emplace_back(query);
    }
    // A listener's cycles leave out the broadcast state, so it is asked here with the connection
    // reads.
    if (_listener)
        reads.push_back(broadcast_state(_instance));
    return reads;
}

bool StatusPoller::pending(const QString& command)
{
    Reading scratch;
    return reading(identify(command), scratch).pending();
}

// Queues the connection reads first, then the state reads, then the configuration. It replaces the
// old queue, so everything still wanted has to come from these three plans.
void StatusPoller::refill_refresh()
{
    std::vector<QString> configuration;
    for (const QString& query : config_reads()) {
        if (pending(query))
            configuration.push_back(query);
    }
    // Only configuration readings keep this set; connection or state reads still waiting do not.
    _status->refreshing = !configuration.empty();

    // Connection reads stay at the head even once answered: only settling removes them.
    std::vector<QString> queue = _connect_due;
    std::vector<QString> wanted = state_reads();
    wanted.insert(wanted.end(), configuration.begin(), configuration.end());
    for (const QString& query : wanted) {
        // The plans can overlap: for a listener below the sink state floor, INPUT_SOURCE is both
        // the state read and a configuration read, and is queued once.
        if (!contains(queue, query) && pending(query))
            queue.push_back(query);
    }
    _queue = std::move(queue);
}

void StatusPoller::set_floors()
{
    _status->subgroup_name_floored = versions::predates(_firmware, versions::SUBGROUP_NAME_FLOOR);
    _status->sink_state_floored = versions::predates(_firmware, versions::SINK_STATE_FLOOR);
    _status->sink_config_floored = versions::predates(_firmware, versions::SINK_CONFIG_FLOOR);
}

void StatusPoller::read_everything_again(bool with_connection, const std::optional<QString>& firmware)
{
    // The record is replaced, not cleared, so whoever still holds the old one keeps its values.
    const std::shared_ptr<BoardStatus> old = _status;
    _status = std::make_shared<BoardStatus>();
    // Answers are collected through `_pending` alone, so a late one to an earlier query cannot
    // land in the new record.
    _pending.reset();
    if (with_connection) {
        // Set before connection_reads, which builds a listener's broadcast query from it.
        _instance = SOURCE_INSTANCE;
        _firmware = firmware;
        _connect_due = connection_reads(firmware);
        _status->usb_id_floored = versions::predates(firmware, versions::USBID_FLOOR);
    } else {
        // What the board said about itself stays on show while it is read again.
        _status->devices = old->devices;
        _status->inputs = old->inputs;
        _status->device_name = old->device_name;
        _status->name_last_read = old->name_last_read;
        // The reading copied above may already hold an answer, so a pending test would skip it;
        // the due list is queued without that test.
        append_once(_connect_due, QString(DEVICE_NAME));
        _status->usb_id = old->usb_id;
        _status->usb_ids = old->usb_ids;
        _status->usb_id_floored = old->usb_id_floored;
    }
    // Must precede the refill, because config_reads and state_reads choose their queries by these
    // flags.
    set_floors();
    _connect_held = 0;
    _idle_ticks = 0;
    refill_refresh();
}

void StatusPoller::refresh()
{
    if (!_connected || _paused || _status->refreshing)
        return;
    read_everything_again(false);
    if (!_status->usb_id_floored)
        append_once(_connect_due, QString(USB_ID));
    if (!_status->sink_state_floored)
        append_once(_connect_due, QString(SINK_STATE));
    if (_listener)
        append_once(_connect_due, broadcast_state(_instance));
    // The queue was already built inside read_everything_again, before these reads became due, so
    // it is built once more to include them.
    refill_refresh();
}

// Without words, or with the configuration or everything word, the record is replaced and read
// again. Other words keep the record and renew only the state readings and what they name.
void StatusPoller::resume(const std::optional<RereadWords>& rereads)
{
    if (!rereads || contains(rereads, REREAD_CONFIGURATION) || contains(rereads, REREAD_EVERYTHING)) {
        read_everything_again(false);
        // False when no list was left, so that case re-reads the configuration and device name
        // without adding these two reads.
        if (contains(rereads, REREAD_EVERYTHING)) {
            if (!_status->sink_state_floored && !contains(_connect_due, QString(SINK_STATE))) {
                _connect_due.emplace_back(SINK_STATE);
                refill_refresh();
            }
            if (!_status->usb_id_floored && !contains(_connect_due, QString(USB_ID))) {
                _connect_due.emplace_back(USB_ID);
                refill_refresh();
            }
        }
        return;
    }

    // A query sent before the pause may carry an answer from before the operation, so it is
    // dropped uncollected.
    _pending.reset();
    BoardStatus& status = *_status;
    // Blank readings count as pending, which is how the refill below comes to ask for the state
    // again.
    status.broadcast = Reading();
    status.broadcast_number.reset();
    status.sink_state = Reading();
    status.sink_state_number.reset();
    status.sink_source_id.reset();
    status.empty_wait = 0;
    status.empty_waited = 0;
    if (contains(rereads, REREAD_NAME))
        append_once(_connect_due, QString(DEVICE_NAME));
    if (contains(rereads, REREAD_INPUT)) {
        // Blanking the input source puts it back among the pending configuration reads, so
        // `refreshing` turns true until it is answered or settles.
        status.source = Reading();
        status.source_index.reset();
    }
    if (contains(rereads, REREAD_USB_ID) && !status.usb_id_floored)
        append_once(_connect_due, QString(USB_ID));
    _connect_held = 0;
    _idle_ticks = 0;
    refill_refresh();
}

}  // namespace ostravel
