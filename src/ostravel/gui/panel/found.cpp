/*
 * Labels a list of scanned broadcasts, carries a selection over to a refilled list and decides why
 * Explore is unavailable. The three functions are independent and keep nothing between calls, so
 * the caller passes in both the old and the new list when the selection has to move.
 */
#include "ostravel/gui/panel/found.h"

#include "ostravel/control/explore.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"

namespace ostravel::panel {

namespace {

QString unavailable(const QString& reason)
{
    return strings::fill(strings::UNAVAILABLE, {{QStringLiteral("reason"), reason}});
}

}  // namespace

QStringList found_labels(const std::vector<Broadcast>& found)
{
    // The escaped names are gathered first because each label needs the whole list to tell whether
    // its name repeats.
    QStringList shown;
    shown.reserve(qsizetype(found.size()));
    for (const Broadcast& broadcast : found)
        shown << shown_text(broadcast.name);
    QStringList labels;
    labels.reserve(shown.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const Broadcast& broadcast = found[i];
        QString label = broadcast.display();
        // With "Hall", "Hall" and "Bar", both Halls count 2 and get their identifiers, while Bar
        // counts 1 and stays bare.
        if (shown.count(shown.at(qsizetype(i))) > 1)
            label += QStringLiteral(" \u00b7 ") + broadcast.source_id;
        labels << label;
    }
    return labels;
}

std::optional<int> found_position(const std::vector<Broadcast>& found, const std::optional<Broadcast>& selected,
                                  const std::vector<Broadcast>& shown)
{
    if (!selected)
        return std::nullopt;
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].source_id == selected->source_id)
            return int(i);
    }
    // Holds the last match, which is the sole one whenever the count below comes out as 1.
    std::optional<int> by_name;
    int named_now = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].name == selected->name) {
            ++named_now;
            by_name = int(i);
        }
    }
    int named_before = 0;
    for (const Broadcast& broadcast : shown)
        named_before += broadcast.name == selected->name ? 1 : 0;
    // One "Hall" before and one now under a new identifier keeps the selection; a second "Hall" in
    // either list makes the match ambiguous and drops it.
    if (named_now == 1 && named_before == 1)
        return by_name;
    return std::nullopt;
}

std::optional<QString> explore_reason(const std::optional<QString>& refusal, const std::optional<QString>& withheld,
                                      const std::optional<Broadcast>& selected, const BoardStatus* status,
                                      bool listener, const std::optional<QString>& lock)
{
    if (refusal)
        return unavailable(*refusal);
    if (withheld)
        return unavailable(*withheld);
    if (lock)
        return unavailable(*lock);
    // Must precede the explore check, which dereferences the selection. This text is returned
    // without the "Unavailable" wrapping.
    if (!selected)
        return QString(strings::EXPLORE_SELECT_FIRST);
    if (const auto problem = describe_explore_problem(*selected, status, listener))
        return unavailable(*problem);
    return std::nullopt;
}

}  // namespace ostravel::panel
