#include "ostravel/status/vocabulary.h"

namespace ostravel {

std::optional<int> word_to_number(QStringView word)
{
    for (const auto& [known, number] : WORD_TO_NUMBER) {
        if (word == known)
            return number;
    }
    return std::nullopt;
}

}  // namespace ostravel
