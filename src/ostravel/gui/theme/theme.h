#pragma once
// The application's look: three named themes ("native", "mqt", "mqt-light"), each an
// immutable record of the widget style, palette, style sheet, semantic and state colours,
// window frame kind, animation and watermark switches and font family; `apply` puts one in
// force on the running application, and the accessors are how every other GUI module reads
// the active theme. GUI thread only.

#include "ostravel/gui/theme/theme_tables.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace ostravel::theme {

struct Theme {
    QString key;
    QString label;
    // The widget style to install by its factory name; absent: the platform's own style.
    std::optional<QString> base_style;
    // Palette role name to colour; absent: the platform's own palette.
    std::optional<NamedTexts> palette;
    // The application style sheet; empty: none.
    QString qss;
    // Semantic colour key to colour, read through `colour`.
    NamedTexts colors = NATIVE_COLORS();
    // Board connection state to colour, read through `state_colour`.
    NamedTexts states;
    // "custom": the main window is frameless and draws its own title bar and edges.
    QString chrome = QStringLiteral("native");
    bool animated = false;
    bool watermark = false;
    // Family set on the application font; absent: the platform's own font.
    std::optional<QString> font_family;
};

// The three records in their fixed order: "native", "mqt", "mqt-light". They live for the
// whole run, so references to them stay valid.
const std::vector<Theme>& themes();

// The record stored under `key`; throws std::out_of_range for an unknown key.
const Theme& theme_for(const QString& key);

// Puts the theme stored under `key` in force: widget style (kept when the installed one already
// has the wanted name), palette, font, then style sheet, and only then makes it the active
// theme. The first call that finds an application object remembers the platform's style name,
// palette and font, which "native" restores. Without an application object only the active
// theme changes. An unknown key throws std::out_of_range before anything changes.
void apply(const QString& key);

// The theme in force: "native" until the first `apply`.
const Theme& active();

// The active theme's colour for a semantic key (`muted`, `alert`, `hint`, `caution`,
// `joined`, `unread`); any other key throws std::out_of_range.
QString colour(const QString& key);

// The active theme's colour for a board connection state, or `fallback` when it has none.
QString state_colour(const QString& state, const QString& fallback);

// Sets `css` as the widget's style sheet only when it differs from the current one, so that
// calling it on every redraw costs no re-polish.
void style(QWidget* widget, const QString& css);

// The "*.ttf" files of the fonts folder, sorted by path; empty when the folder is missing.
QStringList font_files();

// The fonts folder: "fonts" beside the executable, resolved once; `set_fonts_dir` replaces it
// (tests), and an absent value goes back to the default.
QString fonts_dir();
void set_fonts_dir(const std::optional<QString>& dir);

// Registers `font_files` with the application font database, at most once per run: a later
// call does nothing, even when the first found no files.
void _register_fonts();

}  // namespace ostravel::theme
