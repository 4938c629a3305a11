#pragma once
// The words and colours the window uses for a board's connection state (the state text of its
// board record): the board panel's indicator and state label, the sidebar's dots and summaries
// and the stream explorer's state line all read them from here. Colours are fallbacks: a reader
// that paints one asks the active theme first (`theme::state_colour`).

#include <QString>

#include <map>
#include <set>

namespace ostravel::panel {

struct StateStyle {
    QString colour;   // native colour, "#rrggbb"
    QString caption;  // catalogue text
};

// One entry for each state a board record can be in; looked up by key only.
const std::map<QString, StateStyle>& STATE_STYLE();

// The entry of `state`, or for a state outside the table the colour "#9a9a9a" and the state
// text in title case ("some state" shows as "Some State").
StateStyle state_style(const QString& state);

// The states that keep the connection indicator pulsing while the theme is animated.
const std::set<QString>& PULSING_STATES();

// The Explore button's tooltip while exploring is possible (panel and stream explorer).
QString EXPLORE_HINT();

}  // namespace ostravel::panel
