// Answers about the Source broadcast of the polled instance: its name, its number of subgroups,
// its quality preset, passphrase and identifier, and each subgroup's language, channel, stream
// name, stream count and first stream's location. Values are shown as the board gave them; the
// numbers read out of them are kept beside.
#include "ostravel/at/protocol.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/intake.h"
#include "ostravel/status/parsers.h"
#include "ostravel/status/poller.h"
#include "ostravel/status/vocabulary.h"

#include <QRegularExpression>

#include <stdexcept>

namespace ostravel {

namespace {

// One to six hexadecimal digits, once double quotes at either end are gone.
std::optional<QString> identifier_digits(const QString& value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{1,6}$"));
    QString bare = value;
    // Quotes are removed one at a time from each end, so doubled or unpaired ones go too. A value
    // of nothing but quotes ends up empty, which stops both loops and fails the pattern.
    while (bare.startsWith(u'"'))
        bare.remove(0, 1);
    while (bare.endsWith(u'"'))
        bare.chop(1);
    if (!digits.match(bare).hasMatch())
        return std::nullopt;
    // Padding gives one spelling for each identifier: "12ab" becomes "0012AB". Six digits are
    // three octets, so the result stays within the range BroadcastAudioUri::text() accepts.
    return bare.toUpper().rightJustified(6, u'0');
}

// Returns true when it has dealt with the answer, and the caller must then stop. It has to run
// before the general test for a refusal, because this error means that nothing is set, not that
// the query failed.
bool refused_as_unset(Reading& reading, const at::Response& response)
{
    if (at::error_code(response.final) != LANG_NOT_SET)
        return false;
    reading.answered(QString(NOT_SET), response.lines, AnswerFlag::Placeholder);
    return true;
}

// A value and the number it reads as, for the handlers that keep both.
struct Numbered {
    // Keeps the board's own spelling for display beside the number used for comparing.
    QString text;
    qint64 number = 0;
};

// Gives nothing both for a missing value and for one that is not an integer, so the handlers need
// a single test for the two.
std::optional<Numbered> numbered(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const std::optional<qint64> number = read_integer(*value);
    if (!number)
        return std::nullopt;
    return Numbered{*value, *number};
}

}  // namespace

void StatusPoller::apply_name(Reading& reading, const at::Response& response)
{
    BoardStatus& status = *_status;
    // Tested ahead of ok(), since this error is an answer in itself: the instance holds no
    // broadcast. The remembered name is dropped with it. Other refusals, and answers that cannot
    // be parsed, return without changing that name.
    if (at::error_code(response.final) == NO_SUCH_INSTANCE) {
        reading.answered(QString(NOT_CONFIGURED), response.lines, AnswerFlag::Placeholder);
        status.name_last_read.reset();
        return;
    }
    if (!response.ok())
        return file_refusal(reading, response);
    const std::optional<QString> name = parse_named_value(response.lines, QStringLiteral("NAME"));
    if (!name)
        return file_unrecognised(reading, response.lines);
    reading.answered(*name, response.lines);
    // An empty name is remembered as no name. It is also passed on above without the flag that
    // apply_device_name uses to make an empty text a value.
    status.name_last_read = name->isEmpty() ? std::nullopt : name;
}

void StatusPoller::apply_subgroups(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    const std::optional<Numbered> count = numbered(parse_named_value(response.lines, QStringLiteral("SUBGROUPS")));
    if (!count) {
        file_unrecognised(reading, response.lines);
        // With the count gone, the next readable one differs from it even if the number is the
        // same, so the subgroup readings are then cleared.
        status.subgroup_count.reset();
        return;
    }
    reading.answered(count->text, response.lines);
    // Another shape: every subgroup reading is read again in the plan of the new count.
    if (status.subgroup_count != count->number)
        status.streams.clear();
    // Must follow the comparison above, which needs the old count. Going from 2 to 3 clears the
    // streams, 2 to 2 keeps them, and a first count clears them as well, since an absent count
    // equals no number.
    status.subgroup_count = count->number;
}

void StatusPoller::apply_preset(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    const std::optional<Numbered> preset = numbered(parse_named_value(response.lines, QStringLiteral("PRESET")));
    if (!preset) {
        file_unrecognised(reading, response.lines);
        // source_share picks the quality marks from this number, so an old one must not outlive an
        // answer that could not be read.
        status.preset_value.reset();
        return;
    }
    status.preset_value = preset->number;
    reading.answered(preset->text, response.lines);
}

// Settles the passphrase and the encryption state from one answer. The state ends up unknown for
// an unreadable answer, off for an empty passphrase and on for any other. A refusal returns before
// the state is changed.
void StatusPoller::apply_code(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    BoardStatus& status = *_status;
    const std::optional<QString> code = parse_named_value(response.lines, QString::fromLatin1(PASSPHRASE_TAG));
    if (!code) {
        file_unrecognised(reading, response.lines);
        status.encrypted.reset();
    } else if (code->isEmpty()) {
        // The placeholder flag keeps this description from being taken for a passphrase: _value in
        // source_share passes over such readings.
        reading.answered(QString(ENCRYPTION_OFF), response.lines, AnswerFlag::Placeholder);
        status.encrypted = false;
    } else {
        status.encrypted = true;
        reading.answered(*code, response.lines);
    }
}

void StatusPoller::apply_identifier(Reading& reading, const at::Response& response)
{
    if (!response.ok())
        return file_refusal(reading, response);
    const std::optional<QString> value = parse_named_value(response.lines, QStringLiteral("ID"));
    // A missing value and one that is not one to six hexadecimal digits are treated alike.
    const std::optional<QString> digits = value ? identifier_digits(*value) : std::nullopt;
    if (!digits)
        return file_unrecognised(reading, response.lines);
    // Shows the padded upper-case form, not the board's spelling; the raw lines still go along
    // with it.
    reading.answered(*digits, response.lines);
}

// Handles the queries about one subgroup. The match must carry a subgroup number, which is read
// without a test. Numbers are stored in that subgroup's StreamStatus, texts in the reading passed
// in.
void StatusPoller::apply_stream(const QueryMatch& match, Reading& reading, const at::Response& response)
{
    const int subgroup = *match.subgroup;
    StreamStatus& readings = stream(subgroup);
    // Only the language and the name can be unset on the board; for the other queries the same
    // error is filed as a plain refusal.
    const bool named = match.query == Query::SubgroupLang || match.query == Query::SubgroupName;
    if (named && refused_as_unset(reading, response))
        return;
    if (!response.ok())
        return file_refusal(reading, response);

    switch (match.query) {
    case Query::SubgroupLang:
    case Query::SubgroupName: {
        const QString tag = match.query == Query::SubgroupLang ? QStringLiteral("LANG") : QStringLiteral("NAME");
        const std::optional<QString> value = parse_subgroup_value(response.lines, subgroup, tag);
        if (!value)
            return file_unrecognised(reading, response.lines);
        // An empty stream name is a name; an empty language is no value.
        const AnswerFlags flags = match.query == Query::SubgroupName ? AnswerFlags(AnswerFlag::EmptyIsAValue)
                                                                     : AnswerFlags();
        return reading.answered(*value, response.lines, flags);
    }
    case Query::SubgroupChannel: {
        const auto channel = numbered(parse_subgroup_value(response.lines, subgroup, QStringLiteral("AUD_SRC")));
        // Stored before the test, so an answer without a usable number clears the previous one
        // too.
        readings.channel_value = channel ? std::optional<qint64>(channel->number) : std::nullopt;
        if (!channel)
            return file_unrecognised(reading, response.lines);
        return reading.answered(channel->text, response.lines);
    }
    case Query::SubgroupStreams:
        // The count has a handler of its own because a change in it also affects the location
        // reading.
        return apply_stream_count(subgroup, reading, response);
    case Query::StreamLocation: {
        // Only stream 0 of the subgroup is looked up, whatever the number of streams.
        const auto location = numbered(parse_stream_value(response.lines, subgroup, 0, QStringLiteral("LOC")));
        readings.location_value = location ? std::optional<qint64>(location->number) : std::nullopt;
        if (!location)
            return file_unrecognised(reading, response.lines);
        return reading.answered(location->text, response.lines);
    }
    // Reached only when a query that is not about a subgroup is routed here, which is a mistake in
    // the caller and not something the board can cause.
    default:
        throw std::out_of_range("not a subgroup query");
    }
}

void StatusPoller::apply_stream_count(int subgroup, Reading& reading, const at::Response& response)
{
    StreamStatus& readings = stream(subgroup);
    const auto count = numbered(parse_subgroup_value(response.lines, subgroup, QStringLiteral("STREAMS")));
    if (!count) {
        file_unrecognised(reading, response.lines);
        // Forgetting the count means that the next readable one, even the same number, resets the
        // location.
        readings.stream_count_value.reset();
        return;
    }
    // Another number of streams: the first stream's location is read again.
    if (readings.stream_count_value != count->number) {
        // Text and number go together, so that no old location number stays beside an empty
        // reading. A first count also comes through here, as an absent count equals no number.
        readings.location = Reading();
        readings.location_value.reset();
    }
    // Stored only after the comparison, which would otherwise never see a change.
    readings.stream_count_value = count->number;
    reading.answered(count->text, response.lines);
}

}  // namespace ostravel
