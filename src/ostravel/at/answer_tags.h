#pragma once
// Whose answer a line is. Most answer lines begin with the name of the command they answer, as
// a tag ("+USBID: 1915,530A" answers "AT+USBID?"). A line tagged with the name of another command
// of the set this tool speaks cannot belong to the answer of the command just sent: it is what is
// left of an earlier command's answer, which came late or was left behind by a program that
// ended mid-command. Untagged lines, unknown tags and a command's own tag tell nothing.

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace ostravel::at {

// The names of the commands this tool sends that are written "AT+<name>"; each is also the tag
// its answer lines may carry.
inline constexpr std::array<const char*, 23> COMMAND_NAMES{
    "CGMR",        "AUDDEVLIST",  "AUDDEVSET",    "BTDEVNAME",   "USBID",      "PBSRCSTATE",
    "PBSRCCONF",   "PBGRPCONF",   "PBSTRMCONF",   "PBSNKSTATE",  "PBSNKCONF",  "PBSRCDEL",
    "PBSRCCREATE", "PBSRCSTART",  "PBSRCSTOP",    "PBSNKSCAN",   "PBSNKEXPLORE", "PBSNKSTART",
    "PBSNKSTOP",   "CONFSAVE",    "REBOOT",       "CONFDEF",     "DFU"};

// Whether `line` (a received line, stripped) is tagged "+<name>:" with one of COMMAND_NAMES other
// than the name `command` is written with. Every known tag is another command's for a command
// without a name of its own ("ATE0").
bool belongs_to_another_command(const QString& command, const QByteArray& line);

// Whether any of `lines` belongs to another command.
bool holds_another_commands_line(const QString& command, const std::vector<QByteArray>& lines);

}  // namespace ostravel::at
