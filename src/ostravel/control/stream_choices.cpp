/*
 * Flattens the explored subgroups into one entry per stream, then tries each entry's own side and
 * language as listener settings against the whole list. An entry is selectable when those settings
 * reach exactly one stream. The comparison uses raw languages; escaping happens only for the
 * label.
 */
#include "ostravel/control/stream_choices.h"

#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/vocabulary.h"

#include <algorithm>

namespace ostravel {
namespace {

struct Entry {
    QString subgroup;  // display name, escaped
    int side = SINK_LOCATION_ANY;
    QString language;  // raw
    // Set when a location was given but had to be folded into side Any.
    bool ambiguous = false;
};

int side_of(const std::optional<qint64>& location)
{
    // An absent location compares unequal to both sides, so the dereference only happens on a
    // value.
    if (location == SINK_LOCATION_LEFT || location == SINK_LOCATION_RIGHT)
        return int(*location);
    return SINK_LOCATION_ANY;
}

// Whether a listener set to `side` and `language` can end up playing `stream`.
bool reaches(int side, const QString& language, const Entry& stream)
{
    // The test is one-sided: Any reaches a left stream, but a listener set to left does not reach
    // a plain Any stream. An empty language likewise reaches every language.
    const bool side_fits = side == SINK_LOCATION_ANY || stream.side == side || stream.ambiguous;
    return side_fits && (language.isEmpty() || stream.language == language);
}

std::vector<Entry> entries_of(const ExploredStructure& structure)
{
    std::vector<Entry> entries;
    for (size_t g = 0; g < structure.subgroups.size(); ++g) {
        const ExploredSubgroup& subgroup = structure.subgroups[g];
        const QString name = subgroup.name
            ? shown_text(*subgroup.name)
            : strings::fill(strings::STREAM_CHOICE_SUBGROUP, {{"group", QString::number(g)}});
        for (const std::optional<qint64>& location : subgroup.locations) {
            Entry entry{name, side_of(location), subgroup.language.value_or(QString()), false};
            // Location 3 becomes side Any and differs from it, so it is ambiguous; a left location
            // equals its own side and is not.
            entry.ambiguous = location && *location != SINK_LOCATION_ANY && *location != entry.side;
            entries.push_back(entry);
        }
    }
    return entries;
}

}  // namespace

std::vector<StreamChoice> stream_choices(const ExploredStructure& structure)
{
    const std::vector<Entry> entries = entries_of(structure);
    std::vector<StreamChoice> choices;
    for (const Entry& e : entries) {
        // An entry always reaches itself, so the count is at least 1. Left and right streams in
        // one language count 1 each; adding an ambiguous stream in that language raises both to 2.
        const auto reached = std::count_if(entries.begin(), entries.end(),
                                           [&](const Entry& f) { return reaches(e.side, e.language, f); });
        const bool selectable = reached == 1;
        const QString language = e.language.isEmpty() ? QString(strings::STREAM_CHOICE_NO_LANGUAGE)
                                                      : shown_text(e.language);
        const QString side = sink_location_word(e.side).value_or(QString());
        QString label = strings::fill(strings::STREAM_CHOICE,
                                      {{"name", e.subgroup}, {"language", language}, {"side", side}});
        if (!selectable)
            label += QString(UNSELECTABLE_SUFFIX);
        choices.emplace_back(label, e.side, e.language, selectable);
    }
    return choices;
}

}  // namespace ostravel
