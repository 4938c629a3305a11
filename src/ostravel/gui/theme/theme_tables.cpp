/*
 * Holds the colour data of the themes and derives a palette from it. A theme's token table feeds
 * both the style sheet formatter and `_palette_from`, so one edit there moves the sheet and the
 * palette together. The semantic and state colours are separate tables read by key while the
 * program runs; a value that also appears among the tokens is a copy and has to be changed in both
 * places.
 */
#include "ostravel/gui/theme/theme_tables.h"

#include <algorithm>
#include <stdexcept>

namespace ostravel::theme {

namespace {

// The sheet names the window colour `window_bg`, so that a table could one day give the window
// and the sheet different colours; by default they are the same.
NamedTexts with_window_bg(NamedTexts tokens)
{
    // `window` must be in the table, because its value is read without a check. For the dark table
    // this appends `window_bg` = "#262626" at the end.
    if (!lookup(tokens, QStringLiteral("window_bg")))
        tokens.emplace_back(QStringLiteral("window_bg"), *lookup(tokens, QStringLiteral("window")));
    return tokens;
}

}  // namespace

std::optional<QString> lookup(const NamedTexts& table, const QString& name)
{
    // A linear scan with a case-sensitive match: of two entries with the same name the first wins,
    // and the later one is never seen.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

// Values go into the sheet as plain text, so `card_radius` has no unit: the template's
// "{card_radius}px" becomes "10px". A token removed here while the sheet still names it makes
// `format_sheet` throw when the themes are first built.
const NamedTexts& MQT_TOKENS()
{
    static const NamedTexts tokens = with_window_bg({
        {"window", "#262626"},
        {"card", "#2f2f2f"},
        {"card_offline", "#2a2a2a"},
        {"card_radius", "10"},
        {"box_caption", "#9aa1ab"},
        {"border", "#3d3d3d"},
        {"text", "#e8eaed"},
        {"accent", "#2582fc"},
        {"accent_text", "#ffffff"},
        {"accent_bg", "#2582fc"},
        {"accent_bg_hover", "#4795ff"},
        {"button", "#343434"},
        {"button_hover", "#3d3d3d"},
        {"button_pressed", "#2c2c2c"},
        {"button_disabled", "#303030"},
        {"disabled", "#6b7178"},
        {"field", "#1f1f1f"},
        {"field_disabled", "#292929"},
        {"sidebar", "#202020"},
        {"sidebar_hover", "#2b2b2b"},
        {"sidebar_selected", "#34393f"},
        {"sidebar_text", "#e8eaed"},
        {"sidebar_muted", "#9aa1ab"},
        {"danger_bg", "#d64545"},
        {"danger_bg_hover", "#e05e5e"},
        // A check box's square and a scroll handle must stand out at 3:1 from every surface
        // they sit on (card, window, sidebar, field); `border` is quieter, for frames only.
        {"control_edge", "#7c828b"},
    });
    return tokens;
}

// Must define every token the shared template names, as the dark table does. Here `card`, `button`
// and `field` are all white, so a button or field on a card is set apart by its `border` line, not
// by its fill.
const NamedTexts& MQT_LIGHT_TOKENS()
{
    static const NamedTexts tokens = with_window_bg({
        {"window", "#f4f5f7"},
        {"card", "#ffffff"},
        {"card_offline", "#eef0f2"},
        {"card_radius", "10"},
        {"box_caption", "#6a737d"},
        {"border", "#dfe2e6"},
        {"text", "#24292f"},
        {"accent", "#2582fc"},
        {"accent_text", "#ffffff"},
        {"accent_bg", "#2582fc"},
        {"accent_bg_hover", "#4795ff"},
        {"button", "#ffffff"},
        {"button_hover", "#eef4fd"},
        {"button_pressed", "#e2ecf9"},
        {"button_disabled", "#f2f3f5"},
        {"disabled", "#a3aab3"},
        {"field", "#ffffff"},
        {"field_disabled", "#f2f3f5"},
        {"sidebar", "#e4e7eb"},
        {"sidebar_hover", "#d8dce1"},
        {"sidebar_selected", "#cdd3da"},
        {"sidebar_text", "#24292f"},
        {"sidebar_muted", "#5b6570"},
        {"danger_bg", "#d64545"},
        {"danger_bg_hover", "#e05e5e"},
        {"control_edge", "#6e7781"},
    });
    return tokens;
}

const NamedTexts& NATIVE_COLORS()
{
    static const NamedTexts colours = {
        {"muted", "#4a4a4a"}, {"alert", "#b03030"},  {"hint", "#6a6a6a"},
        {"caution", "#8a6d1a"}, {"joined", "#2a6fbf"}, {"unread", "#c9c9c9"},
    };
    return colours;
}

// `colour` throws for a key the active table lacks, so a key added to one of the three semantic
// tables has to be added to the others too.
const NamedTexts& MQT_COLORS()
{
    static const NamedTexts colours = {
        {"muted", "#9aa1ab"}, {"alert", "#ff6b66"},  {"hint", "#7c828b"},
        {"caution", "#e0b34c"}, {"joined", "#4795ff"}, {"unread", "#5a6068"},
    };
    return colours;
}

const NamedTexts& MQT_LIGHT_COLORS()
{
    static const NamedTexts colours = {
        {"muted", "#57606a"}, {"alert", "#c03535"},  {"hint", "#828a93"},
        {"caution", "#96700f"}, {"joined", "#2a6fbf"}, {"unread", "#c4c9cf"},
    };
    return colours;
}

// Keys are matched exactly, including the spaces and capitals of "in DFU mode"; a state spelled
// differently gets the caller's fallback colour instead of an error.
const NamedTexts& MQT_STATES()
{
    static const NamedTexts states = {
        {"connected", "#35c76a"},    {"identifying", "#f0a63a"}, {"unresponsive", "#ff6b66"},
        {"unavailable", "#ff6b66"},  {"disconnected", "#757b84"}, {"updating", "#f0a63a"},
        {"in DFU mode", "#f0a63a"},
    };
    return states;
}

// For "unresponsive", `state_colour` finds nothing here and returns the caller's fallback, where
// the dark theme gives "#ff6b66".
const NamedTexts& MQT_LIGHT_STATES()
{
    static const NamedTexts states = {
        {"connected", "#1e7a3c"}, {"identifying", "#8a5a00"}, {"disconnected", "#6b7078"},
        {"updating", "#8a5a00"},  {"in DFU mode", "#8a5a00"},
    };
    return states;
}

NamedTexts _palette_from(const NamedTexts& tokens)
{
    // The left names must be spelled as in QPalette::ColorRole, since `palette_of` turns them into
    // enum values by name and throws for an unknown one. Several roles may share a token: `card`
    // colours both AlternateBase and ToolTipBase.
    static const NamedTexts role_tokens = {
        {"Window", "window"},        {"WindowText", "text"},   {"Base", "field"},
        {"AlternateBase", "card"},   {"Text", "text"},         {"Button", "button"},
        {"ButtonText", "text"},      {"Highlight", "accent"},  {"HighlightedText", "accent_text"},
        {"ToolTipBase", "card"},     {"ToolTipText", "text"},  {"PlaceholderText", "disabled"},
    };
    NamedTexts palette;
    palette.reserve(role_tokens.size());
    for (const auto& [role, token] : role_tokens) {
        // In the dark theme, for example, Base leads to `field` and so to "#1f1f1f".
        const auto value = lookup(tokens, token);
        if (!value)
            throw std::out_of_range(token.toStdString());
        palette.emplace_back(role, *value);
    }
    return palette;
}

}  // namespace ostravel::theme
