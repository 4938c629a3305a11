#pragma once
// Which features a board's firmware offers, decided from the version text the board reported,
// and the clauses that say why a feature is withheld. Pure functions over named constants.
//
// A firmware text is the version exactly as the board answered it, absent while there is none.
// `predates` never counts an unreadable version as older, so a feature it gates stays offered;
// encryption, the second stream and short passphrases are instead withheld from a board whose
// version cannot be read. Floors and the validated version are shown as users know the
// releases (1.2.1 and 1.2.2 shipped as 1.3); the board's own text is always shown as reported.

#include "ostravel/strings/gates.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

namespace ostravel::versions {

struct Version
{
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;

    constexpr auto key() const { return std::make_tuple(major, minor, patch); }
    friend constexpr bool operator==(const Version& a, const Version& b) { return a.key() == b.key(); }
    friend constexpr bool operator!=(const Version& a, const Version& b) { return !(a == b); }
    friend constexpr bool operator<(const Version& a, const Version& b) { return a.key() < b.key(); }
};

using Firmware = std::optional<QString>;

inline constexpr Version VALIDATED_FIRMWARE{1, 3, 0};
// Releases that shipped under another number; used only to show a floor, never to compare.
inline constexpr std::array<std::pair<Version, Version>, 2> RELEASED_AS = {{
    {{1, 2, 1}, {1, 3, 0}},
    {{1, 2, 2}, {1, 3, 0}},
}};

// The one passphrase length firmware before CODE_PADDING_FLOOR accepts, and the range after.
inline constexpr int CODE_FIXED_LENGTH = 16;
struct PassphraseLength
{
    int shortest = 0;
    int longest = 0;
    friend bool operator==(const PassphraseLength& a, const PassphraseLength& b)
    {
        return a.shortest == b.shortest && a.longest == b.longest;
    }
};
inline constexpr PassphraseLength CODE_RANGE{4, 16};

inline constexpr Version LISTENER_FLOOR{1, 2, 0};
inline constexpr Version SINK_STATE_FLOOR{1, 2, 1};
inline constexpr Version SINK_CONFIG_FLOOR{1, 2, 2};
inline constexpr Version SINK_REPLACES_SOURCE_FLOOR{1, 2, 2};
inline constexpr Version SINK_START_BY_ID_FLOOR{1, 2, 2};
inline constexpr Version PRESET_24K_FLOOR{1, 2, 2};
inline constexpr Version USBID_FLOOR{1, 1, 0};
inline constexpr Version SUBGROUP_CONFIG_FLOOR{1, 1, 0};
inline constexpr Version SUBGROUP_NAME_FLOOR{1, 2, 2};
inline constexpr Version DUAL_MONO_FLOOR{1, 2, 0};
// Absent would mean no firmware offers the second stream (dual mono).
inline constexpr std::optional<Version> SECOND_STREAM_FLOOR = Version{1, 2, 2};
inline constexpr Version BROADCAST_ID_FLOOR{1, 2, 0};
// Absent would mean no firmware offers encryption.
inline constexpr std::optional<Version> ENCRYPTION_FLOOR = Version{1, 2, 0};
// Absent would mean every firmware needs exactly CODE_FIXED_LENGTH characters.
inline constexpr std::optional<Version> CODE_PADDING_FLOOR = Version{1, 2, 1};

// Reads "major.minor[.patch]" at the start of the text, after trimming white space; anything
// may follow. No number may have a leading zero, and the last number taken may not be followed
// by an ASCII digit. A number too large for 64 bits makes the text unreadable.
std::optional<Version> parse_version(const std::optional<QString>& text);

// True only when the text reads as a version older than `floor`.
bool predates(const Firmware& firmware, Version floor);

// True when the floor is absent, the text is unreadable or the version is older than it.
bool encryption_withheld(const Firmware& firmware,
                         std::optional<Version> floor = ENCRYPTION_FLOOR);
bool split_withheld(const Firmware& firmware, std::optional<Version> floor = SECOND_STREAM_FLOOR);

// (16, 16) unless the version reads and is at least the padding floor, then CODE_RANGE.
PassphraseLength passphrase_length(const Firmware& firmware,
                                   std::optional<Version> padding_floor = CODE_PADDING_FLOOR);
// "exactly 16 characters" or "4–16 characters".
QString passphrase_length_hint(const Firmware& firmware,
                               std::optional<Version> padding_floor = CODE_PADDING_FLOOR);
// The hint, and for a single length also the firmware that holds the board to it.
QString passphrase_length_clause(const Firmware& firmware,
                                 std::optional<Version> padding_floor = CODE_PADDING_FLOOR);

// "<feature> needs firmware <floor>, and this board reports <firmware>" and its kin. Callers
// show them where `predates` holds; an absent or empty text shows as "unreadable".
QString sink_floor_clause(const Firmware& firmware,
                          const QString& feature = QString(strings::FEATURE_LISTENER_ROLE));
QString sink_name_floor_clause(const Firmware& firmware);
QString usb_id_write_floor_clause(const Firmware& firmware);
QString identifier_floor_clause(const Firmware& firmware);
QString subgroup_floor_clause(const Firmware& firmware);
QString subgroup_name_floor_clause(const Firmware& firmware);
QString sink_config_floor_clause(const Firmware& firmware);
QString preset_24k_floor_clause(const Firmware& firmware);
QString dual_mono_floor_clause(const Firmware& firmware);
// These two go with the withheld tests, which also hold for an unreadable version.
QString encryption_floor_clause(const Firmware& firmware,
                                std::optional<Version> floor = ENCRYPTION_FLOOR);
QString second_stream_floor_clause(const Firmware& firmware,
                                   std::optional<Version> floor = SECOND_STREAM_FLOOR);

// The flag shown beside a firmware version that cannot be read or is older than the validated
// one, with the sentence of its tooltip (without a full stop); absent for an absent or empty
// text and for a version the application is validated against.
struct FlagReason
{
    QString flag;
    QString sentence;
    friend bool operator==(const FlagReason& a, const FlagReason& b)
    {
        return a.flag == b.flag && a.sentence == b.sentence;
    }
};
std::optional<FlagReason> flag_reason(const Firmware& firmware);

}  // namespace ostravel::versions
