/*
 * Supplies the words shown while a board is turned into a sink or a source, scanned, saved, reset,
 * restarted or given a new USB ID. The entries hold no logic: they are compile-time constants, and
 * a caller picks one and completes its braces where it has any. Titles, step fragments and result
 * clauses are cut to slot into the line templates of runner.h, so their case and missing full
 * stops matter. Entries declared as const auto& are second names for a text in one of the included
 * headers, so a change there shows here too. A placeholder's name is shared with the caller that
 * fills it, and the two must change together.
 */
#pragma once
// Catalogue texts: board operations.
//
// The Sink and board-wide operations: the input source, joining a broadcast (checks,
// scan, explore, stream choices, the Sink steps), making a board a Source again, save,
// factory defaults, restart and the USB ID with their validators, and the questions
// asked before them and before closing over a running operation. Refusal sentences
// that hold the literal "{code}" get it replaced, not filled, by the runner.
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

#include "ostravel/strings/panel.h"
#include "ostravel/strings/panes.h"
#include "ostravel/strings/runner.h"

namespace ostravel::strings {

inline constexpr char OP_SET_INPUT[] = "Change the input source";
inline constexpr char DOING_INPUT[] = "switching the input to {device}";
// Names the same step by number where DOING_INPUT names it by device. With index 2,
// OPERATION_DOING gives "Change the input source: switching the input to device 2…"; the ellipsis
// comes from that template, so step texts carry none.
inline constexpr char DOING_INPUT_INDEX[] = "switching the input to device {index}";
inline constexpr char LEFT_INPUT[] = "the input source is unchanged";
// Without an answer neither the old nor the new source can be claimed, which is why this does not
// reuse LEFT_INPUT.
inline constexpr char UNKNOWN_INPUT[] =
    "the change was sent but never answered, so the input source is unknown";
inline constexpr char BROADCAST_ENCRYPTED[] = "{name} (encrypted)";
// The JOIN_NAME_ sentences speak of the name an existing broadcast carries. The TARGET_NAME_ ones
// below give the same three reasons for a name on its own, so a change to one rule touches both
// sets.
inline constexpr char JOIN_NAME_NOT_ASCII[] =
    "this broadcast's name has characters outside plain ASCII, so the board cannot join it";
inline constexpr char JOIN_NAME_QUOTE[] =
    "this broadcast's name contains a double quote, so the board cannot join it";
inline constexpr char JOIN_NAME_CONTROL[] =
    "this broadcast's name contains a control character, so the board cannot join it";
inline constexpr char JOIN_ID_UNSENDABLE[] =
    "the scan reported an identifier this application cannot send, so this broadcast cannot be "
    "joined";
inline constexpr char TARGET_NAME_NOT_ASCII[] =
    "the name has characters outside plain ASCII, so the board cannot be sent it";
inline constexpr char TARGET_NAME_QUOTE[] =
    "the name contains a double quote, so the board cannot be sent it";
inline constexpr char TARGET_NAME_CONTROL[] =
    "the name contains a control character, so the board cannot be sent it";
// The reference binds to the array itself, so the type and length are kept and no second copy
// exists. The placeholders come along: {shortest} here and {longest} in the next one.
inline constexpr const auto& TARGET_NAME_TOO_SHORT = NAME_TOO_SHORT;
inline constexpr const auto& TARGET_NAME_TOO_LONG = NAME_TOO_LONG;
// {clause} continues the sentence after "and", so it has to be a lower-case clause without a full
// stop. The same clause also has to read well after the colon in JOIN_PASSPHRASE_FLOOR.
inline constexpr char JOIN_ENCRYPTED_FLOOR[] = "this broadcast is encrypted, and {clause}";
inline constexpr char JOIN_PASSPHRASE_FLOOR[] =
    "joining with a passphrase is unavailable: {clause}";
inline constexpr char JOIN_NO_PASSPHRASE[] =
    "this broadcast is encrypted and no passphrase was given";
inline constexpr char NO_PASSPHRASE[] = "no passphrase was given";
inline constexpr char NOTHING_CHANGED_ON_BOARD[] = "nothing on the board was changed";
// A scan only listens, so even an unanswered one can promise that nothing changed. UNKNOWN_EXPLORE
// makes the same promise; the UNKNOWN_ texts of steps that write cannot.
inline constexpr char UNKNOWN_SCAN[] =
    "the scan was sent but never answered; nothing on the board was changed";
inline constexpr char SCAN_NOTE[] = "This takes a few seconds while the board listens.";
inline constexpr char DOING_SCAN[] = "listening for broadcasts for {seconds} seconds";
inline constexpr char DOING_SCAN_AGAIN[] =
    "nothing heard yet, listening for {seconds} more seconds";
// With name "News", language "eng" and side "left" this reads "News (eng, left)".
// STREAM_CHOICE_NO_LANGUAGE fits the language slot, giving "News (no language, left)".
inline constexpr char STREAM_CHOICE[] = "{name} ({language}, {side})";
// Takes {group}, whereas SUBGROUP_CAPTION in panel.h takes {subgroup}; the two are not
// interchangeable for a caller.
inline constexpr const auto& STREAM_CHOICE_SUBGROUP = TREE_SUBGROUP;
inline constexpr char STREAM_CHOICE_NO_LANGUAGE[] = "no language";
// The leading space is part of the text, since the suffix is appended straight to an entry.
inline constexpr char UNSELECTABLE_SUFFIX[] = " — not selectable";
// Two streams that are both "eng" and "left" are such a case: side and language are what the sink
// is set by, and that pair fits either stream.
inline constexpr char UNSELECTABLE_REASON[] =
    "Not selectable: its side and language do not single it out, so the sink might play "
    "another stream — set the side and language by hand instead";
inline constexpr char EXPLORE_NO_ADDRESS[] =
    "the scan did not report this broadcast's address, which exploring it needs";
inline constexpr char EXPLORE_ADDRESS_UNSENDABLE[] =
    "the scan reported an address this application cannot send, so this broadcast cannot be "
    "explored";
// Kept apart from the two refusals below, because an unread state proves neither that the board is
// broadcasting nor that it is idle.
inline constexpr char EXPLORE_STATE_UNREAD[] = "the board's broadcast state has not been read yet";
inline constexpr char EXPLORE_WHILE_BROADCASTING[] =
    "this board is broadcasting and may refuse to explore — stop the broadcast first, or "
    "explore from another board";
// "Stop" quotes the button caption STOP in panel.h, so renaming the button means editing this
// sentence as well.
inline constexpr char EXPLORE_WHILE_LISTENING[] =
    "this board is listening to a broadcast — press Stop first, or explore from another board";
inline constexpr char EXPLORE_NOTE[] = "Reading the broadcast's streams can take a few seconds.";
inline constexpr char DOING_EXPLORE[] = "reading the streams of '{broadcast}'";
inline constexpr char UNKNOWN_EXPLORE[] =
    "the explore was sent but never answered; nothing on the board was changed";
inline constexpr char EXPLORE_TIMED_OUT[] =
    "the board could not read that broadcast in time {code} — it may not explore while its own "
    "broadcast is on, so stop that and try again, or explore from a board that is not "
    "broadcasting";
inline constexpr char EXPLORE_SOURCE_WENT_AWAY[] =
    "the source stopped advertising while it was being read {code} — scan again and try again";
// Side and language are sent as separate commands, so a failure between them can leave one new and
// one old.
inline constexpr char LEFT_SINK_PART_SET[] =
    "the sink was not started, and its side and language may be only partly set";
// {setting} takes one of the two SINK_SETTING_ words, as in "the side was sent but never answered,
// so what the sink is set to is unknown".
inline constexpr char UNKNOWN_SINK_SETTING[] =
    "the {setting} was sent but never answered, so what the sink is set to is unknown";
inline constexpr char SINK_ALREADY_LISTENING[] =
    "the board is already listening — stop it before changing this {code}";
inline constexpr char SINK_SETTING_SIDE[] = "side";
inline constexpr char SINK_SETTING_LANGUAGE[] = "language";
inline constexpr char DOING_STOP_SINK[] = "stopping the sink";
inline constexpr char NOTHING_CHANGED[] = "nothing was changed";
inline constexpr char UNKNOWN_STOP_BEFORE_START[] =
    "the stop was sent but never answered, so what the board is doing is unknown";
inline constexpr char DOING_STOP_OWN_BROADCAST[] = "stopping this board's own broadcast";
// Fits a failure before the board's own broadcast is deleted. The "if it had one" keeps the
// sentence true for a board that held none.
inline constexpr char LEFT_SINK_OWN_KEPT[] =
    "the sink was not started, and the board's own broadcast — if it had one — is unchanged";
inline constexpr char UNKNOWN_SINK_DELETE[] =
    "the delete was sent but never answered, so whether this board is still broadcasting is "
    "unknown";
inline constexpr char DOING_SINK_SIDE[] = "setting the sink's side";
inline constexpr char DOING_SINK_LANGUAGE[] = "setting the sink's language";
inline constexpr char DOING_START_SINK[] = "starting the sink";
// The counterpart once the delete has gone through: the loss can no longer be undone by stopping
// here, so the text names the way to get a broadcast back. "Source" is the caption ROLE_SOURCE.
inline constexpr char LEFT_SINK_OWN_GONE[] =
    "the sink was not started, and this board's own broadcast is gone — choose Source to put "
    "one back";
inline constexpr char LEFT_SINK_START[] = "the sink is configured but not started";
inline constexpr char UNKNOWN_SINK_START[] =
    "the start was sent but never answered, so whether the sink is searching is unknown";
// The start was refused, yet the sink is in the wanted state, so this reports a goal met and not a
// failure.
inline constexpr char MET_SINK_START[] = "the sink was already started";
// The refusal that must not be taken for MET_SINK_START: the sink is running, but on its earlier
// source, so the new choice did not take effect.
inline constexpr char SINK_KEEPS_ITS_SOURCE[] =
    "the sink already has a source and keeps it {code} — stop the sink and start it again";
inline constexpr char LEFT_SINK_STOP[] = "whether the sink is still started could not be read";
inline constexpr char UNKNOWN_SINK_STOP[] =
    "the stop was sent but never answered, so whether the sink is still started is unknown";
inline constexpr char OP_MAKE_SOURCE[] = "Make this board a source";
inline constexpr char DOING_LEAVE[] = "stopping any listening";
inline constexpr char UNKNOWN_LEAVE[] =
    "the stop was sent but never answered; the board may still be listening";
inline constexpr char DOING_CLEAR[] = "clearing any broadcast the board still holds";
inline constexpr char LEFT_CLEAR[] = "the board still holds the broadcast it had";
inline constexpr char UNKNOWN_CLEAR[] =
    "the delete was sent but never answered, so what broadcast the board holds is unknown";
inline constexpr char DOING_CREATE_SOURCE[] = "creating a broadcast";
// By this step the earlier broadcast has been cleared, so a failed create leaves nothing on the
// air.
inline constexpr char LEFT_CREATE_SOURCE[] = "the board is broadcasting nothing";
inline constexpr char UNKNOWN_CREATE_SOURCE[] =
    "the create was sent but never answered, so whether the board has a broadcast is unknown";
// Here an answer did arrive, unlike UNKNOWN_CREATE_SOURCE, but without the broadcast's identifier,
// and later commands cannot address it without one. {remedy} takes a clause such as
// POWER_CYCLE_CLEARS in runner.h.
inline constexpr char UNREADABLE_CREATE_SOURCE[] =
    "nothing is broadcasting, and the board answered the create without saying which broadcast "
    "it created, so it may hold a broadcast this application cannot control — {remedy}";
inline constexpr char OP_SAVE[] = "Save the configuration";
inline constexpr char DOING_SAVE[] = "saving the configuration";
inline constexpr char LEFT_SAVE[] = "the configuration is unchanged and still unsaved";
inline constexpr char UNKNOWN_SAVE[] =
    "the save was sent but never answered, so what is saved on the board is unknown";
// The marker stands without parentheses because the code forms in runner.h bring their own. With
// code 5 the sentence ends "is not available (error 5)".
inline constexpr char SAVE_STORAGE_UNAVAILABLE[] =
    "the board's settings storage is not available {code}";
inline constexpr char OP_FACTORY_RESET[] = "Restore factory defaults";
inline constexpr char DOING_FACTORY_RESET[] = "restoring factory defaults";
inline constexpr char LEFT_FACTORY_RESET[] = "the board is unchanged";
// A board that accepts a reset may vanish before its answer arrives, so silence alone proves
// nothing. The port staying present is what makes the result unknown; UNKNOWN_RESTART rests on the
// same reasoning.
inline constexpr char UNKNOWN_FACTORY_RESET[] =
    "the board neither answered the reset nor went away — its port stayed — so whether it took "
    "it is unknown";
// Differs from RESTART_DONE in what the board comes back with: factory settings that need no Save,
// against the settings last saved.
inline constexpr char FACTORY_RESET_DONE[] =
    "The board is restarting: it drops out of this list and comes back with its factory "
    "settings, which it keeps without a Save.";
inline constexpr char OP_RESTART[] = "Restart the board";
inline constexpr char DOING_RESTART[] = "restarting the board";
inline constexpr char LEFT_RESTART[] = "the board is unchanged and still running";
inline constexpr char UNKNOWN_RESTART[] =
    "the board neither answered the restart nor went away — its port stayed — so whether it "
    "took it is unknown";
inline constexpr char RESTART_DONE[] =
    "The board is restarting: it drops out of this list and comes back by itself, with its "
    "saved settings.";
// Reports only what was observed within the time limit. The command may have been accepted, so the
// text says "not seen to restart" and does not call the restart failed.
inline constexpr char RESTART_NOT_SEEN[] =
    "the board was not seen to restart — it did not drop out of this list within {seconds} s; "
    "the page shows what was read from it after that";
inline constexpr char RESTART_NOT_SEEN_LOG[] =
    "{board} was not seen to restart within {seconds} s of accepting a command that restarts "
    "it: its connection never changed. Polling resumes and the board is read again.";
// The dialog title doubles as the operation title, so rewording it also changes the progress and
// outcome lines.
inline constexpr const auto& OP_SET_USB_ID = USB_ID_DIALOG_TITLE;
inline constexpr char DOING_USB_ID[] = "storing the USB ID {usb_id}";
inline constexpr char LEFT_USB_ID[] = "the board's USB ID is unchanged";
// Reading the USB ID straight away would settle nothing, because a stored ID shows only after a
// restart. That is why the restart comes first in the advice.
inline constexpr char UNKNOWN_USB_ID[] =
    "the USB ID was sent but never answered, so whether the board stored it is unknown — "
    "restart the board and read its USB ID to find out";
inline constexpr char USB_ID_STORED[] =
    "The board has stored {usb_id} and uses it from its next restart; until then its USB ID "
    "stays as it is.";
inline constexpr char USB_ID_VENDOR[] = "vendor ID";
inline constexpr char USB_ID_PRODUCT[] = "product ID";
// {field} takes USB_ID_VENDOR or USB_ID_PRODUCT, as in "enter the vendor ID: 1 to 4 hexadecimal
// digits".
inline constexpr char USB_ID_EMPTY[] = "enter the {field}: 1 to 4 hexadecimal digits";
// Four hexadecimal digits reach FFFF, the full 16 bits of a USB vendor or product ID. "1209" fits
// the rule, while "0x12" is four characters long but fails on the x.
inline constexpr char USB_ID_NOT_HEX[] =
    "the {field} must be 1 to 4 hexadecimal digits (0–9, A–F), with no 0x prefix";
// Warns that a save stores the running state along with the settings, an effect that lasts beyond
// the present session.
inline constexpr char SELF_START_ON_SAVE[] =
    "Saving now also saves that the broadcast is running, so this board will start "
    "broadcasting by itself whenever it is powered up.";
// Adjacent literals join with nothing between them, so a wrapped line needs its trailing space and
// a blank line needs both "\n" pieces.
inline constexpr char FACTORY_RESET_WARNING[] =
    "Restore {board} to factory defaults?\n"
    "\n"
    "The broadcast name and every other setting on it are discarded, along with anything set "
    "here and not saved. The board restarts: it disappears from this list and comes back by "
    "itself.\n"
    "\n"
    "The defaults are kept through a power cycle; no Save is needed.";
inline constexpr char RESTART_WARNING[] =
    "Restart {board}?\n"
    "\n"
    "The board stops what it is doing: a running broadcast ends, and anything listening to it "
    "loses the audio. Anything changed here and not saved is lost — the board comes back with "
    "its saved settings.\n"
    "\n"
    "It disappears from this list and returns by itself; there is no need to unplug it.";
// "Factory defaults…" repeats the caption FACTORY_DEFAULTS in panel.h by hand and has to follow
// it. {default} is the USB ID that a reset restores.
inline constexpr char USB_ID_WARNING[] =
    "Change the USB ID of {board} to {usb_id}?\n"
    "\n"
    "The board stores it at once — no Save is needed — and uses it from its next restart. "
    "Until then its USB ID stays as it is. Factory defaults… puts {default} back.";
inline constexpr char JOIN_WARNING[] =
    "Start {board} as a sink on '{name}'?\n"
    "\n"
    "The board stops broadcasting to listen: its own broadcast is deleted, and anything "
    "listening to it loses the audio. Choosing Source puts a broadcast back, under the board's "
    "default name.";
// The operation keeps moving while the question is open, so {left_behind} is tied to "the step it
// has reached now". The template adds the full stop, so the LEFT_ clause must not bring one.
inline constexpr char INTERRUPT_OPERATION_WARNING[] =
    "{operation} is still running on {board}. It carries on while this question is open.\n"
    "\n"
    "Closing stops it partway: the command in flight is never confirmed, the steps after it "
    "are not sent, and nothing reports the state the board is left in. If it stops at the step "
    "it has reached now, the likely result is: {left_behind}.";
// With no steps left to cut off there is no partial state to describe; what closing loses is the
// confirmation.
inline constexpr char INTERRUPT_LAST_COMMAND_WARNING[] =
    "{operation} is still running on {board}.\n"
    "\n"
    "Its last command is already sent. If you close now, nothing confirms that it took effect, "
    "or reports it if the board refuses.";
// Stands in when no {left_behind} clause could be determined, so that the question still states
// the risk and does not show an empty result.
inline constexpr char INTERRUPT_UNKNOWN_RISK_WARNING[] =
    "{operation} is still running on {board}. It carries on while this question is open.\n"
    "\n"
    "What closing would leave behind could not be worked out — the session record has the "
    "detail. Closing stops it wherever it has reached, and nothing reports the state the board "
    "is left in.";

}  // namespace ostravel::strings
