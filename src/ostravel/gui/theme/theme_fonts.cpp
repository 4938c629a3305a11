/*
 * Finds the .ttf files of a fonts folder and loads them into Qt's application font database. The
 * folder is asked for anew at each listing, so an override takes effect at once there.
 * Registration runs only once, so an override set after it changes what is listed but loads
 * nothing.
 */
#include "ostravel/gui/theme/theme.h"

#include "ostravel/product.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <algorithm>

namespace ostravel::theme {

namespace {

QString default_fonts_dir()
{
    // The canonical path resolves symbolic links, so a program started through a link finds the
    // fonts beside the real file.
    const QString executable_dir = QFileInfo(product::executable_path()).canonicalPath();
    const QFileInfo folder(QDir(executable_dir).filePath(QStringLiteral("fonts")));
    const QString resolved = folder.canonicalFilePath();
    // A folder that does not exist has an empty canonical path; the absolute one still names the
    // expected place.
    return resolved.isEmpty() ? folder.absoluteFilePath() : resolved;
}

struct FontState {
    std::optional<QString> dir_override;
    bool registered = false;
};

FontState& font_state()
{
    static FontState state;
    return state;
}

}  // namespace

QString fonts_dir()
{
    if (font_state().dir_override)
        return *font_state().dir_override;
    static const QString dir = default_fonts_dir();
    return dir;
}

void set_fonts_dir(const std::optional<QString>& dir)
{
    font_state().dir_override = dir;
}

QStringList font_files()
{
    const QDir dir(fonts_dir());
    QStringList paths;
    const QStringList names = dir.entryList({QStringLiteral("*.ttf")},
                                            QDir::Files | QDir::CaseSensitive, QDir::NoSort);
    for (const QString& name : names)
        paths << dir.filePath(name);
    std::sort(paths.begin(), paths.end());
    return paths;
}

void _register_fonts()
{
    FontState& state = font_state();
    if (state.registered)
        return;
    state.registered = true;
    // A file the database refuses is skipped: the family then falls back to a substitute.
    for (const QString& path : font_files())
        QFontDatabase::addApplicationFont(path);
}

}  // namespace ostravel::theme
