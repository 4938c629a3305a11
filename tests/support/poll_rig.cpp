/*
 * Drives a StatusPoller by hand against a fake channel: a step hands the poller the board and the
 * facts, and an answer completes an open command with text worked out from a FakeBoardModel. The
 * longer runs alternate these two moves and report their own commands by noting how many had been
 * sent before they began. The lookup helpers turn the text names used by tests into the readings
 * and values of a BoardStatus.
 */
#include "support/poll_rig.h"

#include "ostravel/at/protocol.h"
#include "ostravel/status/usb_texts.h"
#include "support/status_fixtures.h"

#include <stdexcept>

namespace ostravel::test {

at::CommandFuture answered(const QString& final, const QStringList& lines)
{
    at::CommandFuture future;
    future.resolve(at::Response{lines, final});
    return future;
}

at::CommandFuture failed(const at::CommandError& error)
{
    at::CommandFuture future;
    future.fail(error);
    return future;
}

at::Response model_response(const FakeBoardModel& model, const QString& command)
{
    const std::optional<Reply> reply = model.answer(command.toUtf8());
    if (!reply)
        return {{}, QStringLiteral("ERROR")};
    // The written bytes are joined before they are split, so a line spread over several actions
    // still comes out whole; actions of other kinds add nothing.
    QByteArray written;
    for (const BoardAction& action : reply->actions) {
        if (action.kind == BoardAction::Kind::Write || action.kind == BoardAction::Kind::WriteAlone)
            written += action.bytes;
    }
    at::Response response;
    // Blank lines are dropped and reading stops at the first final line, so anything the model
    // writes after it is ignored. Without a final line, `final` keeps its default.
    for (const QByteArray& raw : written.split('\n')) {
        const QByteArray line = at::strip(raw);
        if (line.isEmpty())
            continue;
        if (at::is_final(line)) {
            response.final = at::display_text(line);
            break;
        }
        response.lines << at::display_text(line);
    }
    return response;
}

namespace {

// Splits "sg1.location" into {1, "location"}: the digit stands at index 2 and the name starts at
// index 4. Only sg0 and sg1 are taken; "sg2.lang" comes back whole with -1, matches no plain name
// and so makes both lookups throw.
std::pair<int, QString> subgroup_field(const QString& field)
{
    if (field.startsWith(u"sg0.") || field.startsWith(u"sg1."))
        return {field.at(2).digitValue(), field.mid(4)};
    return {-1, field};
}

}  // namespace

Reading& reading_named(BoardStatus& status, const QString& field)
{
    const auto [subgroup, name] = subgroup_field(field);
    if (subgroup >= 0) {
        // The entry is made before the name is checked, so it stays behind even when an unknown
        // name makes the call throw.
        StreamStatus& s = status.streams[subgroup];
        for (auto [n, r] : {std::pair{"lang", &s.lang}, {"channel", &s.channel}, {"name", &s.name},
                            {"stream_count", &s.stream_count}, {"location", &s.location}}) {
            if (name == QLatin1String(n))
                return *r;
        }
    }
    for (auto [n, r] : {std::pair{"broadcast", &status.broadcast}, {"name", &status.name},
                        {"device_name", &status.device_name}, {"source", &status.source},
                        {"inputs", &status.inputs}, {"subgroups", &status.subgroups},
                        {"preset", &status.preset}, {"code", &status.code},
                        {"identifier", &status.identifier}, {"usb_id", &status.usb_id},
                        {"sink_state", &status.sink_state}, {"sink_location", &status.sink_location},
                        {"sink_language", &status.sink_language}}) {
        if (subgroup < 0 && field == QLatin1String(n))
            return *r;
    }
    throw std::invalid_argument("no reading named " + field.toStdString());
}

QString value_named(const BoardStatus& status, const QString& field)
{
    const auto [subgroup, name] = subgroup_field(field);
    if (subgroup >= 0) {
        // Uses find, since a const status cannot gain an entry. A missing subgroup gives a text
        // that tests can compare, and the name after the dot is then not checked.
        const auto found = status.streams.find(subgroup);
        if (found == status.streams.end())
            return QStringLiteral("no subgroup");
        const StreamStatus& s = found->second;
        if (name == u"channel_value")
            return opt(s.channel_value);
        if (name == u"stream_count_value")
            return opt(s.stream_count_value);
        if (name == u"location_value")
            return opt(s.location_value);
    } else if (field == u"devices") {
        // Devices 1 "A" and 2 "B" read "1=A 2=B"; with no devices the text is empty, not "-".
        QStringList entries;
        for (const auto& [index, device] : status.devices)
            entries << QString::number(index) + u'=' + device;
        return entries.join(u' ');
    } else if (field == u"usb_ids") {
        return status.usb_ids ? format_usb_id(*status.usb_ids) : QStringLiteral("-");
    } else {
        // Widening each number to qint64 lets fields of different integer types share one table.
        const std::pair<const char*, std::optional<qint64>> numbers[] = {
            {"broadcast_number", status.broadcast_number}, {"source_index", status.source_index},
            {"subgroup_count", status.subgroup_count}, {"preset_value", status.preset_value},
            {"sink_state_number", status.sink_state_number},
            {"sink_location_value", status.sink_location_value}, {"polled_instance", status.polled_instance}};
        for (const auto& [n, v] : numbers) {
            if (field == QLatin1String(n))
                return opt(v);
        }
        const std::pair<const char*, std::optional<QString>> texts[] = {
            {"name_last_read", status.name_last_read}, {"sink_source_id", status.sink_source_id},
            {"sink_language_value", status.sink_language_value}};
        for (const auto& [n, v] : texts) {
            if (field == QLatin1String(n))
                return opt(v);
        }
        if (field == u"encrypted")
            return opt(status.encrypted);
    }
    throw std::invalid_argument("no value named " + field.toStdString());
}

PolledBoard PollRig::board() const
{
    // Built afresh for each step, so a test may change key, state, firmware or plugged between
    // steps. Unplugging takes away only the channel; the rest is still reported.
    return {BoardLink{key, state, plugged ? channel : nullptr}, firmware};
}

void PollRig::step(const PollFacts& facts)
{
    poller.step(board(), facts);
}

void PollRig::answer(const FakeBoardModel& model)
{
    const auto& sent = channel->sent();
    for (const auto& each : sent) {
        // Finished commands are skipped and the return ends the search after one answer, so each
        // call moves a single command on. With nothing open the call does nothing.
        if (!each.future.done()) {
            const at::Response response = model_response(model, each.command);
            channel->answer(response.final, response.lines);
            return;
        }
    }
}

QStringList PollRig::settle(const FakeBoardModel& model, PollFacts facts, int limit)
{
    const int before = int(channel->sent().size());
    // Stepping comes first, so the poller gets a turn after each answer. If three commands are due
    // and each step sends one, the fourth step leaves none open and ends the loop. The limit stops
    // a poller that never runs out of queries, and the caller gets no sign that it was reached.
    for (int i = 0; i < limit; ++i) {
        step(facts);
        if (channel->open() == 0)
            break;
        answer(model);
    }
    return channel->commands().mid(before);
}

QStringList PollRig::tick(const FakeBoardModel& model, PollFacts facts)
{
    return tick_then(model, facts, false);
}

QStringList PollRig::window_tick(const FakeBoardModel& model, PollFacts facts)
{
    return tick_then(model, facts, true);
}

QStringList PollRig::tick_then(const FakeBoardModel& model, PollFacts facts, bool only_while_reading)
{
    const int before = int(channel->sent().size());
    // Only the first step carries the tick; the later ones must not, or one call would count as
    // several ticks. `facts` is a copy, so the caller's own stays as it was.
    facts.tick = true;
    step(facts);
    facts.tick = false;
    // A tick that sends nothing skips the loop and gives an empty list; the bound of 200 keeps a
    // poller that goes on asking from hanging the test.
    for (int i = 0; i < 200 && channel->open() > 0; ++i) {
        answer(model);
        // Looked at after the answer but before another step, so a run that stops here makes no
        // further step after that answer; the next call's step does.
        if (only_while_reading && !(poller.status()->refreshing && poller.connected() && !poller.paused()))
            break;
        step(facts);
    }
    return channel->commands().mid(before);
}

// Static because settle uses it as a default argument, where no object is at hand.
PollFacts PollRig::between_ticks()
{
    PollFacts facts;
    facts.tick = false;
    return facts;
}

}  // namespace ostravel::test
