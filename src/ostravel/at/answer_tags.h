#pragma once
// Whose answer a line is. Most answer lines begin with the name of the command they answer, as a
// tag ("+USBID: 1915,530A" answers "AT+USBID?"). While an earlier command's answer may still be
// owed, an answer holding a line tagged with the name of another command of the set this tool
// speaks is taken for what is left of that earlier answer: it came late, or a program that ended
// mid-command left it behind. Untagged lines, unknown tags and a command's own tag tell nothing,
// whatever form a board gives its answers. The same tags, and the order in which a board answers,
// tell which of several commands that gave up each late answer can belong to. So does an answer's
// shape: a query that reads a value always answers "OK" with a line that holds it, so a bare
// "OK" is never a query's. Refusals ("ERROR", "+CME ERROR: n") may be any command's.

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

// The name `command` is written with ("BTDEVNAME" for "AT+BTDEVNAME?"); empty for a command
// without one ("ATE0").
QByteArray command_name(const QString& command);

// Whether an "OK" to `command` always comes with an answer line: the reading queries in the
// forms this tool sends them ("AT+USBID?", "AT+PBSRCSTATE=0", "AT+PBSRCCONF=0,\"NAME\"",
// "AT+PBSNKSTATE") and the firmware query. Setters, the create (whose answer may lack the number
// it reports), scans and explores may answer a bare "OK".
bool answers_with_a_line(const QString& command);

// Whether `answer` (received lines, stripped, its final line last) can be the answer to
// `command`: it holds no line tagged for another command, and it is not a bare "OK" (nothing but
// the command's echo before it) to a command that answers with a line.
bool may_answer(const QString& command, const std::vector<QByteArray>& answer);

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
// commands in order, skipping the commands never answered; an answer only fits a command it
// may_answer. An answer that can be one command's alone is that
// command's beyond doubt; one that fits none belongs to none of them.
std::vector<std::vector<size_t>> fitting_commands(const std::vector<LateCandidate>& commands,
                                                  const std::vector<std::vector<QByteArray>>& answers);

}  // namespace ostravel::at
