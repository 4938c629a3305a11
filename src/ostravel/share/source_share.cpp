/*
 * Decides whether the polled status is complete enough to share, and builds the URI if it is.
 * source_share runs a fixed chain of tests in which the first that fails picks the sentence, and
 * later steps rely on earlier ones having passed. _value, _failed and _described sort a reading
 * into answered, failed or stood in for, and what is left counts as not read. The record is then
 * filled and its text made, with the exceptions of text() turned into a refusal.
 */
#include "ostravel/share/source_share.h"

#include "ostravel/share/bau.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace ostravel::bau {

namespace {

constexpr qint64 SUBGROUPS_MAX = 255;

// The reading's text when it holds a value the board answered.
std::optional<QString> _value(const Reading& reading)
{
    // Each flag alone rules the text out, since a reading may hold text that is not the board's
    // value. An empty text without flags does pass, and is left for the later checks to turn down.
    if (!reading.text || reading.error || reading.unrecognised || reading.placeholder)
        return std::nullopt;
    return reading.text;
}

bool _failed(const Reading& reading)
{
    return reading.error.has_value() || reading.unrecognised;
}

// A description of ours stands in for the board's answer (an empty name, no such broadcast).
bool _described(const Reading& reading)
{
    return reading.text.has_value() && reading.placeholder;
}

// The subgroup's language as three lower-case ASCII letters, or nothing usable.
std::optional<QString> _language(const BoardStatus& status, int subgroup)
{
    // A missing or unusable language is no reason to refuse: the subgroup simply goes into the URI
    // without metadata.
    const auto found = status.streams.find(subgroup);
    if (found == status.streams.end())
        return std::nullopt;
    const auto value = _value(found->second.lang);
    if (!value || value->size() != 3)
        return std::nullopt;
    // Restricting this to three ASCII letters also means language_ltv cannot throw on the result,
    // which matters because source_share calls it outside its try block.
    const bool letters = std::all_of(value->begin(), value->end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
    if (!letters)
        return std::nullopt;
    return value->toLower();
}

template <std::size_t N>
bool among(const std::optional<qint64>& value, const std::array<qint64, N>& set)
{
    // An unknown preset belongs to no set, so the URI then carries neither quality mark. Preset 4
    // gives SQ, preset 2 gives HQ, and 6 gives neither.
    return value && std::find(set.begin(), set.end(), *value) != set.end();
}

// The identifier as a number, only when every character is a hexadecimal digit: a loose
// reading would turn "0x12", " 12" or "-1" into a number and an unparsable one into 0.
std::optional<qint64> hexadecimal(const QString& text)
{
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    // Stays false when the digit test fails, and toLongLong clears it when the number overflows.
    // "1000000" passes here as 16777216; the three-octet limit is applied later by text().
    bool ok = false;
    const qint64 value = digits ? text.toLongLong(&ok, 16) : 0;
    if (!ok)
        return std::nullopt;
    return value;
}

ShareAnswer refuse(const QString& sentence)
{
    return ShareAnswer{std::nullopt, sentence};
}

ShareAnswer refuse(const char* sentence)
{
    return refuse(QString::fromUtf8(sentence));
}

}  // namespace

bool Share::operator==(const Share& other) const
{
    return std::tie(uri, name, encrypted) == std::tie(other.uri, other.name, other.encrypted);
}

ShareAnswer source_share(const BoardStatus* status, const std::optional<QString>& firmware)
{
    // Comes before the null test, so firmware that is too old is named as the reason even when no
    // status has arrived.
    if (versions::predates(firmware, versions::BROADCAST_ID_FLOOR)) {
        return refuse(strings::fill(QString::fromUtf8(strings::FLOOR_NOTE),
                                    {{QStringLiteral("clause"), versions::identifier_floor_clause(firmware)}}));
    }
    // The tests below dereference the status, so this one must stay ahead of them.
    if (!status)
        return refuse(strings::SHARE_NOT_READ);
    if (status->not_configured())
        return refuse(strings::NO_BROADCAST_HELD);
    if (status->refreshing)
        return refuse(strings::READING_THE_BOARD);

    const auto name = _value(status->name);
    const auto identifier = _value(status->identifier);
    // An unknown encryption state does not compare equal to true, so the passphrase is taken only
    // when encryption is known to be on.
    const auto code = status->encrypted == true ? _value(status->code) : std::nullopt;
    if (!name || !identifier || !status->encrypted || (*status->encrypted && !code)) {
        // Only encryption known to be off makes the passphrase reading irrelevant. While the state
        // is unknown, a failed passphrase read may be why, so it counts as a failure.
        const bool code_counts = status->encrypted != false;
        if (_failed(status->name) || _failed(status->identifier) || (code_counts && _failed(status->code)))
            return refuse(strings::SHARE_READ_FAILED);
        if (_described(status->name))
            return refuse(strings::SHARE_NOT_UNDERSTOOD);
        return refuse(strings::SHARE_NOT_READ);
    }

    // text() checks the same bounds, but its exception would end in the general sentence below;
    // testing here lets the refusal state the two limits.
    const auto length = name->toUcs4().size();
    if (length < NAME_MIN_POINTS || length > NAME_MAX_POINTS) {
        return refuse(strings::fill(QString::fromUtf8(strings::SHARE_NAME_LENGTH),
                                    {{QStringLiteral("shortest"), QString::number(NAME_MIN_POINTS)},
                                     {QStringLiteral("longest"), QString::number(NAME_MAX_POINTS)}}));
    }

    const auto broadcast_id = hexadecimal(*identifier);
    if (!broadcast_id)
        return refuse(strings::SHARE_NOT_UNDERSTOOD);

    BroadcastAudioUri uri;
    uri.name = *name;
    uri.broadcast_id = broadcast_id;
    uri.code = code;
    uri.standard_quality = among(status->preset_value, STANDARD_QUALITY_PRESETS);
    uri.high_quality = among(status->preset_value, HIGH_QUALITY_PRESETS);
    // The announcement counts its subgroups in one octet; a larger count is a garbled answer,
    // not something to build a URI from.
    if (status->subgroup_count && *status->subgroup_count > SUBGROUPS_MAX)
        return refuse(strings::SHARE_NOT_UNDERSTOOD);
    // A single subgroup, or an unknown count, leaves the list empty: the URI then has no NS field,
    // and no language either. The upper limit tested above also bounds this loop and keeps the int
    // conversion exact.
    if (status->subgroup_count && *status->subgroup_count > 1) {
        for (qint64 number = 0; number < *status->subgroup_count; ++number) {
            Subgroup subgroup;
            if (const auto language = _language(*status, int(number)))
                subgroup.metadata = language_ltv(*language);
            // Added even without a language, so that NS states the board's count and each SM field
            // keeps its place.
            uri.subgroups.push_back(subgroup);
        }
    }

    try {
        // With the name already checked and no address set, what can still throw is an identifier
        // above 0xFFFFFF or a passphrase outside 1 to 16 octets.
        return ShareAnswer{Share{uri.text(), *name, *status->encrypted}, std::nullopt};
    } catch (const std::invalid_argument&) {
        return refuse(strings::SHARE_NOT_UNDERSTOOD);
    }
}

}  // namespace ostravel::bau
