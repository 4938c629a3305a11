/*
 * Turns USB identifiers and device names into text, and the board's identifier answer back into
 * numbers. parse_usb_id accepts an answer whole or not at all, and format_usb_id writes a pair in
 * the same base. describe_usb_id picks one sentence by precedence: a firmware floor first, then a
 * stored pair, then a changed identity, then the bare line. Nothing here keeps state, so each text
 * depends on the arguments alone.
 */
#include "ostravel/status/usb_texts.h"

#include "ostravel/supervision/discovery.h"
#include "ostravel/status/parsers.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"
#include "ostravel/at/protocol.h"

namespace ostravel {

namespace {

// The identity a board presents until its USB identifiers are changed.
constexpr UsbIds DEFAULT_USB_IDS{DEFAULT_VID, DEFAULT_PID};

QString hex4(int n)
{
    // Padding only adds zeros: 10 becomes "000A" and 21258 becomes "530A".
    return QString::number(n, 16).toUpper().rightJustified(4, u'0');
}

}  // namespace

QString format_usb_id(const UsbIds& ids)
{
    return hex4(ids.vendor) + u':' + hex4(ids.product);
}

std::optional<UsbIds> parse_usb_id(const Lines& lines)
{
    if (lines.size() != 1)
        return std::nullopt;
    std::vector<QString> fields;
    for (const QString& f : at::split_fields(lines.front())) {
        // Empty fields are dropped before counting, so stray separators do no harm, but a third
        // non-empty field rejects the line.
        if (!f.isEmpty())
            fields.push_back(f);
    }
    if (fields.size() != 2)
        return std::nullopt;
    const auto vid = read_integer(fields[0], 16);
    const auto pid = read_integer(fields[1], 16);
    // The range test comes before the casts to int, so no wide value is cut down: FFFF passes,
    // 10000 (65536) is rejected.
    const auto in_range = [](const std::optional<qint64>& n) { return n && *n >= 0 && *n <= 0xFFFF; };
    if (!in_range(vid) || !in_range(pid))
        return std::nullopt;
    return UsbIds{static_cast<int>(*vid), static_cast<int>(*pid)};
}

QString describe_usb_id(const std::optional<QString>& firmware, const BoardStatus* status,
                        const std::optional<UsbIds>& stored, bool in_dfu)
{
    if (!status)
        return QString();
    const QString caption = QString(USB_ID_CAPTION);
    // The floor outranks everything below, so neither a reading nor a stored pair is mentioned
    // with it.
    if (status->usb_id_floored) {
        return strings::fill(strings::USB_ID_FLOORED,
                             {{"caption", caption}, {"firmware", firmware.value_or(QString())}});
    }
    // A failed read is not unread: it takes the ordinary line, where display() adds the failure.
    const bool unread = !is_answered(status->usb_id);
    const QString line = unread
        ? strings::fill(strings::USB_ID_UNREAD, {{"caption", caption}, {"reading", unread_text(!in_dfu)}})
        : strings::fill(strings::USB_ID_LINE,
                        {{"caption", caption}, {"reading", status->usb_id.display(!in_dfu)}});
    if (stored.has_value()) {
        // When the identifiers read already equal the stored pair, the line shows them and the
        // pair is not repeated.
        if (!unread && status->usb_ids == stored)
            return strings::fill(strings::USB_ID_PENDING_READ, {{"line", line}});
        return strings::fill(strings::USB_ID_PENDING,
                             {{"line", line}, {"stored", format_usb_id(*stored)}});
    }
    // Reached only without a stored pair, so a pending change is never also reported as a changed
    // identity.
    if (!unread && status->usb_ids.has_value() && *status->usb_ids != DEFAULT_USB_IDS)
        return strings::fill(strings::USB_ID_CHANGED, {{"line", line}});
    return line;
}

bool board_name_answered(const BoardStatus* status)
{
    // Only a text counts; unlike is_answered(), an error alone does not.
    return status && status->device_name.text.has_value();
}

QString board_display_name(const QString& key, const std::optional<QString>& serial,
                           const BoardStatus* status)
{
    const QString identity = serial.has_value() && !serial->isEmpty() ? *serial : key;
    if (!status)
        return identity;
    const Reading& reading = status->device_name;
    // Such texts are not names the board was given, so the identity stands alone.
    if (reading.unrecognised || reading.placeholder)
        return identity;
    // A name of blanks only trims to nothing and falls back to the identity.
    const QString name = reading.text.value_or(QString()).trimmed();
    if (name.isEmpty())
        return identity;
    return strings::fill(strings::BOARD_NAMED, {{"name", name}, {"identity", identity}});
}

}  // namespace ostravel
