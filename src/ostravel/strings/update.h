/*
 * Supplies the wording for a firmware update from the first question to the final report, plus a
 * small table that turns SMP error codes into words. Reports are built in layers: an upload
 * failure becomes the {error} of a phase failure, that becomes the message of the failure line,
 * and the board's condition and a recovery instruction are then appended. For this to read well,
 * the inner clauses start in lower case and carry no final full stop. The texts keep apart what
 * was sent, what was written and what was verified, so choosing the wrong one misinforms the user
 * about a board that may hold half an image.
 */
#pragma once
// Catalogue texts: firmware update.
//
// The firmware update: the questions before it and before closing over it, its progress
// lines and their short forms, its report, the failures of each phase, and the words
// with which the uploader describes an SMP error.
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

#include "ostravel/strings/window.h"

#include <array>

namespace ostravel::strings {

// Quotes the title held in DFU_RECOVERY_TITLE as plain text, as do three more recovery texts
// below. Renaming that entry means editing these quotations too, since nothing links them.
inline constexpr char PUSHBUTTON_RECOVERY[] =
    "unplug the board, hold its button down while plugging the cable back in — it comes up in "
    "DFU mode — then run the update again from “Update a board in DFU mode”";
inline constexpr char UPDATE_WARNING[] =
    "Update the firmware on {board}?\n"
    "\n"
    "Application core: {app}\n"
    "Network core: {net}\n"
    "\n"
    "Its broadcast stops, and the board restarts twice. The update takes a minute or two, plus "
    "a mandatory wait while the board stores the new firmware. Saved broadcast and sink "
    "settings may return to their defaults with the new firmware, and a sink saved as started "
    "may need starting again; the board's Bluetooth address and USB identity are kept.\n"
    "\n"
    "Do not touch the USB cable until this application says so.";
// Identifies the board by its port and leaves out the stopped broadcast, the two restarts and the
// fate of saved settings, which UPDATE_WARNING promises for a board that is running normally.
inline constexpr char RECOVERY_UPDATE_WARNING[] =
    "Update the firmware of the board in DFU mode on {device}?\n"
    "\n"
    "Application core: {app}\n"
    "Network core: {net}\n"
    "\n"
    "The update takes a minute or two, plus a mandatory wait while the board stores the new "
    "firmware.\n"
    "\n"
    "Do not touch the USB cable until this application says so.";
// Fills {of} in the two questions below and begins with a space for that reason. With
// UPDATE_BOARD_ON_PORT for COM5 the first reads “A firmware update of the board on COM5 is still
// running.”; with {of} empty it is still a correct sentence.
inline constexpr char UPDATE_OF[] = " of {board}";
inline constexpr char UPDATE_BOARD_ON_PORT[] = "the board on {device}";
// For an update still uploading or inside the mandatory wait, where closing can leave a partial
// image.
inline constexpr char ABANDON_UPDATE_WARNING[] =
    "A firmware update{of} is still running.\n"
    "\n"
    "Closing now abandons it: nothing finishes what remains (an upload, or the mandatory wait "
    "while the board stores the firmware), reports the state the board is left in, or says "
    "when the USB cable may safely be unplugged. The board may be left in DFU mode, holding a "
    "partial image if an upload was under way.";
// Valid only once both images are uploaded and the wait is over, because it says that closing
// interrupts nothing on the board. Shown earlier, it would invite the user to close during a
// write.
inline constexpr char ABANDON_RETURN_WARNING[] =
    "A firmware update{of} is waiting for its board to come back.\n"
    "\n"
    "Both firmware images are uploaded and the mandatory wait is over, so closing now "
    "interrupts nothing on the board. What is lost is the check: nothing reads the board's "
    "version back, so this update is never confirmed. If the board has not yet been unplugged "
    "and plugged back in, it still needs that; the version it then reports is shown the next "
    "time this application sees it.";
inline constexpr char UPDATE_DONE[] = "Firmware update: done. {message}";
inline constexpr char UPDATE_FAILED[] = "⚠ Firmware update failed: {message}";
// Adds the board's condition to a report line. It comes before UPDATE_TO_RECOVER, whose full stop
// ends the sentence.
inline constexpr char UPDATE_BOARD_LEFT[] = "{line} — {board}";
// Example of the layers: UPDATE_TWO_PORTS in UPDATE_FAILED, then UPDATE_PROBABLY_IN_DFU, then
// UPDATE_TWO_PORTS_RECOVERY give “⚠ Firmware update failed: more than one new port appeared, … —
// probably in DFU mode, with nothing written. To recover: unplug the other new device, …”.
inline constexpr char UPDATE_TO_RECOVER[] = "{line}. To recover: {recovery}";
inline constexpr char UPDATE_RUNNING_HERE[] = "a firmware update is already running on this board";
inline constexpr char UPDATE_NO_MEMORY[] = "not enough memory to load it";
inline constexpr char UPDATE_FILE_UNREADABLE[] = "the firmware file could not be read ({reason})";
// Claims both that nothing was sent and that the board is in normal mode. UPDATE_UNTOUCHED makes
// just the first claim, for cases where the mode is not vouched for.
inline constexpr char UPDATE_UNTOUCHED_NORMAL[] =
    "untouched — nothing was sent, and it is still a normal board";
inline constexpr char UPDATE_BOARD_WENT_AWAY[] =
    "the board went away before the update could start";
inline constexpr char UPDATE_UNTOUCHED[] = "untouched — nothing was sent";
inline constexpr char UPDATE_ENTERING[] = "Firmware update: putting the board into DFU mode…";
inline constexpr char UPDATE_WATCHING[] =
    "Firmware update: waiting for the board to appear in DFU mode… Do not touch the USB cable.";
// The template supplies “the”, so {core} takes a bare noun such as UPDATE_APP_SLOT: “writing the
// application core — 40%”. The percent sign is here too, so {percent} is a plain number.
inline constexpr char UPDATE_WRITING[] =
    "Firmware update: writing the {core} — {percent}%. Do not touch the USB cable.";
inline constexpr char UPDATE_STORING[] =
    "Firmware update: the board is storing the new firmware ({remaining}s). Do not touch the "
    "USB cable.";
// This text and UPDATE_REPLUG tell the user to unplug the cable, reversing the warning in the
// lines before them. They must not appear until the mandatory wait has ended.
inline constexpr char UPDATE_STILL_IN_DFU[] =
    "Firmware update: the board is still in DFU mode — unplug the USB cable and plug it back "
    "in; the update completes after the board returns.";
inline constexpr char UPDATE_REPLUG[] =
    "Firmware update: now unplug the USB cable and plug it back in. The board reappears in the "
    "list by itself.";
// The short forms mirror the long progress lines phase by phase and use the same names for {core},
// {percent} and {remaining}. The done and failed forms drop {message}, so the detail has to be
// shown elsewhere.
inline constexpr char UPDATE_BRIEF_ENTERING[] = "entering DFU mode…";
inline constexpr char UPDATE_BRIEF_WATCHING[] = "waiting for DFU mode…";
inline constexpr char UPDATE_BRIEF_WRITING[] = "writing the {core} — {percent}%";
inline constexpr char UPDATE_BRIEF_STORING[] = "storing the firmware ({remaining} s)";
inline constexpr char UPDATE_BRIEF_STILL_IN_DFU[] = "still in DFU mode — replug it";
inline constexpr char UPDATE_BRIEF_REPLUG[] = "now replug the USB cable";
inline constexpr char UPDATE_BRIEF_DONE[] = "update done";
inline constexpr char UPDATE_BRIEF_FAILED[] = "⚠ update failed";
inline constexpr char UPDATE_DFU_REFUSED[] = "the board refused to enter DFU mode: {rejection}";
// Says “nothing was written” rather than “nothing was sent”, because a board that refused DFU mode
// has already received the request.
inline constexpr char UPDATE_UNTOUCHED_NOTHING_WRITTEN[] =
    "untouched — still a normal board, nothing was written";
inline constexpr char UPDATE_TWO_PORTS[] =
    "more than one new port appeared, so the board's DFU-mode port cannot be identified";
inline constexpr char UPDATE_PROBABLY_IN_DFU[] = "probably in DFU mode, with nothing written";
inline constexpr char UPDATE_TWO_PORTS_RECOVERY[] =
    "unplug the other new device, then run the update from “Update a board in DFU mode”, "
    "naming the board's port";
inline constexpr char UPDATE_NO_DFU_PORT[] =
    "no DFU-mode port appeared after the board was told to enter DFU mode";
inline constexpr char UPDATE_STATE_UNKNOWN[] =
    "state unknown — it may be in DFU mode without a visible port, or unchanged; nothing was "
    "written";
inline constexpr char UPDATE_PORT_UNOPENED[] =
    "the DFU-mode port {device} could not be opened: {error}";
inline constexpr char UPDATE_PORT_BUSY_RECOVERY[] =
    "check that no other application has the port open, then run the update again from “Update "
    "a board in DFU mode”";
inline constexpr char UPDATE_WRITE_INCOMPLETE[] = "writing the {core} did not complete: {error}";
// The warning against power cycling matters because a normal update ends with exactly that step,
// and a user may take it by habit.
inline constexpr char UPDATE_PARTIAL_IMAGE[] =
    "still in DFU mode, holding a possibly partial image — the update is not done, and the "
    "board must not be power cycled as if it were";
// {pushbutton} sits inside the sentence after a comma, which suits PUSHBUTTON_RECOVERY with its
// lower-case start.
inline constexpr char UPDATE_RETRY_RECOVERY[] =
    "run the update again from “Update a board in DFU mode” — or if the port no longer "
    "answers, {pushbutton}";
inline constexpr char UPDATE_NOTHING_WRITTEN[] = "unchanged — nothing was written to it";
inline constexpr char UPDATE_APP_ONLY[] =
    "the application core was written and nothing of the network core was — the update is not "
    "done, and the board must not be power cycled as if it were";
// For a write with no progress at all, hence no percentage. UPDATE_WRITE_STALLED is for one that
// began and then stopped, and reports how far it got.
inline constexpr char UPDATE_WRITE_NEVER_STARTED[] =
    "writing the {core} to the DFU-mode port {device} did not start — nothing happened for "
    "{seconds} s";
inline constexpr char UPDATE_WRITE_STALLED[] =
    "writing the {core} stopped making progress at {percent}% — nothing more was acknowledged "
    "for {seconds} s";
// Uses the past tense, unlike UPDATE_PARTIAL_IMAGE, because a board that has stopped acknowledging
// can no longer confirm its mode.
inline constexpr char UPDATE_STALLED_PARTIAL[] =
    "it was in DFU mode and stopped acknowledging the write, holding a possibly partial image "
    "— the update is not done, and the board must not be power cycled as if it were";
inline constexpr char UPDATE_UNMATCHED_PORT[] =
    "the port that was updated was not matched to a board";
inline constexpr char UPDATE_NO_SERIAL[] = "the updated board has no USB serial number to match";
inline constexpr char UPDATE_NOT_BACK[] = "the board did not reappear after the power cycle";
inline constexpr char UPDATE_NOT_VERIFIED[] =
    "the update was written but is not verified — no version was read back";
// {hedge} takes the reason for the doubt, such as UPDATE_NO_SERIAL: “…, since the updated board
// has no USB serial number to match”. The result is in turn the {check} of UPDATE_UNCHANGED_CHECK
// and UPDATE_BACK_OTHER.
inline constexpr char UPDATE_CHECK_BOARD[] =
    "check that this is the board you updated, since {hedge}";
// An equal version is neither success nor failure: rewriting the same release and an image that
// did not take effect look alike from the version alone.
inline constexpr char UPDATE_UNCHANGED[] =
    "unchanged from before the update — either the new image did not take effect, or the same "
    "version was written again; the version read back cannot tell which";
inline constexpr char UPDATE_SAME_VERSION[] =
    "the board came back still reporting firmware {firmware}";
inline constexpr char UPDATE_SAME_VERSION_OTHER[] =
    "a board came back ({who}) still reporting firmware {firmware}";
inline constexpr char UPDATE_UNCHANGED_CHECK[] = "{unchanged} — and {check}";
// Optional tail with its own leading space: firmware 2.1 after 2.0 gives “The board is back and
// reports firmware 2.1 (was 2.0)”. An empty {was} ends the sentence cleanly.
inline constexpr char UPDATE_WAS[] = " (was {firmware})";
inline constexpr char UPDATE_BACK[] = "The board is back and reports firmware {firmware}{was}";
inline constexpr char UPDATE_BACK_OTHER[] =
    "A board came back: {who}, firmware {firmware}{was} — {check}";
// The words of the general SMP management error codes, in code order.
struct SmpErrorWords
{
    int code;
    // Points at a string literal, which lives as long as the program, so nothing has to be freed.
    const char* words;
};
// Codes run from 1 to 13 without a gap, so code 6 sits at index 5; zero, which means success in
// SMP, has no row. The size is written out: an extra row will not compile, but raising the size
// without adding a row leaves a trailing entry with code 0 and null words. A lookup must allow for
// codes outside the table.
inline constexpr std::array<SmpErrorWords, 13> SMP_ERROR_WORDS = {{
    {1, "unknown error"},
    {2, "insufficient memory"},
    {3, "error in input value"},
    {4, "operation timed out"},
    {5, "no such file or entry"},
    {6, "the current state disallows the command"},
    {7, "response too large"},
    {8, "command not supported"},
    {9, "corrupt"},
    {10, "command blocked by the processing of another command"},
    {11, "access denied"},
    {12, "the requested SMP protocol version is not supported (too old)"},
    {13, "the requested SMP protocol version is not supported (too new)"},
}};
// Fills {said} and brings its own dash, so a board that gives no reason leaves nothing behind.
inline constexpr char UPLOAD_BOARD_SAID[] = " — the board said “{reason}”";
// Fills {named}. For code 2 with the words above, UPLOAD_REFUSED begins “the board refused the
// write: insufficient memory (SMP error 2, ”, followed by {name}.
inline constexpr char UPLOAD_SMP_CODE[] = "SMP error {code}, {name}";
inline constexpr char UPLOAD_ANSWERED[] = "the board answered a write with {named}{said}";
inline constexpr char UPLOAD_REFUSED[] = "the board refused the write: {words} ({named}){said}";
// Image errors are numbered separately from the general codes, so the words for {code} must not be
// looked up in SMP_ERROR_WORDS.
inline constexpr char UPLOAD_REFUSED_IMAGE[] =
    "the board refused the write: {words} (SMP image error {code}, {name})";
// Fallback for a group whose codes have no words: it shows both numbers, since a code means
// nothing without its group.
inline constexpr char UPLOAD_REFUSED_GROUP[] =
    "the board refused the write (SMP group {group} error {code})";
inline constexpr char UPLOAD_MISMATCH[] =
    "the board reported that the image it received does not match the one sent";
// Reports the bare number and says its meaning is unknown, instead of borrowing words from the
// table for a code that may not belong to it.
inline constexpr char UPLOAD_LEGACY_CODE[] =
    "the board answered a write with return code {code} and no write offset — what that code "
    "means on this board is not known";
inline constexpr char UPLOAD_ANSWER_UNUSABLE[] = "the board's answer to a write could not be used";
inline constexpr char UPLOAD_STOPPED_ACCEPTING[] = "the board stopped accepting data";
// This and the neighbouring clauses can complete UPDATE_WRITE_INCOMPLETE: “writing the network
// core did not complete: the connection to the port was lost”.
inline constexpr char UPLOAD_CONNECTION_LOST[] = "the connection to the port was lost";
inline constexpr char UPLOAD_OUT_OF_SEQUENCE[] = "the board's answer was out of sequence";
inline constexpr char UPLOAD_NOT_UNDERSTOOD[] = "the board's answer could not be understood";
inline constexpr char UPLOAD_WRITE_TIMEOUT[] = "the board did not answer a write in time";
inline constexpr char UPLOAD_PORT_DID_NOT_OPEN[] = "the port did not open";
inline constexpr char UPLOAD_UNEXPECTED[] =
    "an unexpected {kind} in the update — see the session record";
inline constexpr char UPLOAD_ABANDONED[] =
    "the upload was abandoned after it stopped making progress";

}  // namespace ostravel::strings
