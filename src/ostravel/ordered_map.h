#pragma once
// A small map that keeps its keys in the order they were first stored: storing under a present key
// keeps its place, and a key removed and stored again goes to the end. Meant for the handful of
// entries a window shows in order (boards, probes); lookups are linear.

#include <algorithm>
#include <utility>
#include <vector>

namespace ostravel {

template <class Key, class Value>
class OrderedMap
{
public:
    using Entry = std::pair<Key, Value>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    Value* find(const Key& key)
    {
        const auto it = position(key);
        return it == _entries.end() ? nullptr : &it->second;
    }
    const Value* find(const Key& key) const { return const_cast<OrderedMap*>(this)->find(key); }
    bool contains(const Key& key) const { return find(key) != nullptr; }

    // Stores `value` under `key`, in the key's place when it is present, else last.
    void set(const Key& key, Value value)
    {
        if (Value* present = find(key))
            *present = std::move(value);
        else
            _entries.emplace_back(key, std::move(value));
    }
    // True when the key was present.
    bool remove(const Key& key)
    {
        const auto it = position(key);
        if (it == _entries.end())
            return false;
        _entries.erase(it);
        return true;
    }
    // Keeps the entries for which `keep(key, value)` holds, in their order.
    template <class Predicate>
    void retain(Predicate keep)
    {
        _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                      [&](const Entry& e) { return !keep(e.first, e.second); }),
                       _entries.end());
    }

    std::vector<Key> keys() const
    {
        std::vector<Key> out;
        out.reserve(_entries.size());
        for (const auto& e : _entries)
            out.push_back(e.first);
        return out;
    }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }

private:
    iterator position(const Key& key)
    {
        return std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == key; });
    }

    std::vector<Entry> _entries;
};

}  // namespace ostravel
