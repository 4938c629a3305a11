// Answers about the board itself: its audio inputs and the one it uses, its USB identifiers,
// its Bluetooth device name, and, in the listener role, its reception state, side and language.
#include "ostravel/status/intake.h"
#include "ostravel/status/parsers.h"
#include "ostravel/status/poller.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/status/vocabulary.h"

namespace ostravel {

namespace {

// The name of input `index`, or the index in decimal for an input the list does not name.
QString input_text(const std::map<qint64, QString>& devices, qint64 index)
{
    // The list may be empty or older than the index, so a number without a name is an ordinary
    // case, not an error.
    const auto named = devices.find(index);
    return named != devices.end() ? named->second : QString::number(index);
}

}  // namespace

// Like the other handlers here, sorts the answer three ways: refused by the board, answered but
// not understood, or understood and shown. This one also refreshes the selected input, whose text
// depends on the list.
void StatusPoller::apply_inputs(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    std::map<qint64, QString> devices = parse_input_devices(response.lines);
    // Returns before the status is touched, so a list that cannot be read leaves the previous
    // names in place for apply_source.
    if (devices.empty())
        return file_unrecognised(reading, response.lines);
    BoardStatus& status = *_status;
    status.devices = std::move(devices);
    QStringList names;
    // The map is ordered by index, so the names are shown in index order, whatever order the board
    // listed them in.
    for (const auto& entry : status.devices)
        names << entry.second;
    reading.answered(names.join(QStringLiteral(", ")), response.lines);
    // The selected input was shown by index or by an older name: show it by the new list.
    Reading& source = status.source;
    // Only a selection that was understood is rewritten, and it goes back with its own raw lines,
    // not those of the list. If input 2 was shown as "2" because no list had come, it now gets its
    // name.
    if (status.source_index && source.text && !source.unrecognised)
        source.answered(input_text(status.devices, *status.source_index), source.raw);
}

void StatusPoller::apply_source(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    // Assigned before the test, so an answer that cannot be parsed also clears the old index, and
    // apply_inputs will not revive it. A refusal returns earlier and leaves the index as it was.
    status.source_index = parse_input_index(response.lines);
    if (!status.source_index)
        return file_unrecognised(reading, response.lines);
    reading.answered(input_text(status.devices, *status.source_index), response.lines);
}

void StatusPoller::apply_usb_id(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    // The parsed identifiers are kept beside the shown text; an unreadable answer clears them.
    status.usb_ids = parse_usb_id(response.lines);
    if (!status.usb_ids)
        return file_unrecognised(reading, response.lines);
    reading.answered(format_usb_id(*status.usb_ids), response.lines);
}

void StatusPoller::apply_device_name(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    const std::optional<QString> name = parse_device_name(response.lines);
    if (!name)
        return file_unrecognised(reading, response.lines);
    // The parser tells an empty name from a missing one. The flag makes the empty one count as the
    // board's answer.
    reading.answered(*name, response.lines, AnswerFlag::EmptyIsAValue);
}

void StatusPoller::apply_sink_state(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    const std::optional<SinkState> state = parse_sink_state(response.lines);
    if (!state) {
        file_unrecognised(reading, response.lines);
        // Both numbers come from one answer, so they are dropped together; otherwise an old state
        // would stand beside a reading marked as not understood.
        status.sink_state_number.reset();
        status.sink_source_id.reset();
        return;
    }
    status.sink_state_number = state->code;
    status.sink_source_id = state->source_id;
    reading.answered(state->word, response.lines);
}

void StatusPoller::apply_sink_location(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    const std::optional<QString> value = parse_sink_value(response.lines, QStringLiteral("LOC"));
    // Two failures end alike here: no LOC value in the answer, or one that is not an integer.
    status.sink_location_value = value ? read_integer(*value) : std::nullopt;
    if (!status.sink_location_value)
        return file_unrecognised(reading, response.lines);
    // A location without a word of its own is shown as the board wrote it. Reading the value is
    // valid here because the number was made from it.
    reading.answered(sink_location_word(*status.sink_location_value).value_or(*value), response.lines);
}

void StatusPoller::apply_sink_language(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    status.sink_language_value = parse_sink_value(response.lines, QStringLiteral("LANG"));
    if (!status.sink_language_value)
        return file_unrecognised(reading, response.lines);
    // An empty value is a real answer, unlike a missing one. It is shown by a description of ours,
    // hence the placeholder flag, while the status keeps the empty string.
    if (status.sink_language_value->isEmpty())
        reading.answered(QString(SINK_ANY_LANGUAGE), response.lines, AnswerFlag::Placeholder);
    else
        reading.answered(*status.sink_language_value, response.lines);
}

}  // namespace ostravel
