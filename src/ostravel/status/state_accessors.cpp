// What a status tells of the Source broadcast's state and of the listener's state.

#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"

namespace ostravel {

std::optional<qint64> BoardStatus::broadcast_key() const
{
    // A placeholder fills the text without naming a state, so it is ruled out before the number or
    // the word is used.
    if (broadcast.placeholder || !broadcast.text.has_value())
        return std::nullopt;
    if (broadcast_number.has_value())
        return broadcast_number;
    // Fallback when no number was parsed: "IDLE" gives 0, while "idle" matches nothing and gives
    // none.
    if (const auto number = word_to_number(*broadcast.text))
        return *number;
    return std::nullopt;
}

bool BoardStatus::streaming() const
{
    // An absent key compares unequal to 2, so an unknown state counts as not streaming.
    return broadcast_key() == STREAMING_NUMBER;
}

std::array<const Reading*, 4> BoardStatus::_readings() const
{
    return {&broadcast, &name, &source, &inputs};
}

bool BoardStatus::known() const
{
    for (const Reading* r : _readings()) {
        // A failed read counts too: one error among the four readings is enough.
        if (is_answered(*r))
            return true;
    }
    return false;
}

std::optional<qint64> BoardStatus::sink_state_key() const
{
    if (!sink_state.text.has_value() || sink_state.unrecognised)
        return std::nullopt;
    return sink_state_number;
}

bool BoardStatus::sink_synced() const
{
    const auto key = sink_state_key();
    if (!key.has_value() || *key == IDLE_NUMBER)
        return false;
    // Numbers 1 to 5 have a word and count as synced, searching included; a number outside the
    // table, such as 9, does not.
    return sink_state_word(*key).has_value();
}

std::optional<QString> BoardStatus::sink_found_source() const
{
    // Searching passes sink_synced(), so it needs its own test; the source is given for states 1
    // to 4.
    if (!sink_synced() || sink_state_key() == SEARCHING_NUMBER)
        return std::nullopt;
    return sink_source_id;
}

bool BoardStatus::listener_pending() const
{
    if (sink_config_floored)
        return false;
    // An error counts as answered, so a failed read ends this wait even where Reading::pending()
    // would go on.
    return !is_answered(sink_location) || !is_answered(sink_language);
}

std::optional<qint64> unpolled_created_instance(const BoardStatus& status,
                                                std::optional<qint64> created)
{
    // With instance 1 created while 0 is polled and shows a placeholder, the result is 1; if both
    // are 0 it is none.
    if (created.has_value() && status.polled_instance.has_value()
        && *created != *status.polled_instance && status.broadcast.placeholder)
        return created;
    return std::nullopt;
}

}  // namespace ostravel
