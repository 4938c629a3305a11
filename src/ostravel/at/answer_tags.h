#pragma once
// Whose answer a line is. Most answer lines begin with the name of the command they answer, as a
// tag ("+USBID: 1915,530A" answers "AT+USBID?"). While an earlier command's answer may still be
// owed, an answer holding a line tagged with the name of another command of the set this tool
// speaks is taken for what is left of that earlier answer: it came late, or a program that ended
// mid-command left it behind. Untagged lines, unknown tags and a command's own tag tell nothing,
// whatever form a board gives its answers. The same tags, and the order in which a board answers,
// tell which of several commands that gave up each late answer can belong to.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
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

// A command whose late answer may come: its text, and how many of the late answers had come
// before it was written (none of those can be its answer).
struct LateCandidate
{
    QString command;
    size_t answers_before = 0;
};

// For each of `answers` (each the lines of one answer, its final line last; oldest first), the
// indices of the `commands` (oldest first) it can be the answer to, in ascending order. A board
// answers each command at most once and in the order written, so the answers are paired with
// commands in order, skipping the commands never answered; an answer holding a line tagged for
// another command can only be that command's. An answer that can be one command's alone is that
// command's beyond doubt; one that fits none belongs to none of them.
std::vector<std::vector<size_t>> fitting_commands(const std::vector<LateCandidate>& commands,
                                                  const std::vector<std::vector<QByteArray>>& answers);

}  // namespace ostravel::at
