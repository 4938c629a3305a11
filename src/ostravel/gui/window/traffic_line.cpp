#include "ostravel/gui/window/traffic_line.h"

#include "ostravel/sessionlog/redact.h"
#include "ostravel/sessionlog/sessionlog.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <tuple>

namespace ostravel::gui {

namespace {

// The one place the monitor hides secrets in what it shows: every line text passes here before
// it is escaped.
QString masked(const QString& text) { return redact(text); }

// What the view shows of a recorded text: masked, then escaped as the session record escapes
// its lines (so a backslash in the text shows doubled and an escape cannot be forged).
QString line_text(const QString& text) { return escape_line(masked(text)); }

// Made once: a busy refresh formats hundreds of lines.
const QString& mark(const QString& direction)
{
    static const QString tx = QString::fromUtf8(TX_MARK);
    static const QString rx = QString::fromUtf8(RX_MARK);
    static const QString drop = QString::fromUtf8(DROP_MARK);
    if (direction == QLatin1String("tx"))
        return tx;
    if (direction == QLatin1String("rx"))
        return rx;
    return drop;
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

// The "HH:MM:SS." of time_stamp for the whole second `whole`. The lines of a refresh mostly fall
// in the same second, and working the clock time out through the time zone is most of a stamp's
// cost: the last second's is kept (per thread, though only the GUI thread formats lines).
const QString& clock_part(double whole)
{
    thread_local double second = std::numeric_limits<double>::quiet_NaN();
    thread_local QString clock;
    if (whole != second) {
        clock = time_stamp(whole).left(9);
        second = whole;
    }
    return clock;
}

QChar* put(QChar* out, const QString& text) { return std::copy_n(text.constData(), text.size(), out); }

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
    const double whole = std::floor(when);
    const QString& clock = clock_part(whole);
    const int ms = stamp_millis(when);
    const QString name = shown_text(board);
    const QString& sign = mark(direction);
    const QString shown = line_text(text);
    // Written in place into one allocation: a busy refresh formats hundreds of lines, and a
    // chain of + would allocate and copy each of them once per field.
    QString line(clock.size() + 3 + name.size() + sign.size() + shown.size() + 3 * TWO_BLANKS.size(), Qt::Uninitialized);
    QChar* out = put(line.data(), clock);
    *out++ = QChar(u'0' + ms / 100);
    *out++ = QChar(u'0' + ms / 10 % 10);
    *out++ = QChar(u'0' + ms % 10);
    out = put(out, TWO_BLANKS);
    out = put(out, name);
    out = put(out, TWO_BLANKS);
    out = put(out, sign);
    out = put(out, TWO_BLANKS);
    out = put(out, shown);
    Q_ASSERT(out == line.constData() + line.size());
    return line;
}

QString bare_line(const QString& direction, const QString& text)
{
    if (direction == QLatin1String("drop"))
        return mark(direction) + TWO_BLANKS + line_text(text);
    return line_text(text);
}

}  // namespace ostravel::gui
