#pragma once
// Whose answer a line is. Most answer lines begin with the name of the command they answer, as a
// tag ("+USBID: 1915,530A" answers "AT+USBID?"). While an earlier command's answer may still be
// owed, an answer holding a line tagged with the name of another command of the set this tool
// speaks is taken for what is left of that earlier answer: it came late, or a program that ended
// mid-command left it behind. Untagged lines, unknown tags and a command's own tag tell nothing,
// whatever form a board gives its answers.

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace ostravel::at {

// The names of the commands this tool sends that are written "AT+<name>"; each is also the tag
// its answer lines may carry.
inline constexpr std::array<const char*, 23> COMMAND_NAMES{
    "CGMR", "AUDDEVLIST", "AUDDEVSET", "BTDEVNAME", "USBID",
    "PBSRCSTATE", "PBSRCCONF", "PBGRPCONF", "PBSTRMCONF", "PBSRCCREATE", "PBSRCDEL", "PBSRCSTART", "PBSRCSTOP",
    "PBSNKSTATE", "PBSNKCONF", "PBSNKSCAN", "PBSNKEXPLORE", "PBSNKSTART", "PBSNKSTOP",
    "CONFSAVE", "REBOOT", "CONFDEF", "DFU"};

// Whether one of `lines` (received lines, stripped) is tagged "+<name>:" with one of
// COMMAND_NAMES other than the name `command` is written with. For a command without a name of
// its own ("ATE0") every known tag is another command's.
bool holds_another_commands_line(const QString& command, const std::vector<QByteArray>& lines);

}  // namespace ostravel::at
