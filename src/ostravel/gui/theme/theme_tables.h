#pragma once
// The data the custom themes are generated from: the colour token tables, the semantic and
// state colours of each theme, the palette derived from a token table, and the application
// style sheet template with the one-pass formatter that fills its {token} placeholders.
// Everything here is built once (function-local statics) and read-only afterwards.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace ostravel::theme {

// An ordered table of named texts: token name to value, colour key to colour, palette role
// name to colour. Lookups are by exact name; the order is the order of definition.
using NamedTexts = std::vector<std::pair<QString, QString>>;

// The value stored under `name`, or nothing when the table lacks it.
std::optional<QString> lookup(const NamedTexts& table, const QString& name);

// The token tables of the dark ("mqt") and light ("mqt-light") themes: 26 tokens in the same
// order, then `window_bg`, added with the value of `window` when a table has none of its own.
const NamedTexts& MQT_TOKENS();
const NamedTexts& MQT_LIGHT_TOKENS();

// The semantic colours (`muted`, `alert`, `hint`, `caution`, `joined`, `unread`) of the native
// theme, which are also the default of a theme record, and of the two custom themes.
const NamedTexts& NATIVE_COLORS();
const NamedTexts& MQT_COLORS();
const NamedTexts& MQT_LIGHT_COLORS();

// Colours of the board connection states: seven for "mqt", five for "mqt-light" (none for
// "unresponsive" and "unavailable"); the native theme has none.
const NamedTexts& MQT_STATES();
const NamedTexts& MQT_LIGHT_STATES();

// The twelve palette roles (named as QPalette::ColorRole names them) a custom theme sets, each
// with its token's value, in a fixed order. A table lacking one of the eight tokens used throws
// std::out_of_range naming it.
NamedTexts _palette_from(const NamedTexts& tokens);

// The application style sheet template: 74 rules whose own braces are written doubled and whose
// {token} placeholders name tokens of a token table.
const QString& CARD_QSS();

// The rules the dark theme adds after the template, written the same way: its own icons for the
// dialog buttons whose base-style icons are too dark for its buttons.
const QString& MQT_QSS();

// Formats `text` in one pass: "{{" and "}}" become single braces and {name} becomes the value
// of `name` in `tokens`; inserted values are never scanned again. A placeholder the table lacks
// throws std::out_of_range; a single "}" or an unclosed or nested "{" throws
// std::invalid_argument, so no leftover brace can reach a formatted sheet.
QString format_sheet(const QString& text, const NamedTexts& tokens);

}  // namespace ostravel::theme
