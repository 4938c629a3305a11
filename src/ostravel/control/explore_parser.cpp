/*
 * Turns the tagged answer lines into a structure in three stages. take_line sorts the fields of
 * each line into Tables, complete compares the gathered tables with the counts the answer
 * declares, and build creates the structure from them. The comparison has to wait for the last
 * line because a count may arrive after the lines it governs. build relies on complete having
 * passed, since it looks up codecs and stream counts without testing for them.
 */
#include "ostravel/control/explore_parser.h"

#include "ostravel/at/protocol.h"

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ostravel {
namespace {

const QString EXPLORE_TAG = QStringLiteral("+PBSNKEXPLORE");

// Thrown inside the parser to give up on the whole answer.
struct Rejected {};

// A failed reading becomes Rejected here, so the helpers need no error result of their own and
// parse_explore_results handles it in one catch. Zero is allowed.
qint64 count_field(const QString& field)
{
    qint64 n = 0;
    try {
        n = at::int_field(field);
    } catch (const std::invalid_argument&) {
        throw Rejected{};
    }
    if (n < 0)
        throw Rejected{};
    return n;
}

struct Tables {
    // Empty until its line arrives, so a declared 0 still counts as given and take_line can refuse
    // a second one.
    std::optional<qint64> delay;
    std::optional<qint64> subgroup_count;
    std::map<qint64, QString> codecs;
    std::map<qint64, QString> languages;
    std::map<qint64, QString> names;
    std::map<qint64, qint64> stream_counts;
    std::map<std::pair<qint64, qint64>, qint64> locations;
};

// Stores `value` for the subgroup named in field 1, unless it already has one.
bool take_once(std::map<qint64, QString>& table, const std::vector<QString>& f, QString value)
{
    const qint64 subgroup = count_field(f[0]);
    // emplace leaves an existing entry alone and reports false, so a repeat is not taken by its
    // own form.
    return table.emplace(subgroup, std::move(value)).second;
}

// Restores the commas that splitting removed: the fields 0, CODEC, A, B give "A,B".
QString joined_codec(const std::vector<QString>& f)
{
    QStringList parts;
    for (size_t i = 2; i < f.size(); ++i)
        parts.append(f[i]);
    return parts.join(u',');
}

// Tries the forms in order; true when one took the line.
bool take_line(Tables& t, const std::vector<QString>& f)
{
    const size_t n = f.size();
    if (n == 2 && f[0] == u"PD" && !t.delay) {
        t.delay = count_field(f[1]);
        return true;
    }
    if (n == 2 && f[0] == u"SUBGROUPS" && !t.subgroup_count) {
        t.subgroup_count = count_field(f[1]);
        return true;
    }
    if (n >= 3 && f[1] == u"CODEC" && take_once(t.codecs, f, joined_codec(f)))
        return true;
    if (n == 3 && f[1] == u"LANG" && take_once(t.languages, f, f[2]))
        return true;
    if (n == 3 && f[1] == u"NAME" && take_once(t.names, f, f[2]))
        return true;
    if (n == 3 && f[1] == u"STREAMS") {
        const qint64 subgroup = count_field(f[0]);
        if (!t.stream_counts.count(subgroup)) {
            t.stream_counts.emplace(subgroup, count_field(f[2]));
            return true;
        }
    }
    if (n == 4 && f[2] == u"LOC") {
        const std::pair<qint64, qint64> stream{count_field(f[0]), count_field(f[1])};
        if (t.locations.count(stream))
            throw Rejected{};
        t.locations.emplace(stream, count_field(f[3]));
        return true;
    }
    return false;
}

// Every key of `table` is a declared subgroup; with `all`, every declared subgroup is a key.
template <typename Map>
bool keys_declared(const Map& table, qint64 count, bool all)
{
    // The keys are distinct and not negative, so when their number equals count and the largest is
    // below it, they are exactly 0 to count - 1. With count 2, keys 0 and 2 pass this size test
    // but fail the next one.
    if (all && qint64(table.size()) != count)
        return false;
    return table.empty() || table.rbegin()->first < count;
}

bool complete(const Tables& t)
{
    if (!t.delay || !t.subgroup_count)
        return false;
    const qint64 count = *t.subgroup_count;
    if (!keys_declared(t.codecs, count, true) || !keys_declared(t.stream_counts, count, true)
        || !keys_declared(t.languages, count, false) || !keys_declared(t.names, count, false))
        return false;
    // Together with the size tests above, this limit bounds the loops in build: a declared million
    // subgroups would need a million codec lines to pass.
    for (const auto& [subgroup, streams] : t.stream_counts) {
        if (streams > EXPLORE_MAX_STREAMS)
            return false;
    }
    for (const auto& [stream, location] : t.locations) {
        const auto declared = t.stream_counts.find(stream.first);
        if (declared == t.stream_counts.end() || stream.second >= declared->second)
            return false;
    }
    return true;
}

std::optional<QString> text_of(const std::map<qint64, QString>& table, qint64 subgroup)
{
    const auto it = table.find(subgroup);
    return it == table.end() ? std::nullopt : std::optional<QString>(it->second);
}

ExploredStructure build(const Tables& t)
{
    std::vector<ExploredSubgroup> subgroups;
    for (qint64 g = 0; g < *t.subgroup_count; ++g) {
        std::vector<std::optional<qint64>> locations;
        for (qint64 s = 0; s < t.stream_counts.at(g); ++s) {
            // A stream without a location line still gets an empty entry, so the position in the
            // list stays equal to the stream number.
            const auto it = t.locations.find({g, s});
            locations.push_back(it == t.locations.end() ? std::nullopt : std::optional<qint64>(it->second));
        }
        subgroups.emplace_back(t.codecs.at(g), text_of(t.languages, g), std::move(locations), text_of(t.names, g));
    }
    return ExploredStructure(*t.delay, std::move(subgroups));
}

}  // namespace

std::optional<ExploredStructure> parse_explore_results(const QStringList& lines)
{
    Tables t;
    try {
        for (const QString& line : lines) {
            if (!line.startsWith(EXPLORE_TAG))
                continue;
            if (!take_line(t, at::split_fields(line)))
                return std::nullopt;
        }
    } catch (const Rejected&) {
        return std::nullopt;
    }
    if (!complete(t))
        return std::nullopt;
    return build(t);
}

}  // namespace ostravel
