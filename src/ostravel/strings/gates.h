/*
 * Holds the wording for firmware limits as constants, some complete and some with named gaps.
 * Short clauses are built to sit inside longer ones: a feature word goes into a floor clause, a
 * length rule into the fixed-length clause, a flag sentence into the tip. Since fill() does not
 * scan what it inserts, the inner text must be filled before it is passed to the outer one. A
 * placeholder renamed here but not in the fields given to fill() would show on screen with its
 * braces.
 */
#pragma once
// Catalogue texts: firmware gates.
//
// The clauses that say which firmware a feature needs and what the board reports, the
// feature words they name, the passphrase length rules, and the version flag with its
// sentence. The versions module fills most of them.
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

namespace ostravel::strings {

inline constexpr char FIRMWARE_UNREADABLE[] = "unreadable";
// The feature words are singular phrases in lower case, because "needs" follows them in
// FLOOR_NEEDS.
inline constexpr char FEATURE_LISTENER_ROLE[] = "the sink role";
inline constexpr char FEATURE_TYPED_TARGET[] = "starting a sink on a typed name";
inline constexpr char FEATURE_SCAN[] = "the broadcast scan";
inline constexpr char FEATURE_INSPECTION[] = "the broadcast inspection";
inline constexpr char FLOOR_NEEDS[] =
    "{feature} needs firmware {floor}, and this board reports {firmware}";
inline constexpr char FLOOR_IDENTIFIER[] =
    "the broadcast identifier needs firmware {floor}, and this board reports {firmware}";
inline constexpr char FLOOR_ENCRYPTION[] =
    "broadcast encryption needs firmware {floor}, and this board reports {firmware}";
// The _UNSET texts have no {floor}, so they can be used where there is no version to name.
inline constexpr char FLOOR_ENCRYPTION_UNSET[] =
    "broadcast encryption is not supported on this board's firmware ({firmware})";
inline constexpr char FLOOR_STREAM_LANGUAGE[] =
    "a stream language needs firmware {floor}, and this board reports {firmware}";
inline constexpr char FLOOR_STREAM_NAME[] =
    "a stream name needs firmware {floor}, and this board reports {firmware}";
// The two literals join into one text; the space after "it" keeps the words apart.
inline constexpr char FLOOR_SINK_CONFIG[] =
    "a sink's side and language need firmware {floor}, and this board reports {firmware}: it "
    "plays the broadcast's first stream";
inline constexpr char FLOOR_DUAL_MONO[] =
    "dual mono needs firmware {floor}, and this board reports {firmware}";
inline constexpr char FLOOR_USB_ID_WRITE[] =
    "changing the USB ID needs firmware {floor}, and this board reports {firmware}";
inline constexpr char FLOOR_PRESET_24K[] =
    "the 24 kHz quality needs firmware {floor}, and this board reports {firmware}";
inline constexpr char FLOOR_SECOND_STREAM_UNSET[] =
    "dual mono is not supported on this board's firmware ({firmware}): a sink plays only one "
    "of them";
inline constexpr char PASSPHRASE_EXACT[] = "exactly {length} characters";
inline constexpr char PASSPHRASE_RANGE[] = "{shortest}–{longest} characters";
// With "exactly 16 characters" as the hint this reads "exactly 16 characters, the one length this
// board's firmware (…) accepts".
inline constexpr char PASSPHRASE_FIXED_CLAUSE[] =
    "{hint}, the one length this board's firmware ({firmware}) accepts";
inline constexpr char FLAG_UNREADABLE[] = "unreadable version";
// The flag sentences end without a full stop because VERSION_FLAG_TIP puts one after {sentence}.
inline constexpr char FLAG_UNREADABLE_SENTENCE[] =
    "The board reports a firmware version this application cannot read (\"{firmware}\")";
inline constexpr char FLAG_OLDER[] = "older than validated";
inline constexpr char FLAG_OLDER_SENTENCE[] =
    "The board reports firmware {firmware}, older than {validated}, the version this "
    "application is validated against";
inline constexpr char FLOOR_NOTE[] = "{clause} (firmware release notes)";
inline constexpr char VERSION_FLAG[] = "⚠ {word}";
inline constexpr char VERSION_FLAG_TIP[] =
    "{sentence}. Update it with Update… beside the version, using the image files you supply.";

}  // namespace ostravel::strings
