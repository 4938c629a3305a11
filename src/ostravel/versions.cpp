/*
 * Turns a board's version text into numbers, compares them with feature floors and words the
 * reasons for a refusal. The comparisons all go through parse_version, but they part on a text it
 * cannot read: predates answers false, withheld answers true. Most clause builders do not test the
 * version themselves, so a caller must have found the feature unavailable before showing one.
 * Nothing is stored between calls.
 */
#include "ostravel/versions.h"

#include "ostravel/strings.h"

#include <limits>

namespace ostravel::versions {

namespace {

// False past the end, so callers need no bounds check. The test is for ASCII digits because
// read_number subtracts u'0' from what passes.
bool is_ascii_digit(const QString& text, qsizetype at)
{
    return at < text.size() && text.at(at) >= u'0' && text.at(at) <= u'9';
}

// One number at `at`: a lone 0, or a digit 1 to 9 and every ASCII digit after it. Absent when
// there is none, and also when it is too large for 64 bits, which `too_large` then tells.
std::optional<std::uint64_t> read_number(const QString& text, qsizetype& at, bool* too_large = nullptr)
{
    if (!is_ascii_digit(text, at))
        return std::nullopt;
    // A zero ends the number at once: "05" reads as 0 with `at` left on the 5, and parse_version
    // rejects the digit that follows.
    if (text.at(at) == u'0') {
        ++at;
        return 0;
    }
    std::uint64_t value = 0;
    constexpr auto limit = std::numeric_limits<std::uint64_t>::max();
    while (is_ascii_digit(text, at)) {
        const auto digit = std::uint64_t(text.at(at).unicode() - u'0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With value
        // 1844674407370955161 a digit 5 still fits, giving exactly the limit, while a digit 6 does
        // not. On failure `at` stays inside the number, so the caller must not read on from it.
        if (value > (limit - digit) / 10) {
            if (too_large)
                *too_large = true;
            return std::nullopt;
        }
        value = value * 10 + digit;
        ++at;
    }
    return value;
}

// Swaps a version for the number it was released under, then leaves out a zero patch: 1.2.2 shows
// as "1.3", 1.2.0 as "1.2".
QString dotted(Version version)
{
    for (const auto& [was, shown] : RELEASED_AS) {
        if (was == version) {
            version = shown;
            break;
        }
    }
    QString out = QString::number(version.major) + u'.' + QString::number(version.minor);
    if (version.patch != 0)
        out += u'.' + QString::number(version.patch);
    return out;
}

QString reported_or_unreadable(const Firmware& firmware)
{
    if (!firmware || firmware->isEmpty())
        return QString(strings::FIRMWARE_UNREADABLE);
    return *firmware;
}

QString floor_clause(const char* text, Version floor, const Firmware& firmware)
{
    return strings::fill(text, {{"floor", dotted(floor)}, {"firmware", reported_or_unreadable(firmware)}});
}

bool withheld(const Firmware& firmware, std::optional<Version> floor)
{
    // Checked first because it holds for every firmware, and because the floor is dereferenced
    // below.
    if (!floor)
        return true;
    const auto version = parse_version(firmware);
    return !version || *version < *floor;
}

}  // namespace

std::optional<Version> parse_version(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QString stripped = text->trimmed();
    qsizetype at = 0;
    Version version;
    const auto major = read_number(stripped, at);
    // The dot is compulsory: "1" and "v1.3" both stop here.
    if (!major || at >= stripped.size() || stripped.at(at) != u'.')
        return std::nullopt;
    ++at;
    const auto minor = read_number(stripped, at);
    if (!minor)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    // The patch is optional: one that cannot be taken whole is dropped, and then the minor
    // number must be the last number of the version. A patch that is there but too large is
    // no version at all, as a major or minor number would be: reading it as absent would make
    // a release older than it is.
    if (at < stripped.size() && stripped.at(at) == u'.') {
        // The patch is read through its own position, so that dropping it leaves `at` on the dot.
        // "1.3.x" and "1.3.05" both read as 1.3.0, the latter because its patch 0 is followed by a
        // digit.
        qsizetype after = at + 1;
        bool too_large = false;
        const auto patch = read_number(stripped, after, &too_large);
        if (too_large)
            return std::nullopt;
        if (patch && !is_ascii_digit(stripped, after)) {
            version.patch = *patch;
            at = after;
        }
    }
    // Catches a minor number with a leading zero: in "1.02" the minor reads as 0 and the 2 is left
    // over.
    if (is_ascii_digit(stripped, at))
        return std::nullopt;
    return version;
}

bool predates(const Firmware& firmware, Version floor)
{
    const auto version = parse_version(firmware);
    return version && *version < floor;
}

bool encryption_withheld(const Firmware& firmware, std::optional<Version> floor)
{
    return withheld(firmware, floor);
}

bool split_withheld(const Firmware& firmware, std::optional<Version> floor)
{
    return withheld(firmware, floor);
}

PassphraseLength passphrase_length(const Firmware& firmware, std::optional<Version> padding_floor)
{
    // An unreadable version gets the fixed length, which also lies within CODE_RANGE, so a
    // passphrase of that length fits both answers.
    if (withheld(firmware, padding_floor))
        return {CODE_FIXED_LENGTH, CODE_FIXED_LENGTH};
    return CODE_RANGE;
}

QString passphrase_length_hint(const Firmware& firmware, std::optional<Version> padding_floor)
{
    const auto length = passphrase_length(firmware, padding_floor);
    if (length.shortest == length.longest)
        return strings::fill(strings::PASSPHRASE_EXACT, {{"length", QString::number(length.shortest)}});
    return strings::fill(strings::PASSPHRASE_RANGE, {{"shortest", QString::number(length.shortest)},
                                                     {"longest", QString::number(length.longest)}});
}

QString passphrase_length_clause(const Firmware& firmware, std::optional<Version> padding_floor)
{
    const QString hint = passphrase_length_hint(firmware, padding_floor);
    // Asked with the same arguments as the hint, so the two agree on whether there is one length
    // or a range. A range is not a restriction by the firmware, so its clause leaves the firmware
    // out.
    const auto length = passphrase_length(firmware, padding_floor);
    if (length.shortest != length.longest)
        return hint;
    return strings::fill(strings::PASSPHRASE_FIXED_CLAUSE,
                         {{"hint", hint}, {"firmware", reported_or_unreadable(firmware)}});
}

QString sink_floor_clause(const Firmware& firmware, const QString& feature)
{
    // `feature` changes the wording alone; the floor shown is LISTENER_FLOOR whatever is passed.
    return strings::fill(strings::FLOOR_NEEDS, {{"feature", feature},
                                                {"floor", dotted(LISTENER_FLOOR)},
                                                {"firmware", reported_or_unreadable(firmware)}});
}

QString sink_name_floor_clause(const Firmware& firmware)
{
    return strings::fill(strings::FLOOR_NEEDS, {{"feature", strings::FEATURE_TYPED_TARGET},
                                                {"floor", dotted(SINK_START_BY_ID_FLOOR)},
                                                {"firmware", reported_or_unreadable(firmware)}});
}

QString usb_id_write_floor_clause(const Firmware& firmware)
{
    return floor_clause(strings::FLOOR_USB_ID_WRITE, USBID_FLOOR, firmware);
}

QString identifier_floor_clause(const Firmware& firmware)
{
    return floor_clause(strings::FLOOR_IDENTIFIER, BROADCAST_ID_FLOOR, firmware);
}

QString subgroup_floor_clause(const Firmware& firmware)
{
    return floor_clause(strings::FLOOR_STREAM_LANGUAGE, SUBGROUP_CONFIG_FLOOR, firmware);
}

QString subgroup_name_floor_clause(const Firmware& firmware)
{
    return floor_clause(strings::FLOOR_STREAM_NAME, SUBGROUP_NAME_FLOOR, firmware);
}

QString sink_config_floor_clause(const Firmware& firmware)
{
    return floor_clause(strings::FLOOR_SINK_CONFIG, SINK_CONFIG_FLOOR, firmware);
}

QString preset_24k_floor_clause(const Firmware& firmware)
{
    return floor_clause(strings::FLOOR_PRESET_24K, PRESET_24K_FLOOR, firmware);
}

QString dual_mono_floor_clause(const Firmware& firmware)
{
    return floor_clause(strings::FLOOR_DUAL_MONO, DUAL_MONO_FLOOR, firmware);
}

QString encryption_floor_clause(const Firmware& firmware, std::optional<Version> floor)
{
    // Without a floor there is no version to name, so another sentence is used.
    if (!floor)
        return strings::fill(strings::FLOOR_ENCRYPTION_UNSET, {{"firmware", reported_or_unreadable(firmware)}});
    return floor_clause(strings::FLOOR_ENCRYPTION, *floor, firmware);
}

QString second_stream_floor_clause(const Firmware& firmware, std::optional<Version> floor)
{
    if (!floor)
        return strings::fill(strings::FLOOR_SECOND_STREAM_UNSET, {{"firmware", reported_or_unreadable(firmware)}});
    // Shares its sentence with dual_mono_floor_clause but shows the floor passed in: by default
    // 1.2.2, shown as 1.3, where the other shows 1.2.
    return floor_clause(strings::FLOOR_DUAL_MONO, *floor, firmware);
}

std::optional<FlagReason> flag_reason(const Firmware& firmware)
{
    // Must come before parsing, which answers alike for a missing text and an unreadable one. A
    // text of blanks alone is not empty and does get the unreadable flag.
    if (!firmware || firmware->isEmpty())
        return std::nullopt;
    const auto version = parse_version(firmware);
    if (!version) {
        return FlagReason{strings::FLAG_UNREADABLE,
                          strings::fill(strings::FLAG_UNREADABLE_SENTENCE, {{"firmware", *firmware}})};
    }
    // Compares the numbers as reported, without RELEASED_AS, so a board reporting 1.2.2 is flagged
    // as older than 1.3.0.
    if (*version < VALIDATED_FIRMWARE) {
        return FlagReason{strings::FLAG_OLDER,
                          strings::fill(strings::FLAG_OLDER_SENTENCE, {{"firmware", *firmware},
                                                                       {"validated", dotted(VALIDATED_FIRMWARE)}})};
    }
    return std::nullopt;
}

}  // namespace ostravel::versions
