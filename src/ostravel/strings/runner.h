/*
 * Supplies the sentences with which a running operation reports progress, success, refusal or a
 * lost connection, and the step words that go into them. A title and a DOING_ fragment make the
 * progress line; on failure, small fragments for the step and the command are placed into one
 * line, and a LEFT_ or UNKNOWN_ clause is added behind a dash. The templates supply the joining
 * punctuation, so a fragment that brings its own would double it. The main distinction to preserve
 * is between what is known to have failed, what was sent but not confirmed, and what was never
 * sent.
 */
#pragma once
// Catalogue texts: operation runner.
//
// How an operation reports itself (progress, outcome, refusal codes, channel failures),
// the words of each Source broadcast step, the quality preset words, the validators'
// sentences and the steps of writing the board name. A step's words are named by
// prefix: DOING_ (progress), LEFT_ (what its failure leaves), UNKNOWN_ (sent, never
// answered), MET_ (refused because its goal is already met).
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

#include "ostravel/strings/panel.h"

namespace ostravel::strings {

// OP_SAVE and DOING_SAVE give "Save the configuration: saving the configuration…".
inline constexpr char OPERATION_DOING[] = "{title}: {doing}…";
inline constexpr char OUTCOME_DONE[] = "{title}: done. {message}";
// Wraps a finished outcome line, so {line} is the filled result of another template and not a raw
// text.
inline constexpr char OUTCOME_DONE_WARNING[] = "{line} ⚠ {warning}";
// {where} and {command} take whole fragments or nothing. With a step but no command it reads "⚠
// Restart the board failed at restarting the board: the board did not answer".
inline constexpr char OUTCOME_FAILED[] = "⚠ {title} failed{where}{command}: {message}";
// The leading space lives in the fragment, here and in OUTCOME_COMMAND, so leaving one out leaves
// no stray gap before the colon.
inline constexpr char OUTCOME_AT_STEP[] = " at {step}";
// This {command} is the command itself; the slot of the same name in OUTCOME_FAILED takes this
// whole parenthesised piece.
inline constexpr char OUTCOME_COMMAND[] = " ({command})";
inline constexpr char OUTCOME_LEFT_BEHIND[] = "{line} — {left_behind}";
// Used when the code has a name; REFUSAL_CODE is the form without one. Both bring the parentheses
// that refusal sentences leave out.
inline constexpr char REFUSAL_CODE_NAMED[] = "({name} {code})";
inline constexpr char REFUSAL_CODE[] = "(error {code})";
inline constexpr char NOTHING_SENT[] = "{reason} — nothing was sent";
// "This time" matters when an earlier attempt did send something: a plain "nothing was sent" would
// then mislead about the state of the board.
inline constexpr char NOTHING_SENT_THIS_TIME[] = "{reason} — nothing was sent this time";
inline constexpr char EARLIER_ATTEMPT[] = "from the attempt that failed: {left_behind}";
// An attempt whose board went away before anything of it was sent, after an earlier send of one
// of its commands had given up: what that send's late answer tells, or that none came.
inline constexpr char TAKEN_BEFORE_DONE[] =
    "Nothing was sent this time: the board had taken the {command} sent before, which it "
    "answered with OK after its time-out. {done}";
// Lower-case clause for the tail of a failure line, where TAKEN_BEFORE_DONE is a full sentence for
// a success line. A late OK proves the earlier command was taken although the present attempt sent
// nothing.
inline constexpr char LEFT_TAKEN_BEFORE[] =
    "nothing was sent this time, but the board had taken the {command} sent before, which it "
    "answered with OK after its time-out";
// The same when the command sent before restarts the board and belongs to another operation, and
// when the attempt's own command went out while the board was already restarting on it.
inline constexpr char LEFT_RESTARTED_BEFORE[] =
    "nothing was sent this time: the board had taken the {command} sent before, which it "
    "answered with OK after its time-out, and is restarting on it — {comes_back}";
// Omits "nothing was sent this time", because in this case the attempt's own command did go out.
inline constexpr char LEFT_RESTARTING_ON_BEFORE[] =
    "the board had taken the {command} sent before, which it answered with OK after its "
    "time-out, and is restarting on it — {comes_back}";
// Written to follow the dash before {comes_back}. The choice between this and COMES_BACK_SAVED
// depends on which command restarted the board.
inline constexpr char COMES_BACK_FACTORY[] =
    "it drops out of this list and comes back with its factory settings";
inline constexpr char COMES_BACK_SAVED[] =
    "it drops out of this list and comes back by itself, with its saved settings";
// A command that restarts the board, given up on, then answered or followed by the board going.
inline constexpr char ANSWERED_LATE_DONE[] =
    "The board answered the {command} with OK after its time-out, so it took it. {done}";
// Opens with "then" because it continues an account of the time-out before it. A lost connection
// fits a restart but does not prove one, so the result is left open until the board is back.
inline constexpr char LEFT_GONE_AFTER[] =
    "then the connection to the board ended, as it does when the board restarts on the "
    "{command}; whether it did shows once the board is back";
// Here the connection closed while the answer was still awaited, so unlike LEFT_GONE_AFTER it
// draws no link to a restart.
inline constexpr char LEFT_CLOSED_BEFORE_ANSWER[] =
    "the connection closed before the board answered the {command}, so whether it took it is "
    "unknown";
// The weakest of the "sent before" cases: no late OK arrived, so the text says only that the board
// may have taken the command.
inline constexpr char LEFT_MAY_HAVE_TAKEN_BEFORE[] =
    "nothing was sent this time, and the {command} sent before was never answered, so the board "
    "may have taken it";
// A command whose answer came, but could not be told from a late answer to an earlier command.
inline constexpr char ANSWER_UNSURE[] =
    "the board answered, but its answer could not be told from a late answer to an earlier command";
// Goes with ANSWER_UNSURE. After a time-out, a late OK for the old command could pass for the
// answer to the new one, so neither success nor failure is claimed.
inline constexpr char LEFT_ANSWER_UNSURE[] = "whether the board took this command is unknown";
inline constexpr char ALREADY_RUNNING[] = "{operation} is already running on this board";
inline constexpr char BOARD_IS[] = "the board is {state}";
inline constexpr char BOARD_ANSWERED[] = "the board answered {answer}";
inline constexpr char NO_ANSWER[] = "the board did not answer";
inline constexpr char BOARD_DISCONNECTED[] = "the board disconnected";
inline constexpr char CONNECTION_CLOSED[] = "the connection was closed";
// The board did answer, so this must stay apart from NO_ANSWER; {detail} says what could not be
// read.
inline constexpr char ANSWER_UNREADABLE[] =
    "this application could not read the board's answer ({detail})";
inline constexpr char COMMAND_UNBUILDABLE[] =
    "this application could not build the command ({detail})";
// Names the step and not the command, since the command was held back before sending.
inline constexpr char COMMAND_NOT_ASCII[] =
    "the {step} step would send a character outside plain ASCII, which the board cannot take";
inline constexpr char COMMAND_CONTROL_CHARACTER[] =
    "the {step} step would send a control character, which the board cannot take";
// The board's state and the page disagree here: the command worked and only the local record
// failed, so repeating the command is not the remedy.
inline constexpr char RECORD_FAILED[] =
    "the board did this, but this application could not record it ({detail}) — the page may "
    "not match the board";
// A connection that is back looks normal, yet the board may have lost unsaved settings in between.
// The three possible causes are listed because the drop alone does not tell them apart.
inline constexpr char CONNECTION_CAME_BACK[] =
    "the connection to the board dropped while this ran and has since come back — an unplug, a "
    "restart, or a port this application closed and reopened; which one is not known";
inline constexpr char CONNECTION_CAME_BACK_LEFT[] =
    "this step and the ones after it may not have taken effect — check what the page now shows "
    "before relying on them";
inline constexpr char READING_THE_BOARD[] =
    "the board is being read — the controls unlock when the read completes";
inline constexpr char NO_BROADCAST_TO_STOP_CODE[] =
    "there is no broadcast on the board to stop {code}";
inline constexpr char NO_BROADCAST_HELD[] = "the board has no broadcast; press Start to create one";
// Has the shape of a {remedy} clause. With UNREADABLE_CREATE it offers a power cycle, because a
// broadcast of unknown identifier cannot be addressed by a command.
inline constexpr char POWER_CYCLE_CLEARS[] =
    "unplug the board and plug it in again to clear it; it comes back with its saved settings";
inline constexpr char CREATED_ID_MISSING[] =
    "the board did not say which broadcast it created ({answered})";
inline constexpr char NO_DETAILS[] = "no details";
inline constexpr char DOING_DELETE[] = "deleting the current broadcast";
// The delete comes first when a broadcast is rebuilt, so a refusal at this point costs nothing.
// Once it has succeeded, LEFT_CREATE applies and the old broadcast is gone.
inline constexpr char LEFT_DELETE[] = "the broadcast is intact and the change was not applied";
inline constexpr char UNKNOWN_DELETE[] =
    "the delete was sent but never answered, so the broadcast may or may not exist";
inline constexpr char DOING_CREATE[] = "creating a new broadcast";
inline constexpr char LEFT_CREATE[] = "the broadcast is gone and must be recreated";
// Silence after the create may hide a broadcast whose identifier was never received, hence "cannot
// control" and not merely "unknown".
inline constexpr char UNKNOWN_CREATE[] =
    "the old broadcast was deleted and the new one was never confirmed, so the board may hold "
    "a broadcast this application cannot control";
inline constexpr char UNREADABLE_CREATE[] =
    "the old broadcast was deleted and the board answered the create without saying which "
    "broadcast it created, so it may hold a broadcast this application cannot control — "
    "{remedy}";
// {setting} takes a SETTING_ word, as in "applying the identifier"; the same word must also fit
// "the {setting} was not applied" below.
inline constexpr char DOING_APPLY[] = "applying the {setting}";
inline constexpr char LEFT_CONFIGURE[] =
    "the broadcast is stopped and the {setting} was not applied, so it carries whatever a "
    "newly created broadcast carries";
// For a change made without delete and create, so the old value survives. LEFT_CONFIGURE covers a
// fresh broadcast, where the setting falls back to what a new one carries.
inline constexpr char LEFT_CONFIGURE_IN_PLACE[] =
    "the broadcast is unchanged and the {setting} was not applied";
// Makes no claim that the broadcast is stopped, unlike LEFT_CONFIGURE, and also accounts for the
// later settings that were skipped.
inline constexpr char LEFT_MAY_BE_ON_AIR[] =
    "the broadcast may be on the air, and neither this setting nor the ones after it were applied";
inline constexpr char UNKNOWN_SETTING[] =
    "the {setting} was sent but never answered, so what the board is set to is unknown";
inline constexpr char DOING_START[] = "starting the broadcast";
inline constexpr char LEFT_START[] = "the broadcast is configured but not running";
inline constexpr char UNKNOWN_START[] =
    "the start was sent but never answered, so the broadcast may or may not be running";
// The start was refused because the broadcast already runs, so the step's goal is reached;
// MET_STOP is the mirror case.
inline constexpr char MET_START[] = "the broadcast is configured and already running";
// Stream count, locations and the per-side settings are separate steps, so a failure among them
// leaves a mixture and not the old layout.
inline constexpr char LEFT_STREAMS_PART_SET[] =
    "the broadcast is stopped and its streams are only partly set up";
inline constexpr char UNKNOWN_STREAMS[] =
    "a stream setting was sent but never answered, so how the streams are set up is unknown";
inline constexpr char DOING_STREAM_COUNT[] = "setting the number of streams";
inline constexpr char DOING_STREAM_LOCATIONS[] = "setting the stream locations";
inline constexpr char DOING_CONFIGURE_SIDE[] = "configuring the {side} stream";
inline constexpr char DOING_TAG_SIDE[] = "tagging the {side} stream";
inline constexpr char DOING_NAME_SIDE[] = "naming the {side} stream";
// Refers to the words used in the panel's subgroup caption, so a new wording has to suit "the
// {side} stream" as well.
inline constexpr const auto& SIDE_WORD_LEFT = SUBGROUP_SIDE_LEFT;
inline constexpr const auto& SIDE_WORD_RIGHT = SUBGROUP_SIDE_RIGHT;
inline constexpr char DOING_CONFIGURE_MONO[] = "configuring the mono stream";
inline constexpr char DOING_TAG_ONE[] = "tagging the stream";
inline constexpr char DOING_NAME_ONE[] = "naming the stream";
inline constexpr char DOING_CONFIGURE_STEREO[] = "configuring the stereo stream";
inline constexpr char LAYOUT_NO_SUBGROUP[] = "a broadcast needs at least one subgroup";
// A stereo subgroup needs two streams and a mono one needs one, so the pair asks for 3; with a
// budget of 2 this reads "the board has 2 streams in total, and this layout asks for 3".
inline constexpr char LAYOUT_TOO_MANY[] =
    "the board has {budget} streams in total, and this layout asks for {total}";
inline constexpr char LAYOUT_MONO[] =
    "subgroup {subgroup} carries one mono channel, which needs one stream, not {streams}";
// A stereo subgroup given 1 stream reads "which needs two streams, not 1"; the required number is
// fixed in the sentence and only the wrong one is filled in.
inline constexpr char LAYOUT_STEREO[] =
    "subgroup {subgroup} carries both stereo channels, which needs two streams, not {streams}";
inline constexpr char PRESET_16_LOW_LATENCY[] = "16 kHz, low latency";
inline constexpr char PRESET_16_RELIABLE[] = "16 kHz, high reliability";
inline constexpr char PRESET_48_LOW_LATENCY[] = "48 kHz, low latency";
inline constexpr char PRESET_48_RELIABLE[] = "48 kHz, high reliability";
inline constexpr char PRESET_24_LOW_LATENCY[] = "24 kHz, low latency";
inline constexpr char PRESET_24_RELIABLE[] = "24 kHz, high reliability";
inline constexpr char PRESET_UNKNOWN[] = "quality {preset}";
// {meaning} takes a preset phrase, as in "setting the quality to 48 kHz, low latency".
inline constexpr char DOING_QUALITY[] = "setting the quality to {meaning}";
inline constexpr char DOING_PASSPHRASE[] = "applying the encryption passphrase";
inline constexpr char DOING_ENCRYPTION_OFF[] = "turning encryption off";
inline constexpr char DOING_IDENTIFIER[] = "setting the broadcast identifier";
inline constexpr char SETTING_QUALITY[] = "quality";
inline constexpr char SETTING_PASSPHRASE[] = "passphrase";
inline constexpr char SETTING_IDENTIFIER[] = "identifier";
inline constexpr char SETTING_NAME[] = "name";
// Pressing Start again sends the full set, so the user need not work out which settings arrived.
inline constexpr char LEFT_SETTINGS_PART_SENT[] =
    "the broadcast is not running and only some of its settings were sent — press Start again "
    "to send them all";
inline constexpr char DOING_STOP[] = "stopping the broadcast";
inline constexpr char LEFT_STOP[] = "the broadcast is still running";
inline constexpr char UNKNOWN_STOP[] =
    "the stop was sent but never answered, so the broadcast may or may not still be running";
inline constexpr char MET_STOP[] = "the broadcast is already stopped";
inline constexpr char PASSPHRASE_NOT_ASCII[] = "the passphrase must be plain ASCII";
inline constexpr char PASSPHRASE_QUOTE[] = "the passphrase cannot contain a double quote";
inline constexpr char PASSPHRASE_CONTROL[] = "the passphrase cannot contain control characters";
// Concerns only the ends of the passphrase; a space inside it is not refused by this sentence.
inline constexpr char PASSPHRASE_EDGE_SPACE[] = "the passphrase cannot begin or end with a space";
inline constexpr char PASSPHRASE_MUST_BE[] = "the passphrase must be {rule}";
inline constexpr char PASSPHRASE_TOO_SHORT[] =
    "the passphrase must be at least {shortest} characters";
inline constexpr char PASSPHRASE_TOO_LONG[] = "the passphrase must be at most {longest} characters";
inline constexpr char IDENTIFIER_EMPTY[] = "the identifier is empty";
// A "0x" prefix is refused by this rule, since x is neither a digit nor one of A to F.
inline constexpr char IDENTIFIER_NOT_HEX[] =
    "the identifier takes only the digits 0-9 and the letters A-F";
inline constexpr char IDENTIFIER_TOO_LONG[] =
    "the identifier is at most six digits, 000000 to FFFFFF";
// This and its neighbours NAME_QUOTE and NAME_CONTROL are separate sentences so that the user
// learns which character rule was broken.
inline constexpr char NAME_NOT_ASCII[] =
    "the name must be plain ASCII — the board takes no accented or non-Latin characters";
inline constexpr char NAME_QUOTE[] = "the name cannot contain a double quote";
inline constexpr char NAME_CONTROL[] = "the name cannot contain control characters";
// Reused as TARGET_NAME_TOO_SHORT in operations.h, so it must stay neutral about whether the name
// is being given or looked for.
inline constexpr char NAME_TOO_SHORT[] = "the name must be at least {shortest} characters";
inline constexpr char NAME_TOO_LONG[] = "the name must be at most {longest} characters";
inline constexpr char STREAM_NAME_NOT_ASCII[] =
    "a stream name must be plain ASCII — the board takes no accented or non-Latin letters";
inline constexpr char STREAM_NAME_QUOTE[] = "a stream name cannot contain a double quote";
inline constexpr char STREAM_NAME_CONTROL[] = "a stream name cannot contain control characters";
inline constexpr char STREAM_NAME_TOO_LONG[] = "a stream name must be at most {longest} characters";
// "eng" passes, while "ENG" and "en" do not: case and length both count. The sentence covers the
// shape only and does not say that the code is a registered language.
inline constexpr char LANGUAGE_SHAPE[] = "the language must be three lowercase letters, like eng";
inline constexpr char BOARD_NAME_TOO_LONG[] = "the board name must be at most {longest} characters";
inline constexpr char DOING_BOARD_NAME[] = "writing the board name";
inline constexpr char LEFT_BOARD_NAME[] = "the board keeps the name it had";
// The write may have landed before the answer was lost, so neither the old nor the new name is
// claimed; LEFT_BOARD_NAME is for a write known to have failed.
inline constexpr char UNKNOWN_BOARD_NAME[] =
    "the name was sent but never answered, so which name the board holds is unknown";

}  // namespace ostravel::strings
