#pragma once
// The board panel's vocabulary for a board's broadcast signal, its preset shapes and its
// captions, read by the panel, the main window's sidebar and the widest-size probe. Read-only
// tables made on first use; the connection-state words and colours are in state_style.h.
//
// The signal tables are looked up by state number; a number without an entry is shown by the
// reader in the colour of "identifying" with the board's own text. Colours in SIGNAL_STYLE are
// fallbacks for the theme's state colours; SINK_SIGNAL_STYLE names the connection state whose
// colour to take instead.

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace ostravel::panel {

struct SignalStyle
{
    QString glyph;   // one character: "●" live, "○" idle or stopped, "⚠" warning
    QString colour;  // native colour "#rrggbb", the fallback of the theme's state colour
    QString word;
};

struct SinkSignalStyle
{
    QString glyph;
    QString state;  // the connection state whose theme colour the glyph takes
    QString word;
};

// Source broadcast state number to its signal: idle, streaming, stopped.
const std::map<int, SignalStyle>& SIGNAL_STYLE();
// Sink state number to its signal: one entry for each of the six states.
const std::map<int, SinkSignalStyle>& SINK_SIGNAL_STYLE();

// The words of the three signals no table holds.
QString NOT_JOINED_SIGNAL();
QString NOT_READ_SIGNAL();
QString UNSEEN_SIGNAL();

// The items of the panel's preset selector, in order: (label, split).
const std::vector<std::pair<QString, bool>>& PRESET_SHAPES();

// A firmware version text of the longest form a board reports (29 characters), for sizing only.
QString WIDEST_FIRMWARE_SAMPLE();

// Captions the panel writes and rewrites.
QString INPUT_LABEL();
QString OUTPUT_LABEL();
QString BOARD_NAME_LABEL();
QString BROADCAST_NAME_LABEL();

}  // namespace ostravel::panel
