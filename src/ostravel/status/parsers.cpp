/*
 * Turns the lines of a board answer into typed values and gives an empty result for whatever does
 * not fit. The single-line parsers check the field count before they index, then tags and numbers,
 * and only then hand back a value. The four tagged parsers differ just in the positions they pass
 * to one shared helper. The two input parsers walk over all lines instead and pass over what they
 * cannot read. Nothing is remembered between calls, so they can be used in any order.
 */
#include "ostravel/status/parsers.h"

#include "ostravel/at/protocol.h"

#include <QRegularExpression>

namespace ostravel {

namespace {

using at::split_fields;

// Null for an empty list as well as for several lines. The pointer refers into the caller's list
// and is valid only as long as that list is.
const QString* only_line(const Lines& lines)
{
    return lines.size() == 1 ? &lines.front() : nullptr;
}

bool reads_as_integer(const QString& value)
{
    return read_integer(value).has_value();
}

// The shared rule of the tagged values: at least `count` fields, the tag at `tag_at`, the
// fields at `numbers_at` equal to `expected`, the value at `count - 1`.
std::optional<QString> tagged_value(const Lines& lines, int count, int tag_at, const QString& tag,
                                    std::initializer_list<std::pair<int, qint64>> expected)
{
    const QString* line = only_line(lines);
    if (!line)
        return std::nullopt;
    const std::vector<QString> fields = split_fields(*line);
    // This size check is the only guard for the indexing below, so tag_at and the positions in
    // expected must be less than count. Fields beyond count are tolerated and ignored.
    if (fields.size() < static_cast<size_t>(count) || !at::tag_matches(fields[tag_at], tag))
        return std::nullopt;
    for (const auto& [at, value] : expected) {
        // A field that is not a number reads as none, which never equals the expected value, so it
        // is rejected like a wrong number.
        if (read_integer(fields[at]) != value)
            return std::nullopt;
    }
    return fields[count - 1];
}

}  // namespace

std::optional<qint64> read_integer(const QString& value, int base)
{
    return at::int_field_value(value, base);
}

std::optional<BroadcastState> parse_broadcast_state(const Lines& lines)
{
    const QString* line = only_line(lines);
    if (!line)
        return std::nullopt;
    // Empty fields are dropped before counting, so 0,,idle reads the same as 0,idle.
    std::vector<QString> fields;
    for (const QString& f : split_fields(*line)) {
        if (!f.isEmpty())
            fields.push_back(f);
    }
    if (fields.size() < 2)
        return std::nullopt;
    const QString& word = fields.back();
    std::vector<qint64> numbers;
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        const auto n = read_integer(fields[i]);
        if (!n)
            return std::nullopt;
        numbers.push_back(*n);
    }
    // A line made up of numbers alone has no state word and is rejected.
    if (reads_as_integer(word))
        return std::nullopt;
    BroadcastState state;
    state.word = word;
    // For 0,2,idle the numbers are 0 and 2, and number becomes 2. With one number, or three, the
    // word is still returned but number stays unset.
    if (numbers.size() == 2)
        state.number = numbers[1];
    return state;
}

std::optional<qint64> parse_instance_range(const Lines& lines)
{
    // Captures the text between the parentheses, after an optional tag. Either angle bracket may
    // be missing on its own, and nested parentheses do not match. The characters 1C to 1F are
    // listed because \s does not cover them.
    static const QRegularExpression shape(
        QStringLiteral(R"(\A(?:\+\w+:)?[\s\x1c-\x1f]*<?\(([^()]*)\)>?[\s\x1c-\x1f]*\z)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString* line = only_line(lines);
    if (!line)
        return std::nullopt;
    const QRegularExpressionMatch m = shape.match(*line);
    if (!m.hasMatch())
        return std::nullopt;
    std::optional<qint64> lowest;
    // The list need not be sorted: 4-6,2 compares 4 and 2 and gives 2. One unreadable token
    // rejects the whole list. The high end is not compared with the low one, so 5-2 counts as 5.
    for (const QString& token : m.captured(1).split(u',')) {
        const qsizetype dash = token.indexOf(u'-');
        const auto low = read_integer(dash < 0 ? token : token.left(dash));
        if (!low)
            return std::nullopt;
        // A range contributes its low end, but its high end must read too.
        if (dash >= 0 && !read_integer(token.mid(dash + 1)))
            return std::nullopt;
        if (!lowest || *low < *lowest)
            lowest = low;
    }
    return lowest;
}

std::optional<QString> parse_sink_value(const Lines& lines, const QString& tag)
{
    return tagged_value(lines, 2, 0, tag, {});
}

std::optional<QString> parse_named_value(const Lines& lines, const QString& tag)
{
    return tagged_value(lines, 3, 1, tag, {});
}

std::optional<QString> parse_subgroup_value(const Lines& lines, qint64 subgroup, const QString& tag)
{
    return tagged_value(lines, 4, 2, tag, {{1, subgroup}});
}

std::optional<QString> parse_stream_value(const Lines& lines, qint64 subgroup, qint64 stream,
                                          const QString& tag)
{
    return tagged_value(lines, 5, 3, tag, {{1, subgroup}, {2, stream}});
}

std::optional<QString> parse_device_name(const Lines& lines)
{
    const QString* line = only_line(lines);
    if (!line)
        return std::nullopt;
    const std::vector<QString> fields = split_fields(*line);
    if (fields.size() != 1)
        return std::nullopt;
    return fields.front();
}

std::optional<SinkState> parse_sink_state(const Lines& lines)
{
    const QString* line = only_line(lines);
    if (!line)
        return std::nullopt;
    const std::vector<QString> fields = split_fields(*line);
    if (fields.size() < 3 || fields[2].isEmpty())
        return std::nullopt;
    const auto code = read_integer(fields[1]);
    // The first field must be a number although its value is discarded. A numeric third field is
    // refused, so a number is never taken for the state word.
    if (!reads_as_integer(fields[0]) || !code || reads_as_integer(fields[2]))
        return std::nullopt;
    SinkState state;
    state.code = *code;
    state.word = fields[2];
    // A missing and an empty fourth field both leave source_id unset.
    if (fields.size() > 3 && !fields[3].isEmpty())
        state.source_id = fields[3];
    return state;
}

std::map<qint64, QString> parse_input_devices(const Lines& lines)
{
    std::map<qint64, QString> devices;
    for (const QString& line : lines) {
        const std::vector<QString> fields = split_fields(line);
        if (fields.size() < 2)
            continue;
        // Assigning through the index replaces an earlier entry; emplace would keep the first name
        // instead. The name itself is not checked and may be empty.
        if (const auto index = read_integer(fields[0]))
            devices[*index] = fields[1];
    }
    return devices;
}

// Searches lines in order and fields from left to right, stopping at the first number: a,3,7 gives
// 3.
std::optional<qint64> parse_input_index(const Lines& lines)
{
    for (const QString& line : lines) {
        for (const QString& field : split_fields(line)) {
            if (const auto index = read_integer(field))
                return index;
        }
    }
    return std::nullopt;
}

}  // namespace ostravel
