#pragma once
// One line of a board's AT traffic as the traffic monitor keeps it, and its text in the view.
//
// An entry is what a worker recorded (unmasked, unescaped) plus the board it belongs to; entries
// sort by time, then the worker's sequence number, then the board key and the rest, so that lines
// taken from several workers in one pass, or in passes that overlapped, read in one order.
// The text of an entry in the view is masked for passphrases and then escaped, so that one entry
// is always exactly one line and no secret or control character reaches the screen.

#include <QString>

namespace ostravel::gui {

// The most lines the view holds, and the bound of each of the two entry buffers.
inline constexpr int LINE_LIMIT = 2000;

inline constexpr char TX_MARK[] = "\u2192";    // a line sent to a board
inline constexpr char RX_MARK[] = "\u2190";    // a line received from a board
inline constexpr char DROP_MARK[] = "\u2715";  // discarded input, and any other direction

struct TrafficEntry
{
    double when = 0;    // wall-clock seconds since the epoch at which the worker made the record
    qint64 seq = 0;     // the worker's number of the record
    QString key;        // the board key of the record that owns the worker
    QString direction;  // "tx", "rx" or "drop"
    QString text;       // as recorded: neither masked nor escaped
    bool poll = false;  // part of a status poll

    // Field by field in the order above; texts by code point.
    friend bool operator<(const TrafficEntry& a, const TrafficEntry& b);
    friend bool operator==(const TrafficEntry& a, const TrafficEntry& b);
};

// Whether `a` comes before `b` comparing code points (not UTF-16 units, which put characters
// beyond U+FFFF before U+E000..U+FFFF).
bool code_point_less(const QString& a, const QString& b);

// The full line: stamp, board, direction mark and line text, two blanks apart. The board name is
// shown as board text is everywhere (control and line-breaking characters as escapes), so that
// a name cannot split or reorder the line.
QString format_line(double when, const QString& board, const QString& direction, const QString& text);

// The bare line of one board's view: the line text alone, after the discard mark and two blanks
// for a "drop" entry.
QString bare_line(const QString& direction, const QString& text);

}  // namespace ostravel::gui
