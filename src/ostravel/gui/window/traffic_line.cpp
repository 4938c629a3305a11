#include "ostravel/gui/window/traffic_line.h"

#include "ostravel/sessionlog/redact.h"
#include "ostravel/sessionlog/sessionlog.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <tuple>

namespace ostravel::gui {

namespace {

// The one place the monitor hides secrets in what it shows: every line text passes here before
// it is escaped.
QString masked(const QString& text) { return redact(text); }

// What the view shows of a recorded text: masked, then escaped as the session record escapes
// its lines (so a backslash in the text shows doubled and an escape cannot be forged).
QString line_text(const QString& text) { return escape_line(masked(text)); }

QString mark(const QString& direction)
{
    if (direction == QLatin1String("tx"))
        return QString::fromUtf8(TX_MARK);
    if (direction == QLatin1String("rx"))
        return QString::fromUtf8(RX_MARK);
    return QString::fromUtf8(DROP_MARK);
}

// UTF-16 units rearranged so that comparing them compares code points: surrogates (which only
// come in pairs for characters above U+FFFF) move above U+E000..U+FFFF.
char16_t code_point_rank(char16_t unit)
{
    if (unit >= 0xe000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xd800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

const QString TWO_BLANKS = QStringLiteral("  ");

}  // namespace

bool code_point_less(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return code_point_rank(x[i].unicode()) < code_point_rank(y[i].unicode());
    }
    return a.size() < b.size();
}

bool operator<(const TrafficEntry& a, const TrafficEntry& b)
{
    if (a.when != b.when)
        return a.when < b.when;
    if (a.seq != b.seq)
        return a.seq < b.seq;
    if (a.key != b.key)
        return code_point_less(a.key, b.key);
    if (a.direction != b.direction)
        return code_point_less(a.direction, b.direction);
    if (a.text != b.text)
        return code_point_less(a.text, b.text);
    return a.poll < b.poll;
}

bool operator==(const TrafficEntry& a, const TrafficEntry& b)
{
    return std::tie(a.when, a.seq, a.key, a.direction, a.text, a.poll)
        == std::tie(b.when, b.seq, b.key, b.direction, b.text, b.poll);
}

QString format_line(double when, const QString& board, const QString& direction, const QString& text)
{
    return time_stamp(when) + TWO_BLANKS + shown_text(board) + TWO_BLANKS + mark(direction) + TWO_BLANKS
        + line_text(text);
}

QString bare_line(const QString& direction, const QString& text)
{
    if (direction == QLatin1String("drop"))
        return QString::fromUtf8(DROP_MARK) + TWO_BLANKS + line_text(text);
    return line_text(text);
}

}  // namespace ostravel::gui
