#pragma once
// Exploring one scanned broadcast: a listener board reads the broadcast's structure off the air.
//
//   explore_broadcast(broadcast)   the operation: one "AT+PBSNKEXPLORE=" step that keeps the
//                                  answer under "explored" in the operation state, with the
//                                  structure when the answer held a whole one and its raw lines
//   describe_explore_problem       why the broadcast cannot be explored now, or nothing: an
//                                  address the scan did not report or that cannot be sent, a
//                                  board whose broadcast state is unread, that is broadcasting
//                                  or that is listening; also from the board's status and role,
//                                  and describe_explore_state_problem gives the board's part alone
//   broadcast_state_read(status)   whether the board's own broadcast state has been answered
//
// The firmware floor of exploring is the caller's to check. Pure; runs on the caller's thread.

#include "ostravel/control/configs.h"
#include "ostravel/control/records.h"

#include <QString>

#include <optional>

namespace ostravel {

struct BoardStatus;

Operation explore_broadcast(const Broadcast& broadcast);

// Stores an ExploreAnswer of the state's "subject"; an answer without a structure is kept too.
std::optional<QString> _absorb_explore(const at::Response& response, OpState& state);

// `streaming`: the board's own broadcast is on the air; `state_read`: its broadcast state is
// known; `synced`: its listener is synchronised to a broadcast.
std::optional<QString> describe_explore_problem(const Broadcast& broadcast, bool streaming, bool state_read,
                                                bool synced);
// The same, judged from the board's status and role: a listener never counts as broadcasting,
// and its broadcast state always counts as read.
std::optional<QString> describe_explore_problem(const Broadcast& broadcast, const BoardStatus* status,
                                                bool listener);
// For whatever broadcast: only what the board's own state says against exploring now.
std::optional<QString> describe_explore_state_problem(const BoardStatus* status, bool listener);

// False without a status; a refused read of the state counts as read.
bool broadcast_state_read(const BoardStatus* status);

}  // namespace ostravel
