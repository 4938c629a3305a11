/*
 * Condenses a board's status into a glyph, colour and word. broadcast_signal picks the Sink or
 * Source path, and each path tests its cases in order and returns at the first that fits, so
 * reordering them changes what is shown. Known state numbers take their look from the style
 * tables, and colours are asked of the active theme on each call. The dimmed colour and the
 * doubted reading are separate helpers that do not pass through those paths.
 */
#include "ostravel/gui/panel/signal.h"

#include "ostravel/controller/roles.h"
#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

#include <stdexcept>

namespace ostravel::panel {

namespace {

constexpr char16_t LIVE[] = u"\u25cf";
constexpr char16_t IDLE[] = u"\u25cb";
constexpr char16_t WARNING[] = u"\u26a0";

QString grey()
{
    return theme::state_colour(QStringLiteral("disconnected"), QStringLiteral("#9a9a9a"));
}

QString amber()
{
    return theme::state_colour(QStringLiteral("identifying"), QStringLiteral("#c8891a"));
}

// The reading's text as a word to show, or `fallback` when it is empty or absent.
QString word_of(const Reading& reading, const QString& fallback)
{
    const QString text = reading.text.value_or(QString());
    return text.isEmpty() ? fallback : shown_text(text);
}

// A state number from the board outranks the listener line, which is used only when there is no
// status, the state is floored or no number can be had.
BroadcastSignal sink_signal(const BoardStatus* status, const QString& listening)
{
    const std::optional<qint64> key = status && !status->sink_state_floored ? status->sink_state_key() : std::nullopt;
    if (key) {
        const auto& table = SINK_SIGNAL_STYLE();
        const auto row = table.find(int(*key));
        // The table is keyed by int, so the 64-bit number is compared again after narrowing:
        // 4294967297 would narrow to 1 and could otherwise borrow the wrong row. The end test
        // comes first because the end iterator must not be dereferenced.
        if (row == table.end() || qint64(row->first) != *key)
            return {QString::fromUtf16(LIVE), amber(), word_of(status->sink_state, NOT_READ_SIGNAL())};
        const QString& state = row->second.state;
        // Native colours for the state names the sink table uses, passed along as the fallback for
        // the theme's colour.
        const QString fallback = state == QLatin1String("connected")     ? QStringLiteral("#2e9e4f")
                                 : state == QLatin1String("identifying") ? QStringLiteral("#c8891a")
                                                                         : QStringLiteral("#9a9a9a");
        return {row->second.glyph, theme::state_colour(state, fallback), word_of(status->sink_state, row->second.word)};
    }
    // With no state number, any line other than UNJOINED counts as joined and becomes the word
    // itself.
    if (listening != QString::fromUtf8(UNJOINED))
        return {QString::fromUtf16(LIVE), theme::colour(QStringLiteral("joined")), listening};
    return {QString::fromUtf16(IDLE), grey(), NOT_JOINED_SIGNAL()};
}

BroadcastSignal source_signal(const BoardStatus* status, const std::optional<qint64>& unseen)
{
    // Comes before the unseen warning, so a broadcast that has no reading yet shows as not read
    // even when an unseen instance is given. The later cases rely on the text being present.
    if (!status || !status->broadcast.text)
        return {QString::fromUtf16(IDLE), theme::colour(QStringLiteral("unread")), NOT_READ_SIGNAL()};
    const Reading& reading = status->broadcast;
    // Outranks the reading's own content, since that may describe another instance.
    if (unseen)
        return {QString::fromUtf16(WARNING), amber(), UNSEEN_SIGNAL()};
    if (reading.placeholder)
        return {QString::fromUtf16(IDLE), grey(), shown_text(*reading.text)};
    const std::optional<qint64> key = status->broadcast_key();
    const auto& table = SIGNAL_STYLE();
    const auto row = key ? table.find(int(*key)) : table.end();
    // An absent key makes row the end iterator, so the first test ends the condition before the
    // key is dereferenced. A number outside the table keeps the board's text in amber.
    if (row == table.end() || qint64(row->first) != *key)
        return {QString::fromUtf16(LIVE), amber(), shown_text(*reading.text)};
    // Only streaming takes the connected colour; idle and stopped share the disconnected one.
    const bool on_air = *key == STREAMING_NUMBER;
    const QString colour =
        theme::state_colour(on_air ? QStringLiteral("connected") : QStringLiteral("disconnected"), row->second.colour);
    return {row->second.glyph, colour, word_of(reading, row->second.word)};
}

// Reads the two hexadecimal digits starting at `at`, so "2e" gives 46.
int hex_pair(const QString& colour, int at)
{
    bool ok = false;
    const int value = colour.mid(at, 2).toInt(&ok, 16);
    if (!ok)
        throw std::invalid_argument("not a colour: " + colour.toStdString());
    return value;
}

}  // namespace

BroadcastSignal broadcast_signal(const BoardStatus* status, const std::optional<QString>& listening,
                                 const std::optional<qint64>& unseen)
{
    if (listening)
        return sink_signal(status, *listening);
    return source_signal(status, unseen);
}

QString _dimmed(const QString& colour)
{
    // The length is tested first, so at(0) is never asked of an empty string and the pairs at 1, 3
    // and 5 all exist.
    if (colour.size() != 7 || colour.at(0) != QLatin1Char('#'))
        throw std::invalid_argument("not a colour: " + colour.toStdString());
    for (int i = 1; i < 7; ++i) {
        if (!isxdigit(colour.at(i).toLatin1()))
            throw std::invalid_argument("not a colour: " + colour.toStdString());
    }
    // Each arg call fills the lowest marker left, so the calls must stay in red, green, blue
    // order; the alpha is fixed at 130.
    return QStringLiteral("rgba(%1,%2,%3,130)").arg(hex_pair(colour, 1)).arg(hex_pair(colour, 3)).arg(hex_pair(colour, 5));
}

QString doubted(const Reading& reading, const BoardStatus& status, const std::optional<qint64>& unseen,
                bool coming)
{
    // Both conditions are needed: a reading with real content is shown as it is even while an
    // instance is unseen.
    if (!unseen || !reading.placeholder)
        return reading.display(coming);
    // The polled instance is left empty in the sentence when the status has none.
    return strings::fill(strings::DOUBTED_READING,
                         {{QStringLiteral("created"), QString::number(*unseen)},
                          {QStringLiteral("polled"),
                           status.polled_instance ? QString::number(*status.polled_instance) : QString()},
                          {QStringLiteral("reading"), reading.display(coming)}});
}

}  // namespace ostravel::panel
