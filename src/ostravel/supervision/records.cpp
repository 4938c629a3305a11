/*
 * Derives board keys, firmware text and the wording shown in panels and logs from plain values.
 * Each function works from its arguments alone and keeps no state that changes between calls. The
 * supervisor looks its records up by these keys, so a key must come out the same each time a port
 * is listed; identity_key goes through serial_key for that reason.
 */
#include "ostravel/supervision/records.h"

#include "ostravel/sessionlog/redact.h"

#include <QRegularExpression>

#include <tuple>

namespace ostravel {

QString to_text(BoardState state)
{
    switch (state) {
    case BoardState::Identifying:
        return QStringLiteral("identifying");
    case BoardState::Connected:
        return QStringLiteral("connected");
    case BoardState::Unresponsive:
        return QStringLiteral("unresponsive");
    case BoardState::Unavailable:
        return QStringLiteral("unavailable");
    case BoardState::Disconnected:
        return QStringLiteral("disconnected");
    case BoardState::InDfuMode:
        return QStringLiteral("in DFU mode");
    case BoardState::Updating:
        return QStringLiteral("updating");
    }
    // Reached only by a value outside the enumerators, since each of those returns above.
    return QString();
}

QString serial_key(const QString& serial)
{
    // Serial number "port:COM3" becomes "serial:port:COM3", which no path key can equal. One
    // starting with "serial:" is prefixed too, or a board whose serial number really is
    // "serial:port:COM3" would share that key.
    if (serial.startsWith(u"port:") || serial.startsWith(u"serial:"))
        return QStringLiteral("serial:") + serial;
    return serial;
}

BoardKey identity_key(const PortDescription& port)
{
    if (port.serial_number && !port.serial_number->isEmpty())
        return {serial_key(*port.serial_number), true, port.serial_number};
    return {QStringLiteral("port:") + port.device, false, std::nullopt};
}

FirmwareAnswer parse_cgmr(const QStringList& lines)
{
    FirmwareAnswer answer;
    answer.detail = lines;
    if (lines.isEmpty())
        return answer;
    const QString& first = lines.first();
    // Needs at least one character between the quotes, so an answer ending in "" falls through to
    // the colon rule.
    static const QRegularExpression quoted_text(QStringLiteral("\"([^\"]+)\""));
    const QRegularExpressionMatch match = quoted_text.match(first);
    if (match.hasMatch()) {
        answer.firmware = match.captured(1);
    } else {
        // For "+CGMR: 1.2" the colon is at 5, so mid(6) gives " 1.2" and trimming leaves "1.2".
        const qsizetype colon = first.indexOf(u':');
        answer.firmware = (colon < 0 ? first : first.mid(colon + 1)).trimmed();
    }
    return answer;
}

QString describe_open_failure(const QString& message, bool permission_denied)
{
    const QString text = message.isEmpty() ? QStringLiteral("PortOpenError") : message;
    // Lower case serves the matching only; an unmatched message is returned in its own case.
    const QString lower = text.toLower();
    if (permission_denied || lower.contains(u"permission") || lower.contains(u"access is denied")) {
        return QStringLiteral("the port is already open in another application (an earlier copy of this "
                              "tool, or a serial terminal) \u2014 or you lack permission to open it");
    }
    return text;
}

bool operator==(const UnclaimedPort& a, const UnclaimedPort& b)
{
    return std::tie(a.device, a.description, a.is_dfu, a.serial) == std::tie(b.device, b.description, b.is_dfu, b.serial);
}

QString quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes go first, or those put before quotes would be doubled in turn: a'b\c becomes
    // a\'b\\c.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + shown_text(escaped) + u'\'';
}

QString quoted_list(const QStringList& texts)
{
    QStringList parts;
    for (const QString& text : texts)
        parts << quoted(text);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

}  // namespace ostravel

namespace ostravel {

QString retry_text(const std::optional<double>& retry)
{
    return retry ? at::seconds_text(*retry) : QStringLiteral("None");
}

}  // namespace ostravel
