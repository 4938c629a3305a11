#pragma once
// Why the state a board reports refuses one of the controls that ask for an operation on it, as
// the sentence that control's tooltip gives. The board panel's Start and Stop follow these, and
// a retry is judged by them, so that a retry is offered only while its operation could still be
// asked for:
//
//   start_refusal    the Start of the board's role: refused while that role runs
//   stop_refusal     the Stop of the board's role: refused while the board reports nothing to stop
//   retry_refusal    a retry, by the title of the operation it would run again: the refusal of the
//                    control that asks for that operation, or that the board has changed to the
//                    role other than the one that control belongs to
//
// A Start whose answer came too late, with the board now on the air, is thus not sent a second
// time with the plan made while the board was idle. The controls that no state of the board
// refuses (the board name, input, USB identifiers, save, factory reset, restart, the role
// choice, and scanning, which the stream explorer offers in every state) leave their operations
// retryable whatever the board reports, except that the stop on the way to the Sink role is not
// sent again once the board is a Sink. Refusals of the runner itself (an operation running, the
// board not connected) are the caller's. Pure functions; GUI thread, like their callers.

#include "ostravel/controller/model.h"
#include "ostravel/status/record.h"

#include <QString>

#include <optional>

namespace ostravel {

// What a board row says of its role.
struct RoleFacts
{
    const BoardStatus* status = nullptr;  // none until the board has been polled
    bool listener = false;                // the board is in the Sink role
    std::optional<bool> started;          // whether its role runs; absent when it cannot be told
    std::optional<qint64> unseen;         // an instance the runner created that was not read yet
};

template <class Worker>
RoleFacts role_facts(const BasicDevice<Worker>& row)
{
    return RoleFacts{row.status.get(), row.is_listener(), row.started(), row.unseen};
}

std::optional<QString> start_refusal(const RoleFacts& facts);
std::optional<QString> stop_refusal(const RoleFacts& facts);
// Absent for a title no control of a board's state refuses.
std::optional<QString> retry_refusal(const QString& title, const RoleFacts& facts);

}  // namespace ostravel
