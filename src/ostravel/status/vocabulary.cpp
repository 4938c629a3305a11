/*
 * Looks up the tables of the header by linear search, from state word to number and from number to
 * display text; whatever a table lacks gives none, never a default.
 */
#include "ostravel/status/vocabulary.h"

namespace ostravel {

namespace {

template <size_t N>
std::optional<QString> word_of(const std::array<NumberWord, N>& table, qint64 number)
{
    for (const auto& [known, word] : table) {
        // The table's int is widened for the comparison, so 4294967296 does not pass for 0.
        if (known == number)
            return QString::fromUtf8(word);
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> word_to_number(QStringView word)
{
    for (const auto& [known, number] : WORD_TO_NUMBER) {
        if (word == known)
            return number;
    }
    return std::nullopt;
}

std::optional<QString> sink_state_word(qint64 number)
{
    return word_of(SINK_STATE_WORDS, number);
}

std::optional<QString> sink_location_word(qint64 number)
{
    return word_of(SINK_LOCATION_WORDS, number);
}

std::optional<QString> channel_word(qint64 number)
{
    return word_of(CHANNEL_WORDS, number);
}

}  // namespace ostravel
