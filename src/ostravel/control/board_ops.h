#pragma once
// The operations on a board as a whole, each one AT command (make_source three), with the
// flags that tell the runner how their success and failure count. Pure builders.
//
//   stop_broadcast(instance)         AT+PBSRCSTOP=<instance>           re-reads nothing
//   stop_for_sink_switch(instance)   AT+PBSRCSTOP=<instance>           done once nothing is on the air
//   reboot()                         AT+REBOOT, the board restarts     never marks unsaved
//   factory_reset()                  AT+CONFDEF, the board restarts    re-reads everything
//   save_configuration()             AT+CONFSAVE                       clears the unsaved mark
//   make_source(instance)            AT+PBSNKSTOP, AT+PBSRCDEL=, AT+PBSRCCREATE
//   set_input_source(index, device)  AT+AUDDEVSET=<index>              re-reads the input
//   set_usb_id(vendor, product)      AT+USBID=<VVVV>,<PPPP>            kept without a save
//   set_board_name(name)             AT+BTDEVNAME="<name>"             kept without a save
//
// The switch to the Sink role stops under its own title, and its stop only has to leave nothing
// on the air: the board's answers that the broadcast is already stopped (120) or that it holds
// none (22) count as done, so that the switch goes on to the new role. A plain Stop still fails
// on them, saying what the board reports. Which stop it is comes from the builder, never from
// the wording of a title.
//
// Restart and factory reset wait RESTART_COMMAND_TIMEOUT for their answer: a board that drops
// its port after the command went out has taken it. The caller validates the board name
// (describe_board_name_problem) and the USB ID fields (describe_usb_id_problem) first.

#include "ostravel/control/records.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

#include <QString>

#include <optional>

namespace ostravel {

// The stop step's refusal when the board holds no broadcast, "{code}" replaced by the runner.
inline constexpr const auto& NO_BROADCAST_TO_STOP = strings::NO_BROADCAST_TO_STOP_CODE;
inline constexpr const auto& NO_BROADCAST_HELD = strings::NO_BROADCAST_HELD;

OperationPtr stop_broadcast(int instance = SOURCE_INSTANCE);
OperationPtr stop_for_sink_switch(int instance = SOURCE_INSTANCE);
OperationPtr reboot();
OperationPtr factory_reset();
OperationPtr save_configuration();
OperationPtr make_source(int instance);
// `device` is the name the board reported for the input, shown in the progress line (made
// safe to show); the command always sends the index.
OperationPtr set_input_source(int index, const std::optional<QString>& device = std::nullopt);
OperationPtr set_usb_id(int vendor, int product);
// The name goes out exactly as given: not trimmed, checked or escaped here.
OperationPtr set_board_name(const QString& name);

}  // namespace ostravel
