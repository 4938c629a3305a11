// Answer intake: a finished future is taken without waiting, a channel failure is booked on the
// reading the query fills, and an answer is routed to the handler of its query. The result says
// whether the query is settled, which is what lets a connection read leave the reads still due.
#include "ostravel/status/intake.h"

#include "ostravel/at/protocol.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/poller.h"
#include "ostravel/strings.h"

#include <stdexcept>

namespace ostravel {

QString refusal_sentence(const QString& final)
{
    if (std::optional<QString> described = at::describe_error(final))
        return *described;
    // A final line the table cannot word still has to settle the reading: otherwise the read is
    // neither answered nor failed, and it would be asked again on every step.
    return strings::fill(strings::BOARD_ANSWERED, {{"answer", shown_text(final)}});
}

void file_refusal(Reading& reading, const at::Response& response)
{
    reading.error = refusal_sentence(response.final);
}

void file_unrecognised(Reading& reading, const Lines& lines)
{
    reading.answered(lines.join(QStringLiteral("; ")), lines, AnswerFlag::Unrecognised);
}

StreamStatus& StatusPoller::stream(int subgroup)
{
    return _status->streams[subgroup];
}

Reading& StatusPoller::reading(const QueryMatch& match, Reading& scratch)
{
    BoardStatus& status = *_status;
    switch (match.query) {
    case Query::InstanceRange:
        return scratch;  // the instance list is kept nowhere
    case Query::BroadcastState:
        return status.broadcast;
    case Query::BroadcastName:
        return status.name;
    case Query::Subgroups:
        return status.subgroups;
    case Query::Preset:
        return status.preset;
    case Query::Code:
        return status.code;
    case Query::Identifier:
        return status.identifier;
    case Query::InputSource:
        return status.source;
    case Query::DeviceName:
        return status.device_name;
    case Query::UsbId:
        return status.usb_id;
    case Query::InputList:
        return status.inputs;
    case Query::SinkState:
        return status.sink_state;
    case Query::SinkLocation:
        return status.sink_location;
    case Query::SinkLanguage:
        return status.sink_language;
    case Query::SubgroupLang:
        return stream(*match.subgroup).lang;
    case Query::SubgroupChannel:
        return stream(*match.subgroup).channel;
    case Query::SubgroupName:
        return stream(*match.subgroup).name;
    case Query::SubgroupStreams:
        return stream(*match.subgroup).stream_count;
    case Query::StreamLocation:
        return stream(*match.subgroup).location;
    }
    throw std::out_of_range("no status reading for this query");
}

QueryMatch StatusPoller::identify(const QString& command)
{
    if (_identified_instance != _instance) {
        _identified.clear();
        _identified_instance = _instance;
    }
    auto known = _identified.constFind(command);
    if (known == _identified.constEnd())
        known = _identified.insert(command, identify_query(command, _instance));
    if (!*known)
        throw std::out_of_range("no status reading for " + command.toStdString());
    return **known;
}

bool StatusPoller::apply(const QString& command, const at::CommandFuture& future)
{
    const QueryMatch match = identify(command);
    // Looked up before the outcome, so a subgroup's readings exist even after a failure.
    Reading scratch;
    Reading& target = reading(match, scratch);

    if (const std::optional<at::CommandError> error = future.error()) {
        using Kind = at::CommandError::Kind;
        if (error->is(Kind::BoardDisconnected) || error->is(Kind::CommandCancelled))
            return true;  // the connection is going; its successor plans every read again
        if (error->is(Kind::CommandTimeout)) {
            target.error = QString(strings::NO_ANSWER);
            ++target.unanswered;
            return false;
        }
        target.error = error->message.isEmpty() ? at::to_text(error->kind) : error->message;
        target.responded = true;
        return false;
    }
    const std::optional<at::Response> response = future.value();
    if (!response)
        throw std::logic_error("a status query finished without a response");

    target.responded = true;
    dispatch(match, target, *response);
    switch (match.query) {
    case Query::UsbId:
    case Query::SinkState:
    case Query::InstanceRange:
        return true;
    case Query::BroadcastState:
        return _listener || !target.error.has_value();
    default:
        return !target.error.has_value();
    }
}

void StatusPoller::dispatch(const QueryMatch& match, Reading& reading, const at::Response& response)
{
    switch (match.query) {
    case Query::InstanceRange:
        return apply_instance_range(response);
    case Query::BroadcastState:
        return apply_broadcast(reading, response);
    case Query::BroadcastName:
        return apply_name(reading, response);
    case Query::Subgroups:
        return apply_subgroups(reading, response);
    case Query::Preset:
        return apply_preset(reading, response);
    case Query::Code:
        return apply_code(reading, response);
    case Query::Identifier:
        return apply_identifier(reading, response);
    case Query::InputSource:
        return apply_source(reading, response);
    case Query::DeviceName:
        return apply_device_name(reading, response);
    case Query::UsbId:
        return apply_usb_id(reading, response);
    case Query::InputList:
        return apply_inputs(reading, response);
    case Query::SinkState:
        return apply_sink_state(reading, response);
    case Query::SinkLocation:
        return apply_sink_location(reading, response);
    case Query::SinkLanguage:
        return apply_sink_language(reading, response);
    case Query::SubgroupLang:
    case Query::SubgroupChannel:
    case Query::SubgroupName:
    case Query::SubgroupStreams:
    case Query::StreamLocation:
        return apply_stream(match, reading, response);
    }
}

}  // namespace ostravel
