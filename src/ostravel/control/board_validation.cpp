/*
 * Tests typed text and returns at the first rule it breaks. Callers get a sentence and not a
 * cleaned value, so whoever converts a USB ID field has to trim it again.
 */
#include "ostravel/control/board_validation.h"

#include "ostravel/control/source_validation.h"
#include "ostravel/strings.h"

namespace ostravel {

std::optional<QString> describe_board_name_problem(const QString& name)
{
    if (!is_plain_ascii(name))
        return QString::fromUtf8(strings::NAME_NOT_ASCII);
    if (name.contains(QLatin1Char('"')))
        return QString::fromUtf8(strings::NAME_QUOTE);
    if (_has_control_characters(name))
        return QString::fromUtf8(strings::NAME_CONTROL);
    // size() counts UTF-16 units, which equal bytes here because non-ASCII names were turned away
    // above. 31 characters pass, 32 do not.
    if (name.size() > BOARD_NAME_MAX_BYTES)
        return strings::fill(QString::fromUtf8(strings::BOARD_NAME_TOO_LONG),
                             {{QStringLiteral("longest"), QString::number(BOARD_NAME_MAX_BYTES)}});
    return std::nullopt;
}

std::optional<QString> describe_usb_id_problem(const QString& text, const QString& field)
{
    const QString value = trim_white_space(text);
    const strings::Fields named{{QStringLiteral("field"), field}};
    if (value.isEmpty())
        return strings::fill(QString::fromUtf8(strings::USB_ID_EMPTY), named);
    // The length sets the flag and the loop can only clear it: "12AB" passes, while "12345" fails
    // on length and "0x12" on its x.
    bool hex = value.size() <= USB_ID_DIGITS;
    for (const QChar c : value)
        hex = hex && is_hex_digit(c);
    if (!hex)
        return strings::fill(QString::fromUtf8(strings::USB_ID_NOT_HEX), named);
    return std::nullopt;
}

}  // namespace ostravel
