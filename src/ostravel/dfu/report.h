#pragma once
// How a firmware update ended: made once by the update flow when it ends and never changed
// afterwards. `display` gives the one line the window shows for it.

#include <QString>

#include <optional>
#include <tuple>

namespace ostravel::dfu {

struct UpdateReport
{
    bool ok = false;
    QString message;                 // the sentence that says how the update ended
    QString board;                   // the state the board is left in; empty: nothing to say
    std::optional<QString> recovery; // what the user can do to recover

    // "Firmware update: done. …" for a success; for a failure "⚠ Firmware update failed: …",
    // then the board's state and the recovery where there are any, ending in exactly one ".".
    QString display() const;

    friend bool operator==(const UpdateReport& a, const UpdateReport& b)
    {
        return std::tie(a.ok, a.message, a.board, a.recovery) == std::tie(b.ok, b.message, b.board, b.recovery);
    }
    friend bool operator!=(const UpdateReport& a, const UpdateReport& b) { return !(a == b); }
};

}  // namespace ostravel::dfu
