#pragma once
// The stateless rules of the AT line protocol a board speaks on its command port: line speed and
// default answer time-out, which line ends an answer, how an error result is read as a number and
// worded for the user, how an answer line is split into fields and a field read as a number, and
// the two text forms of a received line (exact wire form for the transcript and the session
// record, display form for everything else). Reading and cutting an answer into lines lives in
// at/framing.h.
//
// Raw lines are QByteArray: the exact bytes the board sent between two line ends, less the
// protocol whitespace at both ends.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace ostravel::at {

// Line speed of a board's command port.
inline constexpr qint32 BAUD = 115200;
// Default wait, in seconds, for the answer to one AT command.
inline constexpr double RESPONSE_TIMEOUT = 2.0;

// The characters stripped from both ends of every received line and every field: the C
// whitespace set plus the four information separators 0x1C to 0x1F. Nothing else is stripped.
inline constexpr char WHITESPACE[] = "\t\n\v\f\r\x1c\x1d\x1e\x1f ";

struct ErrorCodeRow
{
    int code;
    const char* name;      // errno-style name; empty for a code the board reports by number only
    const char* sentence;  // what the refusal means, for the user
};

// The error numbers a board reports after "+CME ERROR:", in this order.
inline constexpr std::array<ErrorCodeRow, 12> ERROR_CODES{{
    {5, "EIO", "A write to the board's settings storage failed."},
    {12, "ENOMEM", "The board has no room for that: a value is too long, or nothing is free."},
    {13, "EACCES", "The board refused that in its current state."},
    {16, "EBUSY", "Something else on the board is in progress, or forbids this."},
    {19, "ENODEV", "The board did not find what was asked for."},
    {22, "EINVAL", "The board rejected that value."},
    {28, "ENOSPC", "The board's settings storage is full."},
    {34, "", "A number in that command is too large."},
    {37, "ECHRNG", "An index in that command is beyond the list it refers to."},
    {61, "ENODATA", "That value has not been set on the board."},
    {116, "ETIMEDOUT", "The board timed out."},
    {120, "EALREADY", "The board is already in that state."},
}};

// The row of `code` in ERROR_CODES, or nullptr when the table does not list it.
const ErrorCodeRow* find_error_code(int code);

bool is_whitespace(char32_t c);
// `text` without WHITESPACE characters at either end.
QString strip(const QString& text);
QByteArray strip(const QByteArray& bytes);

// True for a line that ends an answer: exactly "OK", exactly "ERROR", or beginning with
// "+CME ERROR:". Case-sensitive, nothing stripped.
bool is_final(const QString& line);
bool is_final(const QByteArray& line);

// The number after "+CME ERROR:", or absent for any other line, an absent line, or a number that
// is not plain signed decimal (hexadecimal, a trailing comma, non-ASCII digits, out of range).
std::optional<int> error_code(const std::optional<QString>& final);

// A sentence for the user about a failed command's final line, or absent ("OK", an absent line,
// an error line without a readable number, any other line).
std::optional<QString> describe_error(const std::optional<QString>& final);

// The comma-separated fields of an answer line. A line beginning with "+" and holding a ":" loses
// its tag up to the first colon. Fields may be double-quoted (a doubled quote inside stands for
// one, commas inside belong to the field); leading spaces of a field are skipped; every field is
// stripped of WHITESPACE. An empty payload gives no field. Never fails.
std::vector<QString> split_fields(const QString& line);

// One field of an answer line and where it stands: `text` is what split_fields gives; `begin`
// and `end` bound the characters of the line it was read from (after the skipped spaces, before
// the separator, WHITESPACE at both ends left out). Every character of `text` lies between them.
struct FieldSpan
{
    QString text;
    qsizetype begin = 0;
    qsizetype end = 0;
};
// The fields of `line` with their places; split_fields is this without the places.
std::vector<FieldSpan> field_spans(QStringView line);

// Whether the field names `tag`, as answers write tags: in any case, with or without quotes
// around it (a run of quotes at either end is ignored).
bool tag_matches(const QString& field, const QString& tag);

// Reads a field as an integer in `base` (or in hexadecimal when it begins with "0x"), after
// stripping WHITESPACE, then double quotes, from both ends. Throws std::invalid_argument
// ("not a number: " and the value quoted) for anything that is not a number, and also for a
// number that does not fit in 64 bits.
qint64 int_field(const QString& value, int base = 10);
// The same without the exception: absent for every field int_field refuses. For parsers that
// test many fields that are not numbers (state words, names), where throwing would cost more
// than the whole answer.
std::optional<qint64> int_field_value(const QString& value, int base = 10);

// The line as text, every byte that is not part of valid UTF-8 written as \xNN (lower case):
// the exact bytes can always be recovered. Backslashes the board sent pass unchanged.
QString wire_text(const QByteArray& line);

// The line as text, every maximal invalid UTF-8 subpart replaced by one U+FFFD.
QString display_text(const QByteArray& line);

}  // namespace ostravel::at
