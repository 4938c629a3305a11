/*
 * Holds the wording that follows a board's state as compile-time character arrays, with no logic
 * of its own. Some entries are complete sentences; others are frames and fragments that nest, so a
 * one-line status grows from an opening frame plus optional pieces. Those pieces carry their own
 * leading spaces, dashes and separators, so a piece filled with nothing leaves no gap. Placeholder
 * names are a contract with the filling code and have to change on both sides together. Two
 * tooltips are references to operation titles in window.h, so rewording those titles rewords the
 * tooltips too.
 */
#pragma once
// Catalogue texts: board state.
//
// The words that change with a board's state: tooltips and disabled-control reasons,
// the found list, the status bar, the parts of the one-line status of a Source and of a
// Sink, the words of the board readings and the listening lines of a Sink.
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

#include "ostravel/strings/window.h"

namespace ostravel::strings {

inline constexpr char FW_DFU_TIP[] =
    "The board is in DFU mode. Choose the two image files and update it.";
inline constexpr char START_TIP[] = "Send these settings to the board and start the broadcast";
// A reference rather than a copy, so the tooltip cannot drift from the operation title. With const
// auto& the type stays an array of 19 chars, terminator included, where plain auto would decay to
// a pointer and lose the length.
inline constexpr const auto& STOP_TIP = OP_STOP;
inline constexpr char SINK_START_TIP[] = "Start the sink on the selected broadcast";
inline constexpr char SINK_START_TIP_TYPED[] = "Start the sink on the typed name";
inline constexpr const auto& SINK_STOP_TIP = OP_STOP_SINK;
// The reason follows a colon, so it has to be a lower-case clause. With ROLE_LOCKED it reads
// “Start is unavailable: the settings are locked while it runs — press Stop to change them”.
inline constexpr char START_BLOCKED[] = "Start is unavailable: {reason}";
inline constexpr char ROLE_LOCKED[] =
    "the settings are locked while it runs — press Stop to change them";
inline constexpr char SINK_NOT_STARTED[] = "the sink is not started";
inline constexpr char SINK_ALREADY_STARTED[] = "the sink is already started";
inline constexpr char NO_BROADCAST_TO_STOP[] = "the board reports no broadcast to stop";
inline constexpr char ALREADY_ON_AIR[] = "the board reports the broadcast is already on air";
inline constexpr char NO_BROADCAST_RUNNING[] = "the board reports no broadcast running";
inline constexpr char ALREADY_STOPPED[] = "the board reports the broadcast is already stopped";
inline constexpr char IN_OTHER_ROLE[] = "the board is in the {role} role now";
inline constexpr char SPLIT_UNAVAILABLE[] = "Dual mono unavailable: {clause}";
inline constexpr char MODE_TIP[] =
    "Stereo, or Dual mono: the left and right audio inputs as two subgroups";
inline constexpr char SCAN_TIP[] = "Listen for broadcasts in range for a few seconds";
// Differs from NOTHING_FOUND_YET in what it asserts: this one says a scan has finished and come
// back empty, so it is wrong before the first scan. The _OR_TYPE forms below add the offer to type
// a name and suit a state where typing is possible.
inline constexpr char NOTHING_FOUND_AGAIN[] =
    "The last scan found no broadcasts — press Scan to listen again";
inline constexpr char NOTHING_FOUND_YET[] = "No broadcasts found yet — press Scan";
inline constexpr char NOTHING_FOUND_AGAIN_OR_TYPE[] =
    "The last scan found no broadcasts — press Scan to listen again, or type a name";
inline constexpr char NOTHING_FOUND_YET_OR_TYPE[] =
    "No broadcasts found yet — press Scan, or type a name";
inline constexpr char FOUND_TIP[] = "Broadcasts the last scan found";
inline constexpr char FOUND_TIP_TYPED[] =
    "Pick a broadcast the last scan found, or type a name to start on. A typed name is the "
    "start of the broadcast's name unless Exact name is ticked, and is case-sensitive.";
// The full stop after the lead comes from here, so a lead must not bring one. NOTHING_FOUND_YET
// fits: “No broadcasts found yet — press Scan. Broadcasts the last scan found”.
inline constexpr char FOUND_TIP_LEAD[] = "{lead}. {tip}";
// Also supplies the full stop after the tip. FOUND_TIP has none and fits; FOUND_TIP_TYPED ends
// with one and would show two, besides offering the typing that this text calls unavailable.
inline constexpr char FOUND_TIP_PICK_ONLY[] = "{tip}. Typing a name is unavailable: {clause}";
inline constexpr char EXACT_NAME_TIP[] =
    "Unticked, the sink joins the first broadcast whose name starts with the typed name. "
    "Ticked, only a broadcast whose whole name is the typed name.";
// Explains why the Exact name choice has no effect on a picked entry: the identifier decides the
// match, not the name.
inline constexpr char EXACT_NAME_PICKED[] =
    "a broadcast picked from the list is started by its identifier, which always matches "
    "exactly — type a name to start by name";
inline constexpr char SINK_PASSPHRASE_PLACEHOLDER_OPTIONAL[] = "If encrypted ({rule})";
// States as fact that the broadcast is encrypted, so it needs a broadcast known to be so.
// SINK_PASSPHRASE_TIP_TYPED covers a typed name, where encryption is unknown and an empty
// passphrase has to remain acceptable.
inline constexpr char SINK_PASSPHRASE_TIP_MARKED[] =
    "This broadcast is encrypted. Its passphrase: {clause}.";
inline constexpr char SINK_PASSPHRASE_TIP_TYPED[] =
    "The passphrase of an encrypted broadcast: {clause}. Leave it empty for a broadcast that "
    "is not encrypted.";
inline constexpr char EXPLORE_TYPED_NAME[] =
    "Explore reads a broadcast a scan found — pick one from the list";
inline constexpr char TARGET_PREFIX[] = "“{name}” (start of the name)";
inline constexpr char TARGET_EXACT[] = "“{name}” (exact name)";
inline constexpr char EXPLORE_TIP[] =
    "Read the selected broadcast's subgroups and streams from the air";
inline constexpr char EXPLORE_SELECT_FIRST[] = "Select a broadcast in the list first";
inline constexpr char STREAM_TIP_EXPLORE[] =
    "Press Explore to list the selected broadcast's streams";
inline constexpr char STREAM_TIP_UNRECOGNISED[] =
    "The answer was not recognised. The Stream Explorer shows it as received.";
inline constexpr char STREAM_TIP_NONE[] = "The broadcast advertises no streams to choose from";
inline constexpr char STREAM_TIP_CHOOSE[] =
    "Choose the stream to play. Its side and language fill the form below.";
// Both save tips speak of changes made “here”, that is, in this application. Neither claims that
// the board's settings equal its saved ones, since a change made elsewhere would not be counted.
inline constexpr char SAVE_TIP_UNSAVED[] =
    "Save the settings to the board so they survive a power cycle. Settings were changed here "
    "since the last save.";
inline constexpr char SAVE_TIP_SAVED[] =
    "Save the settings to the board so they survive a power cycle. Nothing was changed here "
    "since the last save.";
inline constexpr char FACTORY_DEFAULTS_TIP[] = "Discard every setting on this board and restart it";
inline constexpr char RESTART_TIP[] =
    "Restart the board with its saved settings. Unsaved changes are lost, and the board stops "
    "what it is doing.";
inline constexpr char REFRESH_TIP[] =
    "Read this board again: its information, its role and its configuration";
// Joins with a single space and no punctuation, so the tip has to end its own sentence.
// SAVE_TIP_SAVED does; REFRESH_TIP does not and would run into the note.
inline constexpr char TIP_WITH_NOTE[] = "{tip} {note}";
inline constexpr char STATUS_MESSAGE[] = "{board}: {message}";
inline constexpr char STATUS_UNSAVED[] = "● Unsaved changes";
inline constexpr char STATUS_HISTORY[] = "History ({count})";
inline constexpr char STATUS_HISTORY_EMPTY[] = "History";
// The number six is written into the sentence and is not a placeholder, so it must be changed by
// hand if the history's length changes.
inline constexpr char STATUS_HISTORY_TIP[] = "The last six messages, from every board, newest last";
inline constexpr char STATUS_READING[] = "reading the board…";
inline constexpr char OUTPUT_TIP[] = "Where the received audio goes. I2S_MAIN is the jack.";
inline constexpr char INPUT_TIP[] = "The board's input devices";
inline constexpr char OPERATION_PROGRESS[] = "{progress}   {note}";
// No space stands between the two placeholders because LINE_UNCONFIRMED starts with its own.
// Filled with LISTENER_OBSERVED for source 2 and LISTENER_NOT_CONFIRMED as the note, it gives
// “Sink: Joined on the board to source 2 (not confirmed since the board reconnected)”.
inline constexpr char LINE_LISTENING[] = "Sink: {listening}{unconfirmed}";
inline constexpr char LINE_UNCONFIRMED[] = " ({note})";
// Hint and source are optional and bring their own “ — ”. With the word “Receiving”, an empty
// hint, reported 3 and joined 1, the piece ends “Board: Receiving — from source 3, not the 1 this
// application joined”.
inline constexpr char LINE_BOARD[] = "   ·   Board: {word}{hint}{source}";
inline constexpr char LINE_NO_MATCH_HINT[] =
    " — change the sink's Side or Language (Advanced settings), unless the broadcast uses a "
    "codec setting this sink cannot play";
inline constexpr char LINE_STOPPED_HINT[] =
    " — the source is not sending audio, or the broadcast is encrypted and the passphrase is "
    "wrong";
// A streaming report does not prove that audio is heard, because a wrong passphrase is reported
// the same way. The hint therefore belongs beside a state that looks successful.
inline constexpr char LINE_STREAMING_CODE_HINT[] =
    " — if nothing is heard, check the passphrase: the board reports a wrong one the same way";
inline constexpr char LINE_OTHER_SOURCE[] =
    " — from source {reported}, not the {joined} this application joined";
// For a report with no joined source to compare against. LINE_OTHER_SOURCE needs both numbers, so
// it cannot serve here.
inline constexpr char LINE_UNJOINED_SOURCE[] =
    " — from source {reported}, which this application did not join";
// Same content as LINE_BROADCAST, but with a leading separator because it continues a line that
// something else has opened. LINE_BROADCAST opens the line itself.
inline constexpr char LINE_STILL_BROADCASTING[] =
    "   ·   Broadcast: {broadcast}   ·   Name: {name}";
inline constexpr char LINE_OUTPUT[] = "   ·   Output: {output}";
inline constexpr char LINE_AVAILABLE[] = "   ·   Available: {inputs}";
inline constexpr char LINE_BROADCAST[] = "Broadcast: {broadcast}   ·   Name: {name}";
inline constexpr char LINE_STREAMS[] = "   ·   Streams: {streams}";
inline constexpr char LINE_INPUT[] = "   ·   Input: {input}";
inline constexpr char NOT_CONFIGURED[] = "No broadcast configured";
inline constexpr char NO_ANSWER_LINES[] = "(the board answered with no value)";
inline constexpr char NOT_SET[] = "not set";
inline constexpr char ENCRYPTION_OFF[] = "encryption off";
inline constexpr char READING_UNRECOGNISED[] = "⚠ unrecognised: {text}";
// Keeps the earlier text in front of the warning, so a failed read marks the value as possibly
// stale instead of erasing it.
inline constexpr char READING_FAILED[] = "{text}  ⚠ last read failed: {failure}";
inline constexpr char SINK_STATE_IDLE[] = "Not receiving";
inline constexpr char SINK_STATE_STARTING[] = "Joining…";
inline constexpr char SINK_STATE_STREAMING[] = "Receiving";
inline constexpr char SINK_STATE_STOPPED[] = "Joined, the source is not sending";
inline constexpr char SINK_STATE_NOMATCH[] =
    "Joined, nothing plays: no stream fits this sink's side or language, or the sink cannot "
    "decode the broadcast";
inline constexpr char SINK_STATE_SEARCHING[] = "Searching for the broadcast";
inline constexpr char SIDE_ANY[] = "Any";
inline constexpr char SIDE_LEFT[] = "Left";
inline constexpr char SIDE_RIGHT[] = "Right";
// Short forms sized for STREAM_SUMMARY, where the SIDE_ words would be too long: the language
// “eng” with CHANNEL_STEREO gives “eng LR”.
inline constexpr char CHANNEL_AUTO[] = "auto";
inline constexpr char CHANNEL_LEFT[] = "L";
inline constexpr char CHANNEL_RIGHT[] = "R";
inline constexpr char CHANNEL_STEREO[] = "LR";
inline constexpr char BOARD_NAMED[] = "{name} ({identity})";
inline constexpr char STREAM_SUMMARY[] = "{language} {channel}";
inline constexpr char USB_ID_CAPTION[] = "USB ID";
inline constexpr char USB_ID_FLOORED[] = "firmware {firmware} cannot report it";
inline constexpr char USB_ID_UNREAD[] = "{reading}";
inline constexpr char USB_ID_LINE[] = "{reading}";
// Wraps an already filled USB ID line, as do the two PENDING forms, so the reading must be filled
// in first and the result passed on as {line}.
inline constexpr char USB_ID_CHANGED[] = "{line} — changed from the Ostravel default";
inline constexpr char USB_ID_PENDING[] = "{line} — {stored} from the next restart";
// For a pending change whose new value is not to be named. USB_ID_PENDING needs {stored} as well.
inline constexpr char USB_ID_PENDING_READ[] = "{line} — in use from the next restart";
inline constexpr char LISTENER_JOINED[] = "Joined \"{name}\"";
// Makes plain that the quoted text is just the start of the name, so the broadcast actually joined
// may have a longer one.
inline constexpr char LISTENER_JOINED_PREFIX[] = "Joined by the start of the name, \"{name}\"";
inline constexpr char LISTENER_UNJOINED[] = "Not joined to a broadcast";
inline constexpr char LISTENER_NOT_CONFIRMED[] = "not confirmed since the board reconnected";
inline constexpr char LISTENER_OBSERVED[] = "Joined on the board to source {source}";
inline constexpr char LISTENER_OBSERVED_UNNAMED[] = "Joined on the board";

}  // namespace ostravel::strings
