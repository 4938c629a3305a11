#pragma once
// The operation state: the map from text keys to values that an operation carries from step to
// step. A builder puts the keys its commands need into the operation's start state; the runner
// works on a copy, adds "instance" when it is missing, hands the copy to every step's command,
// skip and absorb function, and copies "created", "found" and "explored" out of it after every
// accepted step. "NAME" names the broadcast name an operation gives the board.
//
// A value is one of a few kinds: none (a key present with no value, such as a passphrase that
// was not given), a truth, an integer, a text, one Broadcast, a list of Broadcasts or a shared
// ExploreAnswer (copying the state keeps the answer's identity). Keys keep the order in which
// they were first stored.
//
//   OpState state{{"instance", 2}, {"NAME", QString("Hall A")}};
//   state.get<int>("instance")          -> 2; throws when missing or of another kind
//   state.get_if<QString>("JOIN_CODE")  -> nullptr when missing, none, or of another kind
//   state.set("created", 2);            // an absorb function writing into the runner's copy

#include "ostravel/control/configs.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace ostravel {

using OpValue =
    std::variant<std::monostate, bool, int, QString, Broadcast, std::vector<Broadcast>, ExploreAnswerPtr>;

class OpState {
public:
    OpState() = default;
    OpState(std::initializer_list<std::pair<QString, OpValue>> entries);

    bool contains(const QString& key) const { return find(key) != nullptr; }
    // The key's value, or nullptr when the key is absent.
    const OpValue* find(const QString& key) const;
    // True when the key is present and holds none.
    bool is_none(const QString& key) const;

    // The key's value when it holds a T; nullptr when the key is absent, none or another kind.
    template <typename T>
    const T* get_if(const QString& key) const
    {
        const OpValue* value = find(key);
        return value ? std::get_if<T>(value) : nullptr;
    }

    // The key's value as a T. A command builder that calls this on a state that lacks the key
    // fails, which the runner reports as a command it could not build.
    template <typename T>
    const T& get(const QString& key) const
    {
        const OpValue* value = find(key);
        if (!value)
            throw std::out_of_range("no \"" + key.toStdString() + "\" in the operation state");
        if (const T* held = std::get_if<T>(value))
            return *held;
        throw std::invalid_argument("\"" + key.toStdString() + "\" in the operation state is of another kind");
    }

    // Stores under the key; a key already present keeps its place.
    void set(const QString& key, OpValue value);
    // A string literal is text. Taking it as an array, not a pointer, keeps a literal 0 an
    // integer: a pointer overload would win for 0 and store a null text.
    template <std::size_t N>
    void set(const QString& key, const char (&text)[N])
    {
        set(key, OpValue(QString::fromUtf8(text)));
    }

    QStringList keys() const;
    int size() const { return int(_entries.size()); }
    bool empty() const { return _entries.empty(); }

    bool operator==(const OpState& other) const { return _entries == other._entries; }
    bool operator!=(const OpState& other) const { return !(*this == other); }

private:
    std::vector<std::pair<QString, OpValue>> _entries;
};

}  // namespace ostravel
