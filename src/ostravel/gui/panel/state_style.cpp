/*
 * Maps a connection state's text to its fallback colour and caption, and names the states that
 * pulse. The tables are built on first use and handed out by reference, while state_style returns
 * a copy because a state outside the table gets an entry made up on the spot.
 */
#include "ostravel/gui/panel/state_style.h"

#include "ostravel/strings.h"

namespace ostravel::panel {

namespace {

constexpr char AMBER[] = "#c8891a";
constexpr char RED[] = "#b03030";
constexpr char GREY[] = "#9a9a9a";

// Capitalises each letter that does not follow another letter and lowers the rest. A digit also
// ends a word, so "lost 2nd link" becomes "Lost 2Nd Link".
QString title_case(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool after_letter = false;
    for (const QChar c : text) {
        out += after_letter ? c.toLower() : c.toUpper();
        after_letter = c.isLetter();
    }
    return out;
}

}  // namespace

const std::map<QString, StateStyle>& STATE_STYLE()
{
    // Keys are matched exactly, case included, so they must equal the record's state text.
    static const std::map<QString, StateStyle> table{
        {QStringLiteral("connected"), {QStringLiteral("#2e9e4f"), QString(strings::STATE_CONNECTED)}},
        {QStringLiteral("identifying"), {QString(AMBER), QString(strings::STATE_IDENTIFYING)}},
        {QStringLiteral("unresponsive"), {QString(RED), QString(strings::STATE_UNRESPONSIVE)}},
        {QStringLiteral("unavailable"), {QString(RED), QString(strings::STATE_UNAVAILABLE)}},
        {QStringLiteral("disconnected"), {QString(GREY), QString(strings::STATE_DISCONNECTED)}},
        {QStringLiteral("updating"), {QString(AMBER), QString(strings::STATE_UPDATING)}},
        {QStringLiteral("in DFU mode"), {QString(AMBER), QString(strings::STATE_DFU)}},
    };
    return table;
}

StateStyle state_style(const QString& state)
{
    const auto& table = STATE_STYLE();
    const auto found = table.find(state);
    if (found != table.end())
        return found->second;
    return {QString(GREY), title_case(state)};
}

const std::set<QString>& PULSING_STATES()
{
    // These are the same three states the table paints amber, but nothing ties the two together,
    // so a new state has to be considered in both.
    static const std::set<QString> states{QStringLiteral("identifying"), QStringLiteral("updating"),
                                          QStringLiteral("in DFU mode")};
    return states;
}

QString EXPLORE_HINT()
{
    return QString(strings::EXPLORE_TIP);
}

}  // namespace ostravel::panel
