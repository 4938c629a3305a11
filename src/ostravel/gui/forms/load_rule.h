#pragma once
// How a polled value reaches an edit field without overwriting the user's edit. The settings
// forms and the board panel keep one LoadMemory each and offer every polled value through it,
// under one text key per field:
//
//   - no value, or a busy field (it has the keyboard focus, or its popup list is open): nothing
//     is written and nothing is remembered, so the first offer after the user leaves the field
//     is judged afresh;
//   - unlocked, and the value is the one last loaded under the key: nothing, so an edit made
//     since survives for as long as the board reports the same value;
//   - otherwise the field is written when it shows something else, and the value is remembered
//     either way. Locked, the board's value therefore comes back on every offer.
//
// Only a write changes the field, so only a write raises the field's change signal.

#include <QString>
#include <QVariant>

#include <map>
#include <optional>

namespace ostravel::forms {

class LoadMemory
{
public:
    // Returns whether `write` was called.
    template <class T, class Write>
    bool load(const QString& field, const std::optional<T>& value, const std::optional<T>& current,
              Write&& write, bool busy, bool locked)
    {
        if (!value || busy)
            return false;
        const QVariant wanted = QVariant::fromValue(*value);
        const auto last = _loaded.find(field);
        if (!locked && last != _loaded.end() && last->second == wanted)
            return false;
        const bool differs = current != value;
        if (differs)
            write(*value);
        _loaded[field] = wanted;
        return differs;
    }

    // The value last loaded under `field`; absent before the first.
    std::optional<QVariant> last(const QString& field) const
    {
        const auto found = _loaded.find(field);
        if (found == _loaded.end())
            return std::nullopt;
        return found->second;
    }
    // Drops the value remembered under `field`, so that the next offer loads whatever it holds.
    void forget(const QString& field) { _loaded.erase(field); }

private:
    std::map<QString, QVariant> _loaded;
};

}  // namespace ostravel::forms
