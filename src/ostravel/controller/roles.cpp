/*
 * Keeps the role, the join, its two marks and the observed source in separate tables that the
 * changing methods hold consistent with each other. A missing role entry and a stored Source both
 * read as Source but act differently: an observed sync can turn the first into a listener and
 * never the second. Clearing a membership goes through drop_membership, which empties the other
 * four tables for a key and leaves the role to its caller.
 */
#include "ostravel/controller/roles.h"

#include "ostravel/sessionlog/redact.h"
#include "ostravel/text_literal.h"

#include <stdexcept>
#include <tuple>

namespace ostravel {

bool operator==(const Join& a, const Join& b)
{
    // Absent and empty differ here: a join without a passphrase is not equal to one with an empty
    // passphrase.
    return std::tie(a.name, a.code, a.source_id, a.exact) == std::tie(b.name, b.code, b.source_id, b.exact);
}

QString Roles::role(const QString& key) const
{
    const auto it = _roles.find(key);
    return it == _roles.end() ? QString(SOURCE) : it->second;
}

bool Roles::is_listener(const QString& key) const
{
    return role(key) == LISTENER;
}

bool Roles::chosen(const QString& key) const
{
    return _roles.count(key) != 0;
}

std::optional<QString> Roles::joined_to(const QString& key) const
{
    if (const Join* join = _joined.find(key))
        return join->name;
    return std::nullopt;
}

std::optional<Join> Roles::join_of(const QString& key) const
{
    if (const Join* join = _joined.find(key))
        return *join;
    return std::nullopt;
}

bool Roles::carried_over(const QString& key) const
{
    return _carried.count(key) != 0;
}

bool Roles::observed(const QString& key) const
{
    return _observed.count(key) != 0;
}

std::optional<QString> Roles::observed_source(const QString& key) const
{
    // Nothing is returned both without an observation and for one without an identifier;
    // observed() tells the two apart.
    const auto it = _observed.find(key);
    return it == _observed.end() ? std::nullopt : it->second;
}

QString Roles::describe(const QString& key) const
{
    const Join* join = _joined.find(key);
    // A join with an empty name falls through, and since no observed source can stand beside a
    // join, it ends at the unjoined text.
    if (join && !join->name.isEmpty()) {
        // An absent exact is not equal to false, so only a typed start of a name picks the prefix
        // text.
        const char* text = join->exact == false ? JOINED_PREFIX : JOINED;
        return strings::fill(QString::fromUtf8(text), {{QStringLiteral("name"), shown_text(join->name)}});
    }
    const auto observed = _observed.find(key);
    if (observed != _observed.end()) {
        if (observed->second && !observed->second->isEmpty())
            return strings::fill(QString::fromUtf8(OBSERVED),
                                 {{QStringLiteral("source"), shown_text(*observed->second)}});
        return QString::fromUtf8(OBSERVED_UNNAMED);
    }
    return QString::fromUtf8(UNJOINED);
}

QStringList Roles::listeners_of(const QString& name) const
{
    QStringList keys;
    for (const auto& [key, join] : _joined) {
        if (join.name == name)
            keys << key;
    }
    return keys;
}

void Roles::set_role(const QString& key, const QString& role)
{
    // Checked before anything is written, so a throw leaves the memory as it was.
    if (role != SOURCE && role != LISTENER)
        throw std::invalid_argument(("unknown role " + text_literal(role)).toStdString());
    _roles[key] = role;
    if (role == SOURCE)
        drop_membership(key);
}

void Roles::record_join(const QString& key, const QString& name, const std::optional<QString>& code,
                        const std::optional<QString>& source_id, const std::optional<bool>& exact)
{
    _roles[key] = LISTENER;
    _joined.set(key, Join{name, code, source_id, exact});
    _saved.erase(key);
    _carried.erase(key);
    _observed.erase(key);
}

void Roles::record_leave(const QString& key)
{
    drop_membership(key);
}

void Roles::record_save(const QString& key)
{
    // Without this test a saved mark could exist with no join, and the next join's reconnection
    // rules rest on that mark.
    if (_joined.contains(key))
        _saved.insert(key);
}

void Roles::reconnected(const QString& key)
{
    _observed.erase(key);
    // Removing the Source entry lets a later sync make the board a listener. A listener entry
    // stays even when its unsaved join goes, so that board then reads as an unjoined listener.
    const auto it = _roles.find(key);
    if (it != _roles.end() && it->second == SOURCE)
        _roles.erase(it);
    if (_saved.count(key) == 0)
        _joined.remove(key);
    else if (_joined.contains(key))
        _carried.insert(key);
}

bool Roles::observe_sync(const QString& key, const std::optional<QString>& source_id)
{
    const auto it = _roles.find(key);
    if (it != _roles.end() && it->second == SOURCE)
        return false;
    // Taken before the write below, which would otherwise make every board look as if it had a
    // role.
    const bool had_role = it != _roles.end();
    _roles[key] = LISTENER;
    // A remembered join takes precedence, so the reported source is not stored beside it.
    if (!_joined.contains(key))
        _observed[key] = source_id;
    return !had_role;
}

bool Roles::observe_started_source(const QString& key)
{
    const auto it = _roles.find(key);
    if (it == _roles.end() || it->second != LISTENER)
        return false;
    // The role entry goes as well, leaving the board unchosen, so a later sync can make it a
    // listener again.
    forget(key);
    return true;
}

void Roles::observe_idle(const QString& key)
{
    _observed.erase(key);
}

void Roles::forget_role(const QString& key)
{
    _roles.erase(key);
}

void Roles::forget(const QString& key)
{
    _roles.erase(key);
    drop_membership(key);
}

void Roles::drop_membership(const QString& key)
{
    _joined.remove(key);
    _saved.erase(key);
    _carried.erase(key);
    _observed.erase(key);
}

}  // namespace ostravel
