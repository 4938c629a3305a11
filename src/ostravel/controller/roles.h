#pragma once
// The role and join memory of every board, keyed by board key, for this run only (nothing is
// saved or read back, so after a restart of the program every board is a Source again):
//
//   role      SOURCE or LISTENER as chosen or observed; a board with no entry is a Source and
//             counts as not chosen
//   join      the Join a listener board was told to make, replaced whole by a new one
//   saved     the join was saved on the board, so it survives the board's reconnection
//   carried   a saved join carried over a reconnection and not confirmed since
//   observed  the source a board reported being synchronised to while no join was remembered
//             (the identifier itself may be absent)
//
// Always: carried implies saved, saved implies a join, and no key holds both a join and an
// observed source. The board list reports reconnections and observed states; the controller
// records role choices, successful joins and saves, and forgets what the user's actions undo.
// GUI thread only. Only set_role can fail: std::invalid_argument for an unknown role value.

#include "ostravel/ordered_map.h"
#include "ostravel/strings.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

namespace ostravel {

// The two role values, exactly as the panel raises them.
inline constexpr QLatin1StringView SOURCE{"source"};
inline constexpr QLatin1StringView LISTENER{"listener"};

// The listener line texts.
inline constexpr const auto& JOINED = strings::LISTENER_JOINED;
inline constexpr const auto& JOINED_PREFIX = strings::LISTENER_JOINED_PREFIX;
inline constexpr const auto& UNJOINED = strings::LISTENER_UNJOINED;
inline constexpr const auto& NOT_CONFIRMED = strings::LISTENER_NOT_CONFIRMED;
inline constexpr const auto& OBSERVED = strings::LISTENER_OBSERVED;
inline constexpr const auto& OBSERVED_UNNAMED = strings::LISTENER_OBSERVED_UNNAMED;

// What a listener board was told to join. Never changed once made.
struct Join {
    QString name;                       // the broadcast name joined
    std::optional<QString> code;        // the passphrase used, absent when none
    std::optional<QString> source_id;   // for a broadcast picked from the scan results
    std::optional<bool> exact;          // for a typed name: whole name (true) or its start

    friend bool operator==(const Join& a, const Join& b);
    friend bool operator!=(const Join& a, const Join& b) { return !(a == b); }
};

class Roles {
public:
    // Queries; a key never seen answers as an empty memory.
    QString role(const QString& key) const;
    bool is_listener(const QString& key) const;
    bool chosen(const QString& key) const;
    std::optional<QString> joined_to(const QString& key) const;
    std::optional<Join> join_of(const QString& key) const;
    bool carried_over(const QString& key) const;
    bool observed(const QString& key) const;
    std::optional<QString> observed_source(const QString& key) const;
    // The listener line: the join, else the observed source, else UNJOINED; the name and the
    // identifier are board text and come escaped for showing. It does not look at the role.
    QString describe(const QString& key) const;
    // Keys whose join has exactly this name, in the order their current joins were first
    // stored: a replaced join keeps its place, a dropped and recorded again one comes last.
    QStringList listeners_of(const QString& name) const;

    // Changes. set_role(SOURCE) also drops the join, its marks and the observed source.
    void set_role(const QString& key, const QString& role);
    // Makes the board a listener with this join; drops the saved and carried marks and the
    // observed source.
    void record_join(const QString& key, const QString& name, const std::optional<QString>& code = std::nullopt,
                     const std::optional<QString>& source_id = std::nullopt,
                     const std::optional<bool>& exact = std::nullopt);
    // Drops the join, its marks and the observed source; the role stays.
    void record_leave(const QString& key);
    // Marks the join saved on the board; nothing without a join.
    void record_save(const QString& key);
    // The board came back with a new command channel: the observed source and a chosen Source
    // role go, an unsaved join goes, a saved one is kept and marked carried over.
    void reconnected(const QString& key);
    // The board reports its sink synchronised; true only when that gave a board without a
    // chosen role the listener role. Never overrides a chosen Source.
    bool observe_sync(const QString& key, const std::optional<QString>& source_id);
    // A listener board reports a broadcast of its own starting or streaming: forgets everything
    // about the key and answers true; false, changing nothing, unless the role is LISTENER.
    bool observe_started_source(const QString& key);
    // The board's sink is idle: drops the observed source.
    void observe_idle(const QString& key);
    // Drops the role choice only.
    void forget_role(const QString& key);
    // Drops everything about the key.
    void forget(const QString& key);

private:
    void drop_membership(const QString& key);

    std::map<QString, QString> _roles;
    OrderedMap<QString, Join> _joined;
    std::set<QString> _saved;
    std::set<QString> _carried;
    std::map<QString, std::optional<QString>> _observed;
};

}  // namespace ostravel
