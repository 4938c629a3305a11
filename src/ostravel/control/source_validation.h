#pragma once
// The checks a user's text passes before it can go into an AT command: each returns the first
// problem as one catalogue sentence, or nothing when the text is acceptable. Pure functions.
//
// The text tests they share:
//   - a control character is one below U+0020, or U+007F (U+0080 to U+009F are not);
//   - plain ASCII is every character below U+0080. A text that is not plain ASCII is refused
//     before any length is compared, so a length in bytes is a length in characters;
//   - trimming removes white space at both ends only, by the set `is_white_space` names; a
//     passphrase is never trimmed.
//
//   describe_name_problem("Hall A")              -> nothing
//   describe_passphrase_problem("secret", "1.2.0") -> "the passphrase must be exactly 16 ..."
//   describe_identifier_problem(" a1b2 ")        -> nothing (trimmed here)

#include "ostravel/versions.h"

#include <QString>

#include <optional>

namespace ostravel {

inline constexpr int NAME_MIN_BYTES = 4;            // broadcast name
inline constexpr int NAME_MAX_BYTES = 32;
inline constexpr int SUBGROUP_NAME_MAX_BYTES = 32;  // stream name; no shortest
inline constexpr int IDENTIFIER_DIGITS = 6;         // broadcast identifier, hexadecimal
inline constexpr int LANGUAGE_LETTERS = 3;

// The white space trimmed from both ends of names, languages and identifiers: U+0009 to
// U+000D, U+001C to U+001F, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000. Not U+200B or U+FEFF, which are no white space.
bool is_white_space(char32_t c);
QString trim_white_space(const QString& text);

bool is_plain_ascii(const QString& text);
bool _has_control_characters(const QString& text);
bool is_hex_digit(QChar c);

// A broadcast name, already trimmed by the caller: plain ASCII, no double quote, no control
// character, NAME_MIN_BYTES to NAME_MAX_BYTES long, checked in that order.
std::optional<QString> describe_name_problem(const QString& name);
// A stream name, already trimmed by the caller: as a broadcast name, but the empty name passes.
std::optional<QString> describe_subgroup_name_problem(const QString& name);
// A language code, already trimmed by the caller: exactly three letters a to z.
std::optional<QString> describe_language_problem(const QString& code);
// A broadcast identifier, trimmed here: one to six hexadecimal digits, no "0x".
std::optional<QString> describe_identifier_problem(const QString& text);
// A passphrase, never trimmed, against the lengths the firmware takes. The empty passphrase
// passes: whether one is needed is the caller's question.
std::optional<QString> describe_passphrase_problem(const QString& code,
                                                   const versions::Firmware& firmware);

}  // namespace ostravel
