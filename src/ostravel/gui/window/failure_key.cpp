/*
 * Turns a failure chain into a key whose entries are compared and hashed by kind and places.
 */
#include "ostravel/gui/window/failure_key.h"

#include <tuple>

namespace ostravel::window {

bool operator==(const FailureKeyEntry& a, const FailureKeyEntry& b)
{
    return std::tie(a.kind, a.places) == std::tie(b.kind, b.places);
}

bool operator<(const FailureKeyEntry& a, const FailureKeyEntry& b)
{
    return std::tie(a.kind, a.places) < std::tie(b.kind, b.places);
}

size_t qHash(const FailureKey& key, size_t seed) noexcept
{
    // Each step is seeded with the result of the last, so the order of entries and places counts
    // as well as their content.
    for (const FailureKeyEntry& entry : key.entries) {
        // The count marks where an entry ends, so that places cannot slide into the next one.
        seed = qHashMulti(seed, entry.kind, entry.places.size());
        for (const Place& place : entry.places)
            seed = qHashMulti(seed, place.file, place.line);
    }
    return seed;
}

FailureKey failure_key(const std::exception_ptr& failure)
{
    FailureKey key;
    // Entries keep the order of the chain, and so comparison does too.
    for (ChainLink& link : failure_chain(failure))
        key.entries.push_back({std::move(link.kind), std::move(link.places)});
    return key;
}

}  // namespace ostravel::window
