#pragma once
// A board's USB identity and device name as text: the one text form of a USB identifier pair,
// the reader of the USB ID answer, the USB ID line of the board panel, and the name by which
// every window names a board. All pure.
//
// The record-taking overloads accept any board record with `key`, `serial` and `firmware`
// fields; they read nothing else of it. The texts they return hold board text (device name,
// firmware version) unescaped: the label that shows them is plain text and the window passes
// them through shown_text first.

#include "ostravel/status/record.h"

#include <QString>

#include <optional>

namespace ostravel {

// "1915:530A": upper-case hexadecimal, each number at least four digits.
QString format_usb_id(const UsbIds& ids);

// One line with exactly two non-empty fields, each read in base 16 and within 0 to 65535.
std::optional<UsbIds> parse_usb_id(const Lines& lines);

// The USB ID line: the identifiers as read, or why they cannot be shown, and whether a stored
// pair takes effect at the next restart or the board no longer presents the default identity.
// No status gives the empty text. Nothing is read from a board `in_dfu` mode: identifiers it has
// not given show as a dash, not "Reading…".
QString describe_usb_id(const std::optional<QString>& firmware, const BoardStatus* status,
                        const std::optional<UsbIds>& stored = std::nullopt, bool in_dfu = false);

// Whether the board's device name has been answered (an empty name counts).
bool board_name_answered(const BoardStatus* status);

// "Name (identity)", or the identity alone: the serial number when non-empty, else the key.
QString board_display_name(const QString& key, const std::optional<QString>& serial,
                           const BoardStatus* status);

template <class Record>
QString describe_usb_id(const Record& record, const BoardStatus* status,
                        const std::optional<UsbIds>& stored = std::nullopt, bool in_dfu = false)
{
    return describe_usb_id(record.firmware, status, stored, in_dfu);
}

template <class Record>
QString board_display_name(const Record& record, const BoardStatus* status)
{
    return board_display_name(record.key, record.serial, status);
}

}  // namespace ostravel
