// What a status tells of the Source broadcast's layout (its shape) and settings, what a rebuild
// must carry over, and whether any of it is still being read.

#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

namespace ostravel {

namespace {

// The value a reading holds back from the board: not a sentence of ours, not a rejected answer,
// not empty. A later failed read does not take it away.
std::optional<QString> read_back(const Reading& r)
{
    if (r.text.has_value() && !r.text->isEmpty() && !r.unrecognised && !r.placeholder)
        return r.text;
    return std::nullopt;
}

// Gives the subgroup's readings, or null when the record holds none.
const StreamStatus* entry(const BoardStatus& s, qint64 subgroup)
{
    const auto it = s.streams.find(static_cast<int>(subgroup));
    // The lookup narrows the number to int, so the found key is compared with the full number.
    // Without that, 4294967296 would narrow to 0 and be given subgroup 0's readings.
    if (it == s.streams.end() || it->first != subgroup)
        return nullptr;
    return &it->second;
}

// The subgroups the record keeps readings of: 0 up to the count, at most two.
qint64 kept_subgroups(const BoardStatus& s)
{
    // Dereferences subgroup_count unchecked, so callers first make sure it is set. A count of 5
    // gives 2, a count of 1 gives 1.
    return qMin<qint64>(*s.subgroup_count, 2);
}

// The member pointer picks which reading is examined in each kept subgroup. A subgroup without an
// entry counts as pending; a count of 0 leaves nothing to wait for.
bool any_pending(const BoardStatus& s, Reading StreamStatus::*reading)
{
    for (qint64 i = 0; i < kept_subgroups(s); ++i) {
        const StreamStatus* e = entry(s, i);
        if (!e || (e->*reading).pending())
            return true;
    }
    return false;
}

}  // namespace

// A state query that times out books an error on broadcast but leaves instance_missing set, so the
// flag alone would go on claiming an absence the last read did not confirm.
bool BoardStatus::not_configured() const
{
    return instance_missing && !has_error(broadcast);
}

std::optional<bool> BoardStatus::split() const
{
    if (!subgroup_count.has_value())
        return std::nullopt;
    return *subgroup_count >= 2;
}

// Three-valued: a split layout is false without looking at any stream, while an unknown subgroup
// count or an unread stream count gives none. One subgroup with two streams is false.
std::optional<bool> BoardStatus::mono() const
{
    const auto is_split = split();
    if (!is_split.has_value())
        return std::nullopt;
    if (*is_split)
        return false;
    const StreamStatus* e = entry(*this, 0);
    if (!e || !e->stream_count_value.has_value())
        return std::nullopt;
    return *e->stream_count_value == 1;
}

std::optional<QString> BoardStatus::language_read(qint64 subgroup) const
{
    const StreamStatus* e = entry(*this, subgroup);
    return e ? read_back(e->lang) : std::nullopt;
}

std::optional<QString> BoardStatus::name_read(qint64 subgroup) const
{
    const StreamStatus* e = entry(*this, subgroup);
    return e ? read_back(e->name) : std::nullopt;
}

// Comparing the optional with true also turns away an unknown count, so a carry exists only for a
// layout known to be split. Each half is filled on its own: an unread language or a channel other
// than left or right stays unset without voiding the rest. Subgroups past the second are not
// carried.
std::optional<SplitCarry> BoardStatus::split_carry() const
{
    if (split() != true)
        return std::nullopt;
    SplitCarry carry;
    for (int i = 0; i < 2; ++i) {
        carry[i].language = language_read(i);
        const StreamStatus* e = entry(*this, i);
        if (e && (e->channel_value == AUD_SRC_LEFT || e->channel_value == AUD_SRC_RIGHT))
            carry[i].channel = e->channel_value;
    }
    return carry;
}

// Both an unknown and a split layout differ from false and give none. The location inside the
// carry may itself be unset, which differs from having no carry.
std::optional<MonoCarry> BoardStatus::mono_carry() const
{
    if (split() != false)
        return std::nullopt;
    const StreamStatus* e = entry(*this, 0);
    if (!e || e->stream_count_value != 1)
        return std::nullopt;
    return MonoCarry{e->location_value};
}

SettingsCarry BoardStatus::settings_carry() const
{
    SettingsCarry carry;
    if (!preset.unrecognised)
        carry.preset = preset_value;
    // An empty passphrase stands for a broadcast known to be unencrypted. When encryption is
    // unknown, or the code has no usable text, the field stays unset, so the two cases must not be
    // merged.
    if (encrypted == false)
        carry.passphrase = QString();
    else if (encrypted == true)
        carry.passphrase = read_back(code);
    carry.identifier = read_back(identifier);
    return carry;
}

// Follows the reads in the order they depend on each other: subgroup count, then both channels for
// a split layout, or the stream count and perhaps the location otherwise. A count that is settled
// but unknown ends the wait, as nothing further can be chosen from it.
bool BoardStatus::shape_pending() const
{
    if (not_configured())
        return false;
    if (subgroups.pending())
        return true;
    const auto is_split = split();
    if (!is_split.has_value())
        return false;
    if (*is_split) {
        for (int i = 0; i < 2; ++i) {
            const StreamStatus* e = entry(*this, i);
            if (!e || e->channel.pending())
                return true;
        }
        return false;
    }
    const StreamStatus* e = entry(*this, 0);
    if (!e || e->stream_count.pending())
        return true;
    // The location matters only for a one-stream subgroup.
    return e->stream_count_value == 1 && e->location.pending();
}

// An unknown subgroup count is not reported here; settings_pending covers that wait through
// shape_pending.
bool BoardStatus::languages_pending() const
{
    if (not_configured() || !subgroup_count.has_value())
        return false;
    return any_pending(*this, &StreamStatus::lang);
}

// Once subgroup_name_floored is set, unread names no longer hold anything up.
bool BoardStatus::names_pending() const
{
    if (subgroup_name_floored || not_configured() || !subgroup_count.has_value())
        return false;
    return any_pending(*this, &StreamStatus::name);
}

bool BoardStatus::settings_pending() const
{
    if (shape_pending() || languages_pending() || names_pending())
        return true;
    for (const Reading* r : {&broadcast, &name, &preset, &code, &identifier}) {
        if (r->pending())
            return true;
    }
    return false;
}

// Joins one part per kept subgroup, so a broadcast with three subgroups still yields two parts.
// Gives none unless the layout is known to be split.
std::optional<QString> split_summary(const BoardStatus& status, bool coming)
{
    if (status.split() != true)
        return std::nullopt;
    QStringList parts;
    for (int i = 0; i < kept_subgroups(status); ++i) {
        const StreamStatus* e = entry(status, i);
        if (!e) {
            parts << unread_text(coming);
            continue;
        }
        std::optional<QString> channel;
        // A failed read leaves the earlier channel_value in place, so the error is checked first;
        // the reading's own display is then used instead of an outdated channel word.
        if (!has_error(e->channel) && e->channel_value.has_value())
            channel = channel_word(*e->channel_value);
        // The language and a failed channel reading are board text, shown by the panel's
        // plain-text label.
        parts << strings::fill(strings::STREAM_SUMMARY,
                               {{"language", e->lang.display(coming)},
                                {"channel", channel.value_or(e->channel.display(coming))}});
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace ostravel
