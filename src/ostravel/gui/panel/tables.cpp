/*
 * Holds the fixed glyphs, words and captions the panel draws on. Tables are function-local
 * statics, built on the first call and then shared by reference, whereas single texts are
 * converted anew on each call. The signal tables are keyed by the state numbers of the status
 * vocabulary, and signal.cpp falls back on their words only when the board's own text is empty.
 */
#include "ostravel/gui/panel/tables.h"

#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

namespace ostravel::panel {

namespace {

// Plain character constants, so that no table depends on another file's initialisation.
constexpr char16_t LIVE[] = u"\u25cf";
constexpr char16_t IDLE[] = u"\u25cb";
constexpr char16_t WARNING[] = u"\u26a0";

}  // namespace

// A Source reporting a number other than these three gets no row here, and source_signal then
// shows the live glyph in amber.
const std::map<int, SignalStyle>& SIGNAL_STYLE()
{
    static const std::map<int, SignalStyle> table{
        {IDLE_NUMBER, {QString::fromUtf16(IDLE), QStringLiteral("#9a9a9a"), QStringLiteral("IDLE")}},
        {STREAMING_NUMBER, {QString::fromUtf16(LIVE), QStringLiteral("#2e9e4f"), QStringLiteral("STREAMING")}},
        {STOPPED_NUMBER, {QString::fromUtf16(IDLE), QStringLiteral("#9a9a9a"), QStringLiteral("STOPPED")}},
    };
    return table;
}

// The second column is a connection state, not a colour, and must be a name the theme and
// sink_signal's fallbacks know. Starting and searching look alike except for the word; no match
// shares their colour but carries the warning glyph.
const std::map<int, SinkSignalStyle>& SINK_SIGNAL_STYLE()
{
    static const std::map<int, SinkSignalStyle> table{
        {IDLE_NUMBER, {QString::fromUtf16(IDLE), QStringLiteral("disconnected"), QStringLiteral("IDLE")}},
        {STARTING_NUMBER, {QString::fromUtf16(IDLE), QStringLiteral("identifying"), QStringLiteral("STARTING")}},
        {STREAMING_NUMBER, {QString::fromUtf16(LIVE), QStringLiteral("connected"), QStringLiteral("STREAMING")}},
        {STOPPED_NUMBER, {QString::fromUtf16(IDLE), QStringLiteral("disconnected"), QStringLiteral("STOPPED")}},
        {NOMATCH_NUMBER, {QString::fromUtf16(WARNING), QStringLiteral("identifying"), QStringLiteral("NOMATCH")}},
        {SEARCHING_NUMBER, {QString::fromUtf16(IDLE), QStringLiteral("identifying"), QStringLiteral("SEARCHING")}},
    };
    return table;
}

QString NOT_JOINED_SIGNAL()
{
    return QString::fromUtf8(strings::SIGNAL_NOT_JOINED);
}

QString NOT_READ_SIGNAL()
{
    return QString::fromUtf8(strings::SIGNAL_NOT_READ);
}

QString UNSEEN_SIGNAL()
{
    return QString::fromUtf8(strings::SIGNAL_UNSEEN);
}

// The flag travels with the label, so a reader can tell the split shape without comparing
// translated or reworded text.
const std::vector<std::pair<QString, bool>>& PRESET_SHAPES()
{
    static const std::vector<std::pair<QString, bool>> shapes{
        {QString::fromUtf8(strings::MODE_STEREO), false},
        {QString::fromUtf8(strings::MODE_SPLIT), true},
    };
    return shapes;
}

// Stands in for real version text when a width is measured; a shorter sample would leave too
// little room for the longest form.
QString WIDEST_FIRMWARE_SAMPLE()
{
    return QStringLiteral("1.2.0-edbbd51-4-gb4891a29eceb");
}

// This caption and the three below decode the catalogue's UTF-8 text when called, so no string
// object has to exist before first use.
QString INPUT_LABEL()
{
    return QString::fromUtf8(strings::INPUT_LABEL);
}

QString OUTPUT_LABEL()
{
    return QString::fromUtf8(strings::OUTPUT_LABEL);
}

QString BOARD_NAME_LABEL()
{
    return QString::fromUtf8(strings::BOARD_NAME_LABEL);
}

QString BROADCAST_NAME_LABEL()
{
    return QString::fromUtf8(strings::BROADCAST_NAME_LABEL);
}

}  // namespace ostravel::panel
