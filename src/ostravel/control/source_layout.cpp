/*
 * Builds the lists of steps that give a Source broadcast its subgroups and streams, and judges a
 * layout by its stream counts. The steps come from the factories in source_steps, so a list only
 * describes commands and nothing is sent here. A fresh layout states the subgroup count first and
 * then fills each subgroup, while a carried layout sends only what has to be put back on a new
 * broadcast. The check shares no state with the builders, and the builders do not call it.
 */
#include "ostravel/control/source_layout.h"

#include "ostravel/control/source_steps.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

namespace ostravel {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

QString with_side(const char* catalogue_text, const QString& side)
{
    return strings::fill(text(catalogue_text), {{QStringLiteral("side"), side}});
}

void append(Steps& steps, Steps more)
{
    steps.insert(steps.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

Steps split_subgroup_steps(int subgroup, const SplitEntry& entry, const std::optional<QString>& name)
{
    // An absent held source compares unequal to both sides, so it falls back to the standard side
    // just as a stereo source does. For example, subgroup 0 with a held right source gets the
    // right source, the right side's wording and location 2; with nothing held it gets left and
    // location 1.
    const bool held_side = entry.held_source == AUD_SRC_LEFT || entry.held_source == AUD_SRC_RIGHT;
    const int source = held_side ? int(*entry.held_source) : (subgroup == 0 ? AUD_SRC_LEFT : AUD_SRC_RIGHT);
    const bool left = source == AUD_SRC_LEFT;
    const QString side = text(left ? strings::SIDE_WORD_LEFT : strings::SIDE_WORD_RIGHT);
    Steps steps;
    steps.push_back(_subgroup_step(subgroup, QStringLiteral("STREAMS"), 1, with_side(strings::DOING_CONFIGURE_SIDE, side)));
    steps.push_back(_subgroup_step(subgroup, QStringLiteral("AUD_SRC"), source, with_side(strings::DOING_CONFIGURE_SIDE, side)));
    if (entry.language)
        steps.push_back(_subgroup_step(subgroup, QStringLiteral("LANG"), *entry.language, with_side(strings::DOING_TAG_SIDE, side)));
    if (name)
        steps.push_back(_subgroup_step(subgroup, QStringLiteral("NAME"), *name, with_side(strings::DOING_NAME_SIDE, side)));
    steps.push_back(_stream_location_step(subgroup, 0, left ? LOC_FRONT_LEFT : LOC_FRONT_RIGHT));
    return steps;
}

QString number(qint64 value)
{
    return QString::number(value);
}

}  // namespace

Steps _stereo_steps()
{
    const QString doing = text(strings::DOING_CONFIGURE_STEREO);
    Steps steps;
    steps.push_back(_subgroups_step(1));
    steps.push_back(_subgroup_step(0, QStringLiteral("STREAMS"), 2, doing));
    steps.push_back(_subgroup_step(0, QStringLiteral("AUD_SRC"), AUD_SRC_STEREO, doing));
    steps.push_back(_stream_location_step(0, 0, LOC_FRONT_LEFT));
    steps.push_back(_stream_location_step(0, 1, LOC_FRONT_RIGHT));
    return steps;
}

Steps _split_steps(const SplitStreams& streams, const StreamNames& names)
{
    Steps steps;
    // The count goes out first because later steps address subgroup 1, which a single-subgroup
    // layout does not have.
    steps.push_back(_subgroups_step(2));
    for (int subgroup = 0; subgroup < 2; ++subgroup)
        append(steps, split_subgroup_steps(subgroup, streams[std::size_t(subgroup)], names[std::size_t(subgroup)]));
    return steps;
}

Steps _subgroup_carry_steps(const std::optional<SplitStreams>& split_streams,
                            const std::optional<QString>& stereo_language, const StreamNames& names,
                            const std::optional<MonoCarry>& mono)
{
    // With split streams the stereo language and the mono carry are ignored, since each SplitEntry
    // brings its own language.
    if (split_streams)
        return _split_steps(*split_streams, names);
    Steps steps;
    if (mono)
        steps.push_back(_subgroup_step(0, QStringLiteral("STREAMS"), 1, text(strings::DOING_CONFIGURE_MONO)));
    if (stereo_language)
        steps.push_back(_subgroup_step(0, QStringLiteral("LANG"), *stereo_language, text(strings::DOING_TAG_ONE)));
    if (names[0])
        steps.push_back(_subgroup_step(0, QStringLiteral("NAME"), *names[0], text(strings::DOING_NAME_ONE)));
    // A mono stream whose location is absent still gets its count step above, but no location is
    // made up for it.
    if (mono && mono->location)
        steps.push_back(_stream_location_step(0, 0, int(*mono->location)));
    return steps;
}

std::optional<QString> describe_layout_problem(const std::vector<SubgroupLayout>& layout)
{
    if (layout.empty())
        return text(strings::LAYOUT_NO_SUBGROUP);
    // The sum is kept in 64 bits so that adding int counts does not overflow. Subgroups of 2 and 1
    // streams total 3, which exceeds the budget of 2 and is reported before any channel rule is
    // tried.
    qint64 total = 0;
    for (const SubgroupLayout& subgroup : layout)
        total += subgroup.streams;
    if (total > STREAM_BUDGET)
        return strings::fill(text(strings::LAYOUT_TOO_MANY),
                             {{QStringLiteral("budget"), number(STREAM_BUDGET)}, {QStringLiteral("total"), number(total)}});
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const SubgroupLayout& subgroup = layout[i];
        const strings::Fields fields{{QStringLiteral("subgroup"), number(qint64(i))},
                                     {QStringLiteral("streams"), number(subgroup.streams)}};
        const bool one_side = subgroup.source == AUD_SRC_LEFT || subgroup.source == AUD_SRC_RIGHT;
        // A one-sided subgroup with 0 streams fails here as well as one with 2. Sources other than
        // left, right and stereo have no count rule of their own.
        if (one_side && subgroup.streams != 1)
            return strings::fill(text(strings::LAYOUT_MONO), fields);
        if (subgroup.source == AUD_SRC_STEREO && subgroup.streams != 2)
            return strings::fill(text(strings::LAYOUT_STEREO), fields);
    }
    return std::nullopt;
}

}  // namespace ostravel
