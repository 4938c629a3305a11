#include "ostravel/at/answer_tags.h"

namespace ostravel::at {

namespace {

// The name of "AT+<name>", "AT+<name>?" or "AT+<name>=..."; empty for any other command.
QByteArray own_name(const QString& command)
{
    if (!command.startsWith(QLatin1String("AT+")))
        return {};
    qsizetype end = 3;
    while (end < command.size() && command.at(end) != u'=' && command.at(end) != u'?')
        ++end;
    return command.mid(3, end - 3).toLatin1();
}

bool tagged_for_another(const QByteArray& own, const QByteArray& line)
{
    if (!line.startsWith('+'))
        return false;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    const QByteArray tag = line.mid(1, colon - 1);
    if (tag == own)
        return false;
    for (const char* name : COMMAND_NAMES)
        if (tag == name)
            return true;
    return false;
}

}  // namespace

bool holds_another_commands_line(const QString& command, const std::vector<QByteArray>& lines)
{
    const QByteArray own = own_name(command);
    for (const QByteArray& line : lines)
        if (tagged_for_another(own, line))
            return true;
    return false;
}

}  // namespace ostravel::at
