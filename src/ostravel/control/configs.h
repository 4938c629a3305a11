#pragma once
// What the user asked for and what a board heard, as plain immutable records that the board
// panel, the settings forms, the stream explorer, the per-board actions and the operation
// builders hand to each other:
//
//   SourceConfig        the Source settings to apply when a broadcast is started
//   SinkConfig          the settings a listener board is started with
//   Broadcast           one broadcast heard by a scan (display() names it for the user)
//   ExploredSubgroup    one subgroup of an explored broadcast
//   ExploredStructure   the structure of an explored broadcast
//   ExploreAnswer       one explore's result, with the broadcast it was about and its raw lines
//   StreamChoice        one stream of an explored broadcast as the Sink settings offer it
//   PRESETS             quality preset number -> its name; PRESETS_24K the 24 kHz ones
//
// A record is made from its required fields; the others take their defaults and are set by
// name before the record is shared:  SourceConfig config("Hall A"); config.preset = 3;
// No record checks, trims or normalises a field when it is made: that is the builders' job.
// Absent (std::nullopt) is always distinct from the empty text and from zero. Records compare
// equal when every field does.

#include "ostravel/strings.h"

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ostravel {

struct SourceConfig {
    explicit SourceConfig(QString name) : name(std::move(name)) {}

    QString name;                     // the broadcast name
    std::optional<bool> split;        // absent keeps the board's layout; true two subgroups
    std::optional<int> preset;        // a key of PRESETS; absent keeps the board's preset
    bool encrypted = false;           // encrypt with `code`; false turns encryption off
    QString code;                     // the passphrase, used only when `encrypted`
    QString identifier;               // up to six hexadecimal digits; empty keeps the board's
    std::array<QString, 2> languages; // of subgroup 0 and 1; empty for none
    std::array<QString, 2> names;     // stream names of subgroup 0 and 1; empty for none

    bool operator==(const SourceConfig& other) const;
    bool operator!=(const SourceConfig& other) const { return !(*this == other); }
};

struct Broadcast {
    Broadcast(QString name, QString source_id, bool encrypted = false,
              std::optional<QString> le_address = std::nullopt,
              std::optional<QString> le_address_type = std::nullopt,
              std::optional<QString> adv_set_id = std::nullopt)
        : name(std::move(name)), source_id(std::move(source_id)), encrypted(encrypted),
          le_address(std::move(le_address)), le_address_type(std::move(le_address_type)),
          adv_set_id(std::move(adv_set_id))
    {
    }

    QString name;                          // as the scan answer gives it; never empty
    QString source_id;                     // the broadcast identifier as the board writes it
    bool encrypted = false;
    std::optional<QString> le_address;     // absent when the scan answer does not carry it
    std::optional<QString> le_address_type;
    std::optional<QString> adv_set_id;

    // The name as lists and messages show it: board text escaped, "(encrypted)" added when
    // the broadcast is encrypted.
    QString display() const;

    bool operator==(const Broadcast& other) const;
    bool operator!=(const Broadcast& other) const { return !(*this == other); }
};

// Lets a Broadcast serve as a key of QHash and QSet.
size_t qHash(const Broadcast& broadcast, size_t seed = 0);

struct SinkConfig {
    explicit SinkConfig(std::optional<Broadcast> broadcast) : broadcast(std::move(broadcast)) {}

    std::optional<Broadcast> broadcast;   // the scanned broadcast; absent when a name was typed
    std::optional<int> location;          // SINK_LOCATION_ANY/LEFT/RIGHT; absent keeps the board's
    QString language;                     // three lower-case letters, or empty for none
    std::optional<QString> name;          // the typed broadcast name, used when broadcast is absent
    bool exact = false;                   // the typed name is the whole name, not its start
    std::optional<QString> code;          // the passphrase; absent or empty sends none

    bool operator==(const SinkConfig& other) const;
    bool operator!=(const SinkConfig& other) const { return !(*this == other); }
};

struct ExploredSubgroup {
    ExploredSubgroup(QString codec, std::optional<QString> language, std::vector<std::optional<qint64>> locations,
                     std::optional<QString> name = std::nullopt)
        : codec(std::move(codec)), language(std::move(language)), locations(std::move(locations)),
          name(std::move(name))
    {
    }

    QString codec;                                 // exactly as the board reports it
    std::optional<QString> language;               // absent when no language line was given
    std::vector<std::optional<qint64>> locations;  // per stream: its audio location bits, or absent
    std::optional<QString> name;                   // absent when no name line was given

    bool operator==(const ExploredSubgroup& other) const;
    bool operator!=(const ExploredSubgroup& other) const { return !(*this == other); }
};

struct ExploredStructure {
    ExploredStructure(qint64 presentation_delay, std::vector<ExploredSubgroup> subgroups)
        : presentation_delay(presentation_delay), subgroups(std::move(subgroups))
    {
    }

    qint64 presentation_delay = 0;               // microseconds
    std::vector<ExploredSubgroup> subgroups;     // in the order of their numbers

    bool operator==(const ExploredStructure& other) const;
    bool operator!=(const ExploredStructure& other) const { return !(*this == other); }
};

struct ExploreAnswer {
    ExploreAnswer(Broadcast subject, std::optional<ExploredStructure> structure, std::vector<QString> raw)
        : subject(std::move(subject)), structure(std::move(structure)), raw(std::move(raw))
    {
    }

    Broadcast subject;                           // the broadcast that was explored
    std::optional<ExploredStructure> structure;  // absent when the answer was not a whole structure
    std::vector<QString> raw;                    // the "+PBSNKEXPLORE" answer lines, in order

    bool operator==(const ExploreAnswer& other) const;
    bool operator!=(const ExploreAnswer& other) const { return !(*this == other); }
};

// Every explore makes a new answer object: a window tells a new answer from the one it already
// shows by identity, so exploring the same broadcast twice with the same result is still news.
using ExploreAnswerPtr = std::shared_ptr<const ExploreAnswer>;

struct StreamChoice {
    StreamChoice(QString label, int side, QString language, bool selectable)
        : label(std::move(label)), side(side), language(std::move(language)), selectable(selectable)
    {
    }

    QString label;            // what the stream list shows, " — not selectable" at the end if so
    int side = 0;             // the sink side that plays this stream
    QString language;         // the subgroup's language, empty when it has none
    bool selectable = false;  // a sink set to this side and language picks exactly this stream

    bool operator==(const StreamChoice& other) const;
    bool operator!=(const StreamChoice& other) const { return !(*this == other); }
};

// The quality presets, in ascending order of their numbers, with their catalogue names.
inline const std::map<int, QString> PRESETS{
    {0, strings::PRESET_16_LOW_LATENCY}, {1, strings::PRESET_16_RELIABLE},
    {2, strings::PRESET_48_LOW_LATENCY}, {3, strings::PRESET_48_RELIABLE},
    {4, strings::PRESET_24_LOW_LATENCY}, {5, strings::PRESET_24_RELIABLE},
};
// The presets that firmware older than PRESET_24K_FLOOR does not offer.
inline const std::set<int> PRESETS_24K{4, 5};

}  // namespace ostravel
