#pragma once
// A board's broadcast signal: what is known of a Source's broadcast, or of a Sink's listening,
// condensed into a glyph, a colour and a word. The board panel shows it in its status chip and
// the main window in each board's sidebar entry, so both read it from here. Beside it, the
// translucent form of a colour (the signal of a board that is not connected, or whose last
// read of its broadcast state failed) and the display of a reading that may be about another
// broadcast instance than the one this application created.
//
// Functions of their arguments and of the active theme's colours; no state. Words taken from
// the board pass through shown_text, so they show as the board sent them. GUI thread only.

#include "ostravel/status/record.h"

#include <QString>

#include <optional>

namespace ostravel::panel {

struct BroadcastSignal
{
    QString glyph;   // "●", "○" or "⚠"
    QString colour;  // "#rrggbb" of the active theme
    QString word;

    friend bool operator==(const BroadcastSignal& a, const BroadcastSignal& b)
    {
        return a.glyph == b.glyph && a.colour == b.colour && a.word == b.word;
    }
};

// `listening`: absent for a Source; for a Sink its listener line (UNJOINED when it joined
// nothing). `unseen`: a broadcast instance this application created that the poll has not
// read yet. A missing status is accepted in both roles.
BroadcastSignal broadcast_signal(const BoardStatus* status, const std::optional<QString>& listening,
                                 const std::optional<qint64>& unseen = std::nullopt);

// "#2e9e4f" -> "rgba(46,158,79,130)". Anything but "#" and six hexadecimal digits throws
// std::invalid_argument.
QString _dimmed(const QString& colour);

// The reading's display, or the warning that the board answers about another instance than the
// created `unseen` one, when `unseen` is present and the reading holds a placeholder. `coming` as
// for Reading::display.
QString doubted(const Reading& reading, const BoardStatus& status, const std::optional<qint64>& unseen,
                bool coming = true);

}  // namespace ostravel::panel
