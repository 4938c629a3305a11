/*
 * Stores the operation state as a vector of pairs searched from the front, which preserves the
 * order of first storing. Entries are added through set, also by the constructor, and set
 * overwrites a key already there, so keys stay unique.
 */
#include "ostravel/control/op_state.h"

#include <algorithm>

namespace ostravel {

OpState::OpState(std::initializer_list<std::pair<QString, OpValue>> entries)
{
    for (const auto& [key, value] : entries)
        set(key, value);
}

// The pointer lasts only until the next set, which may move or overwrite the entry.
const OpValue* OpState::find(const QString& key) const
{
    const auto at = std::find_if(_entries.begin(), _entries.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    return at == _entries.end() ? nullptr : &at->second;
}

bool OpState::is_none(const QString& key) const
{
    const OpValue* value = find(key);
    return value && std::holds_alternative<std::monostate>(*value);
}

void OpState::set(const QString& key, OpValue value)
{
    const auto at = std::find_if(_entries.begin(), _entries.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    if (at != _entries.end())
        at->second = std::move(value);
    else
        _entries.emplace_back(key, std::move(value));
}

QStringList OpState::keys() const
{
    QStringList out;
    out.reserve(qsizetype(_entries.size()));
    for (const auto& entry : _entries)
        out.append(entry.first);
    return out;
}

}  // namespace ostravel
