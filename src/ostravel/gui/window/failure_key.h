#pragma once
// The key by which the window's guarded tick tells one failure from another, so that a failure
// recurring on every tick has its report written once. The key holds each failure of the chain
// (caught failure first) as its bare class name and the places its trace records; the message
// is left out, so the same failure with another text is the same failure.

#include "ostravel/error.h"

#include <QHashFunctions>
#include <QString>

#include <exception>
#include <vector>

namespace ostravel::window {

struct FailureKeyEntry {
    QString kind;
    std::vector<Place> places;  // outermost noted place first, the raising place last
};

bool operator==(const FailureKeyEntry& a, const FailureKeyEntry& b);
bool operator<(const FailureKeyEntry& a, const FailureKeyEntry& b);

struct FailureKey {
    std::vector<FailureKeyEntry> entries;
};

inline bool operator==(const FailureKey& a, const FailureKey& b) { return a.entries == b.entries; }
inline bool operator!=(const FailureKey& a, const FailureKey& b) { return !(a == b); }
inline bool operator<(const FailureKey& a, const FailureKey& b) { return a.entries < b.entries; }
size_t qHash(const FailureKey& key, size_t seed = 0) noexcept;

// The key of the chain that starts at `failure` (see failure_chain): one entry per failure met,
// each failure once. Any exception is accepted; a failure that is not an `Error` has no places.
// A null pointer gives an empty key.
FailureKey failure_key(const std::exception_ptr& failure);

}  // namespace ostravel::window
