#include "ostravel/gui/theme/theme.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QMetaEnum>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include <stdexcept>

namespace ostravel::theme {

namespace {

Theme custom_theme(const QString& key, const QString& label, const NamedTexts& tokens,
                   const NamedTexts& colours, const NamedTexts& states, const QString& own_rules)
{
    Theme theme;
    theme.key = key;
    theme.label = label;
    theme.base_style = QStringLiteral("Fusion");
    theme.palette = _palette_from(tokens);
    theme.qss = format_sheet(CARD_QSS() + own_rules, tokens);
    theme.colors = colours;
    theme.states = states;
    theme.chrome = QStringLiteral("custom");
    theme.animated = true;
    theme.watermark = true;
    theme.font_family = QStringLiteral("Inter");
    return theme;
}

std::vector<Theme> make_themes()
{
    Theme native;
    native.key = QStringLiteral("native");
    native.label = QStringLiteral("Native");
    return {
        native,
        custom_theme(QStringLiteral("mqt"), QStringLiteral("MQT"), MQT_TOKENS(), MQT_COLORS(),
                     MQT_STATES(), MQT_QSS()),
        custom_theme(QStringLiteral("mqt-light"), QStringLiteral("MQT Light"), MQT_LIGHT_TOKENS(),
                     MQT_LIGHT_COLORS(), MQT_LIGHT_STATES(), QString()),
    };
}

// The platform's look from before any theme was applied, remembered together once.
struct PlatformLook {
    QString style_name;
    QPalette palette;
    QFont font;
};

struct ThemeState {
    const Theme* active = &themes().front();
    std::optional<PlatformLook> platform;
};

ThemeState& state()
{
    static ThemeState s;
    return s;
}

QPalette palette_of(const NamedTexts& roles)
{
    const QMetaEnum role_names = QMetaEnum::fromType<QPalette::ColorRole>();
    QPalette palette;
    for (const auto& [role, colour] : roles) {
        bool known = false;
        const int value = role_names.keyToValue(role.toLatin1().constData(), &known);
        if (!known)
            throw std::out_of_range("unknown palette role: " + role.toStdString());
        palette.setColor(QPalette::All, static_cast<QPalette::ColorRole>(value), QColor(colour));
    }
    return palette;
}

}  // namespace

const std::vector<Theme>& themes()
{
    static const std::vector<Theme> records = make_themes();
    return records;
}

const Theme& theme_for(const QString& key)
{
    for (const Theme& theme : themes()) {
        if (theme.key == key)
            return theme;
    }
    throw std::out_of_range("no theme named " + key.toStdString());
}

void apply(const QString& key)
{
    ThemeState& s = state();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        s.active = &theme_for(key);
        return;
    }
    if (!s.platform)
        s.platform = PlatformLook{QApplication::style()->name(), QApplication::palette(),
                                  QApplication::font()};
    const Theme& theme = theme_for(key);
    const PlatformLook& platform = *s.platform;

    // A style sheet replaced in place is re-matched widget by widget, down every subtree from
    // every widget (seconds with many boards); one set where none is set is matched in a
    // single pass over the widgets. So the old sheet goes first, and the new one comes last.
    if (!app->styleSheet().isEmpty())
        app->setStyleSheet(QString());

    // Installing a style unpolishes and polishes every widget again: the two custom themes share
    // their base style, which a switch between them leaves installed.
    const QString base = theme.base_style.value_or(QString());
    const QString style_name = base.isEmpty() ? platform.style_name : base;
    if (QApplication::style()->name().compare(style_name, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(style_name);

    QApplication::setPalette(theme.palette ? palette_of(*theme.palette) : platform.palette);

    QFont font = platform.font;
    const QString family = theme.font_family.value_or(QString());
    if (!family.isEmpty()) {
        _register_fonts();
        font.setFamily(family);
    }
    // Setting the font sends every widget a font change even when nothing changed, and both
    // custom themes share one font.
    if (QApplication::font() != font)
        QApplication::setFont(font);

    app->setStyleSheet(theme.qss);
    // Last, so that a failure above leaves the previous theme in force.
    s.active = &theme;
}

const Theme& active()
{
    return *state().active;
}

QString colour(const QString& key)
{
    const auto found = lookup(active().colors, key);
    if (!found)
        throw std::out_of_range("no semantic colour named " + key.toStdString());
    return *found;
}

QString state_colour(const QString& state, const QString& fallback)
{
    return lookup(active().states, state).value_or(fallback);
}

void style(QWidget* widget, const QString& css)
{
    if (widget->styleSheet() != css)
        widget->setStyleSheet(css);
}

}  // namespace ostravel::theme
