/*
 * Gives the plain records their equality, and Broadcast its display text and hash. Each comparison
 * ties references to the fields of both records and compares them in order, without copying. A
 * field added to a record has to be added to both ties at the same position, or records that
 * differ in it will compare equal.
 */
#include "ostravel/control/configs.h"

#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

#include <QHashFunctions>

#include <tuple>

namespace ostravel {

bool SourceConfig::operator==(const SourceConfig& o) const
{
    return std::tie(name, split, preset, encrypted, code, identifier, languages, names)
        == std::tie(o.name, o.split, o.preset, o.encrypted, o.code, o.identifier, o.languages, o.names);
}

QString Broadcast::display() const
{
    // The board's text is escaped before the catalogue sentence is put around it, so the marker
    // itself is not escaped.
    const QString shown = shown_text(name);
    return encrypted ? strings::fill(strings::BROADCAST_ENCRYPTED, {{"name", shown}}) : shown;
}

bool Broadcast::operator==(const Broadcast& o) const
{
    return std::tie(name, source_id, encrypted, le_address, le_address_type, adv_set_id)
        == std::tie(o.name, o.source_id, o.encrypted, o.le_address, o.le_address_type, o.adv_set_id);
}

// Covers the same six fields as equality. Hashing a field that equality ignores would give equal
// broadcasts different hashes and break lookups.
size_t qHash(const Broadcast& b, size_t seed)
{
    // Absent and empty optional texts hash alike; equality still tells them apart.
    return qHashMulti(seed, b.name, b.source_id, b.encrypted, b.le_address.value_or(QString()),
                      b.le_address_type.value_or(QString()), b.adv_set_id.value_or(QString()));
}

bool SinkConfig::operator==(const SinkConfig& o) const
{
    // Two absent optionals are equal, and an absent one differs from any present value, so a
    // location of 0 is not the same as none.
    return std::tie(broadcast, location, language, name, exact, code)
        == std::tie(o.broadcast, o.location, o.language, o.name, o.exact, o.code);
}

bool ExploredSubgroup::operator==(const ExploredSubgroup& o) const
{
    return std::tie(codec, language, locations, name) == std::tie(o.codec, o.language, o.locations, o.name);
}

bool ExploredStructure::operator==(const ExploredStructure& o) const
{
    return std::tie(presentation_delay, subgroups) == std::tie(o.presentation_delay, o.subgroups);
}

bool ExploreAnswer::operator==(const ExploreAnswer& o) const
{
    // Compares contents, so two explores with the same result are equal here although their
    // pointers differ.
    return std::tie(subject, structure, raw) == std::tie(o.subject, o.structure, o.raw);
}

bool StreamChoice::operator==(const StreamChoice& o) const
{
    return std::tie(label, side, language, selectable) == std::tie(o.label, o.side, o.language, o.selectable);
}

}  // namespace ostravel
