/*
 * Builds the ready-to-run operations for actions on a whole board. A builder fills one or more
 * steps with texts and a command function, puts the values those commands need into the
 * operation's state, sets the flags and hands out a shared constant operation. No command is sent
 * here: a command's text is formed when its function is called with the state. A state key written
 * by a builder must therefore match, in spelling and type, the key its command reads. The helpers
 * in the unnamed namespace hold what the two stops and the two restarts have in common.
 */
#include "ostravel/control/board_ops.h"

#include "ostravel/control/restarts.h"
#include "ostravel/control/source_steps.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"

namespace ostravel {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

// For commands that need nothing from the state. The lambda keeps its own QString copy, so the
// returned function does not depend on how long the pointer stays valid.
CommandFn fixed(const char* command)
{
    const QString sent = QString::fromLatin1(command);
    return [sent](const OpState&) { return sent; };
}

// The result is constant, so every flag, note and state value has to be set before this call.
OperationPtr shared(Operation operation)
{
    return std::make_shared<const Operation>(std::move(operation));
}

// Upper-case hexadecimal, at least four digits.
QString hex4(int value)
{
    // 10 becomes "a", then "A", then "000A". A value above 65535 is not cut: 65536 gives "10000",
    // so the range has to be checked by the caller.
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// On the way to the Sink role the stop's goal is only that the broadcast is off the air: the
// board's own word that it is already stopped, or that it holds no broadcast to stop, meets it.
// A stop answered too late and then retried gets the first of these, and the switch goes on.
bool off_the_air(const at::Response& response)
{
    const std::optional<int> code = at::error_code(response.final);
    return response.ok() || code == GOAL_ALREADY_MET || code == NO_SUCH_INSTANCE;
}

// The title and `accepts` are what tell the two stops apart; the command, refusals and flags are
// the same for both.
OperationPtr stop_operation(int instance, const char* title, AcceptsFn accepts)
{
    // The command captures nothing and reads the instance from the state set below, so instance 0
    // gives AT+PBSRCSTOP=0.
    Step stop(QStringLiteral("Stop"), text(strings::DOING_STOP), text(strings::LEFT_STOP), text(strings::UNKNOWN_STOP),
              [](const OpState& state) { return "AT+PBSRCSTOP=" + QString::number(state.get<int>(QStringLiteral("instance"))); });
    stop.already_met = text(strings::MET_STOP);
    // With no broadcast on the board, the usual text about what a failed stop leaves behind would
    // not fit. The refusal and the left-behind text are therefore both replaced, under the same
    // code.
    stop.refusals = {{NO_SUCH_INSTANCE, text(NO_BROADCAST_TO_STOP)}};
    stop.left_behind_for = {{NO_SUCH_INSTANCE, text(NO_BROADCAST_HELD)}};
    stop.accepts = std::move(accepts);
    // The braces copy the step, so a change to `stop` after this line would not reach the
    // operation.
    Operation operation(text(title), {stop});
    operation.state.set(QStringLiteral("instance"), instance);
    operation.rereads = REREADS_NOTHING;
    return shared(std::move(operation));
}

// Both restarting commands get their time-out here, so that they cannot drift apart.
Step restart_step(const QString& key, const char* doing, const char* left, const char* unknown, const char* command)
{
    Step step(key, text(doing), text(left), text(unknown), fixed(command));
    step.timeout = RESTART_COMMAND_TIMEOUT;
    return step;
}

}  // namespace

OperationPtr stop_broadcast(int instance)
{
    // With accepts_ok, the two error codes that off_the_air lets through remain failures.
    return stop_operation(instance, strings::OP_STOP, accepts_ok);
}

OperationPtr stop_for_sink_switch(int instance)
{
    return stop_operation(instance, strings::OP_SWITCH_TO_LISTENER, off_the_air);
}

OperationPtr reboot()
{
    Operation operation(text(strings::OP_RESTART),
                        {restart_step(QStringLiteral("Restart"), strings::DOING_RESTART, strings::LEFT_RESTART,
                                      strings::UNKNOWN_RESTART, REBOOT_COMMAND)});
    // A restart changes no setting, so its success must not leave the board marked as having
    // unsaved changes. The next flag tells the runner that losing the connection is part of the
    // expected course.
    operation.changes = false;
    operation.expects_restart = true;
    operation.done_note = text(strings::RESTART_DONE);
    operation.rereads = REREADS_NOTHING;
    return shared(std::move(operation));
}

OperationPtr factory_reset()
{
    Operation operation(text(strings::OP_FACTORY_RESET),
                        {restart_step(QStringLiteral("Reset"), strings::DOING_FACTORY_RESET, strings::LEFT_FACTORY_RESET,
                                      strings::UNKNOWN_FACTORY_RESET, FACTORY_RESET_COMMAND)});
    // Unlike the plain restart, this keeps the default of `changes` and declares its result as
    // already stored. Any setting may differ afterwards, hence the full re-read below.
    operation.self_persists = true;
    operation.expects_restart = true;
    operation.done_note = text(strings::FACTORY_RESET_DONE);
    operation.rereads = REREADS_EVERYTHING;
    return shared(std::move(operation));
}

OperationPtr save_configuration()
{
    Step save(QStringLiteral("Save"), text(strings::DOING_SAVE), text(strings::LEFT_SAVE), text(strings::UNKNOWN_SAVE),
              fixed("AT+CONFSAVE"));
    // The same refusal code gets the same sentence in set_usb_id, whose command also writes to the
    // board's storage.
    save.refusals = {{REFUSED_IN_THIS_STATE, text(strings::SAVE_STORAGE_UNAVAILABLE)}};
    Operation operation(text(strings::OP_SAVE), {save});
    operation.saves = true;
    operation.rereads = REREADS_NOTHING;
    return shared(std::move(operation));
}

// Takes a board to the Source role in three steps: leave the listening role, delete the source
// held under `instance`, create a new one. The first two steps have widened acceptance, because a
// board with nothing to stop or delete must still reach the create.
OperationPtr make_source(int instance)
{
    Step leave(QStringLiteral("Leave"), text(strings::DOING_LEAVE), text(strings::NOTHING_CHANGED),
               text(strings::UNKNOWN_LEAVE), fixed("AT+PBSNKSTOP"));
    // A board that is not listening refuses the stop; only silence or a lost link fails it.
    leave.accepts = [](const at::Response&) { return true; };
    leave.timeout = SINK_STOP_TIMEOUT;

    // Only the command is borrowed from _delete_step; the texts belong to this operation, and
    // acceptance is set separately below.
    Step clear(QStringLiteral("Delete"), text(strings::DOING_CLEAR), text(strings::LEFT_CLEAR), text(strings::UNKNOWN_CLEAR),
               _delete_step().command);
    clear.accepts = _delete_accepted;

    Step create(QStringLiteral("Create"), text(strings::DOING_CREATE_SOURCE), text(strings::LEFT_CREATE_SOURCE),
                text(strings::UNKNOWN_CREATE_SOURCE), fixed("AT+PBSRCCREATE"));
    // The remedy is filled in while building, so the runner receives a sentence without that
    // placeholder.
    create.unreadable =
        strings::fill(text(strings::UNREADABLE_CREATE_SOURCE), {{QStringLiteral("remedy"), _power_cycle_clears()}});
    create.absorb = _absorb_created_id;
    create.retry_offered = true;

    Operation operation(text(strings::OP_MAKE_SOURCE), {leave, clear, create});
    // The leave and create commands are fixed texts, so of the three commands only the delete can
    // take the instance from here.
    operation.state.set(QStringLiteral("instance"), instance);
    operation.note = text(strings::MAKE_SOURCE_NOTE);
    return shared(std::move(operation));
}

OperationPtr set_input_source(int index, const std::optional<QString>& device)
{
    // An absent name and an empty one both fall back to the index, so the progress line never
    // shows a blank where the device should be.
    const QString doing = device && !device->isEmpty()
        ? strings::fill(text(strings::DOING_INPUT), {{QStringLiteral("device"), shown_text(*device)}})
        : strings::fill(text(strings::DOING_INPUT_INDEX), {{QStringLiteral("index"), QString::number(index)}});
    Step step(QStringLiteral("Set input"), doing, text(strings::LEFT_INPUT), text(strings::UNKNOWN_INPUT),
              [](const OpState& state) { return "AT+AUDDEVSET=" + QString::number(state.get<int>(QStringLiteral("index"))); });
    Operation operation(text(strings::OP_SET_INPUT), {step});
    operation.state.set(QStringLiteral("index"), index);
    operation.rereads = REREADS_INPUT;
    return shared(std::move(operation));
}

OperationPtr set_usb_id(int vendor, int product)
{
    // Formatted once and used for both the progress line and the closing note, so the two show the
    // same identifier.
    const strings::Fields usb_id{{QStringLiteral("usb_id"), format_usb_id(UsbIds{vendor, product})}};
    // Vendor 10 and product 4660 give AT+USBID=000A,1234. The values stay integers in the state
    // and become hexadecimal only here.
    Step step(QStringLiteral("Set USB ID"), strings::fill(text(strings::DOING_USB_ID), usb_id), text(strings::LEFT_USB_ID),
              text(strings::UNKNOWN_USB_ID), [](const OpState& state) {
                  return "AT+USBID=" + hex4(state.get<int>(QStringLiteral("vendor"))) + ","
                      + hex4(state.get<int>(QStringLiteral("product")));
              });
    step.refusals = {{REFUSED_IN_THIS_STATE, text(strings::SAVE_STORAGE_UNAVAILABLE)}};
    Operation operation(text(strings::OP_SET_USB_ID), {step});
    operation.state.set(QStringLiteral("vendor"), vendor);
    operation.state.set(QStringLiteral("product"), product);
    // The command stores the identifier itself, so success must not ask the user for a save.
    operation.self_persists = true;
    operation.done_note = strings::fill(text(strings::USB_ID_STORED), usb_id);
    operation.rereads = REREADS_USB_ID;
    return shared(std::move(operation));
}

OperationPtr set_board_name(const QString& name)
{
    // The name Hall A goes out as AT+BTDEVNAME="Hall A". A double quote inside the name would end
    // the quoted text early, which is why the name has to pass describe_board_name_problem first.
    Step step(QStringLiteral("Set board name"), text(strings::DOING_BOARD_NAME), text(strings::LEFT_BOARD_NAME),
              text(strings::UNKNOWN_BOARD_NAME), [](const OpState& state) {
                  return "AT+BTDEVNAME=\"" + state.get<QString>(QStringLiteral("name")) + "\"";
              });
    Operation operation(text(strings::OP_SET_BOARD_NAME), {step});
    operation.state.set(QStringLiteral("name"), name);
    operation.self_persists = true;
    operation.rereads = REREADS_NAME;
    return shared(std::move(operation));
}

}  // namespace ostravel
