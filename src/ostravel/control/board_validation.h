#pragma once
// The checks of the two texts a user types for a board as a whole: its Bluetooth device name
// and one field of its USB identifier pair. Each returns the first problem as one catalogue
// sentence, or nothing when the text is acceptable.

#include <QString>

#include <optional>

namespace ostravel {

inline constexpr int BOARD_NAME_MAX_BYTES = 31;  // one less than a broadcast name
inline constexpr int USB_ID_DIGITS = 4;

// Plain ASCII, no double quote, no control character, at most BOARD_NAME_MAX_BYTES, in that
// order. Not trimmed here (the caller trims); the empty name passes.
std::optional<QString> describe_board_name_problem(const QString& name);
// One to USB_ID_DIGITS hexadecimal digits once trimmed, with no "0x". `field` names the field
// in the sentence ("vendor ID", "product ID").
std::optional<QString> describe_usb_id_problem(const QString& text, const QString& field);

}  // namespace ostravel
