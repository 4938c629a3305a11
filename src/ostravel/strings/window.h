/*
 * Provides the main window's fixed wording and is the base the status and update catalogues
 * include. Two entries follow the product name at compile time: the title by reference and the
 * user guide label by joining characters. The rest are arrays, either complete or with
 * placeholders. Refusals are lower-case clauses without a full stop, ready to be set into a longer
 * line, while the notes operations leave are whole sentences.
 */
#pragma once
// Catalogue texts: main window.
//
// The main window, its menus, the questions it asks, saving the AT traffic, updating a
// board in DFU mode, the titles of the board operations, the notes they leave and the
// refusals that turn an action down before anything is sent.
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

#include "ostravel/literal.h"
#include "ostravel/product.h"

namespace ostravel::strings {

// Bound to the product name itself, so renaming the product renames the window, and the type stays
// whatever APP_NAME has.
inline constexpr const auto& WINDOW_TITLE = product::APP_NAME;
inline constexpr char PAGE_TITLE[] = "Board Configurator";
inline constexpr char ADVANCED_SWITCH[] = "Advanced settings";
// Names controls by their visible labels, so a setting that is renamed or moved in or out of the
// advanced group needs this text edited as well.
inline constexpr char ADVANCED_SWITCH_TIP[] =
    "Show every setting of the role: a source's preset, identifier, encryption and stream "
    "languages and names; a sink's Explore, stream list, side and language; and Change… beside "
    "the USB ID";
inline constexpr char NO_BOARDS[] = "No boards found. Plug an Ostravel board in — it appears here.";
inline constexpr char BOARD_COUNT[] = "{boards} boards · {connected} connected";
inline constexpr char TICK_FAILURE[] = "⚠ The window could not update";
inline constexpr char TICK_FAILURE_DETAIL[] =
    "{failure} ({error}) — what it shows may be out of date; the session record has the detail.";
// The ampersand marks the following letter as the keyboard shortcut and is not shown as a
// character.
inline constexpr char MENU_FILE[] = "&File";
inline constexpr char MENU_OPTIONS[] = "&Options";
inline constexpr char MENU_HELP[] = "&Help";
inline constexpr char MENU_LIGHT_THEME[] = "Light theme";
inline constexpr char MENU_SAVE_SESSION[] = "Save AT session…";
inline constexpr char MENU_AT_TRAFFIC[] = "AT traffic";
inline constexpr char MENU_DFU_RECOVERY[] = "Update a board in DFU mode…";
inline constexpr char MENU_ABOUT[] = "About {product}";
namespace detail {
// Joined at compile time, so the label needs no filling at run time, unlike MENU_ABOUT. It is a
// named namespace-scope object because the pointer below needs storage that lasts for the whole
// program; a temporary would not do.
inline constexpr auto MENU_USER_GUIDE_CHARS =
    literal::joined(literal::chars(product::APP_SHORT_NAME), literal::chars(" User Guide"));
}  // namespace detail
// A pointer, not an array like its neighbours: sizeof gives the size of a pointer, and a template
// that deduces an array length will not accept it.
inline constexpr const char* MENU_USER_GUIDE = detail::MENU_USER_GUIDE_CHARS.data();
inline constexpr char MENU_AT_SPEC[] = "Ostravel AT Command Specification";
inline constexpr char CONFIRM_TITLE[] = "Are you sure?";
// Appends the question to an already filled warning, such as UPDATE_WARNING, after a blank line.
// The warning should not end with a line break of its own.
inline constexpr char CONFIRM_FILES[] = "{warning}\n\nContinue with these files?";
inline constexpr char CLOSE_ANYWAY[] = "Close anyway?";
inline constexpr char AN_OPERATION[] = "An operation";
inline constexpr char SAVE_SESSION_TITLE[] = "Save AT session";
inline constexpr char SAVE_SESSION_SUGGESTED_NAME[] = "at-{name}";
// Double semicolons separate the filters and the parentheses hold the patterns, the form Qt's file
// dialogs read. Translating or rewording must leave both intact.
inline constexpr char SAVE_SESSION_FILTER[] = "Session logs (*.log);;All files (*)";
inline constexpr char SAVE_SESSION_NO_RECORD[] = "This run has no session record to save.";
inline constexpr char SAVE_SESSION_SAVED[] = "Saved to {destination}.";
inline constexpr char DFU_RECOVERY_TITLE[] = "Update a board in DFU mode";
inline constexpr char DFU_RECOVERY_NO_PORTS[] =
    "No free ports were found. A board in DFU mode presents a COM port — plug it in and try "
    "again.";
inline constexpr char DFU_RECOVERY_WHICH_PORT[] = "Which port is the board in DFU mode on?";
// Opening part of a port entry; the serial and description pieces below start with a space so they
// can be appended or left out. COM7 with serial 1234 gives “COM7 — board in DFU mode (serial
// 1234)”.
inline constexpr char DFU_PORT_BOARD[] = "{device} — board in DFU mode";
inline constexpr char DFU_PORT_SERIAL[] = " (serial {serial})";
inline constexpr char DFU_PORT_DESCRIPTION[] = " — {description}";
// For a port not recognised as a board in DFU mode: it shows the description and makes no claim
// about what is attached.
inline constexpr char DFU_PORT_OTHER[] = "{device} — {description}";
inline constexpr char UPDATE_FILE_TITLE[] = "Choose the {slot} ({step})";
inline constexpr char UPDATE_FILE_BROWSE_TITLE[] = "Choose the {slot} ({step}) — {pattern}";
// Puts the slot's own pattern first and wider choices after it, so an image with an unusual name
// can still be picked. The slot “application core” with pattern app*.bin gives “application core
// (app*.bin);;Firmware images (*.bin);;All files (*)”.
inline constexpr char UPDATE_FILE_FILTERS[] =
    "{slot} ({pattern});;Firmware images (*.bin);;All files (*)";
inline constexpr char UPDATE_APP_SLOT[] = "application core";
inline constexpr char UPDATE_NET_SLOT[] = "network core";
inline constexpr char UPDATE_STEP_1[] = "1 of 2";
inline constexpr char UPDATE_STEP_2[] = "2 of 2";
// Writes “1 of 2” out instead of using UPDATE_STEP_1, and the next text does the same for step 2.
// A change in the number of steps has to be made in both places.
inline constexpr char UPDATE_APP_EXPLANATION[] =
    "The update writes two firmware images, chosen one at a time.\n"
    "\n"
    "First (1 of 2): the APPLICATION core — normally named {pattern}.\n"
    "\n"
    "OK opens the file browser for it.";
inline constexpr char UPDATE_NET_EXPLANATION[] =
    "Now (2 of 2): the NETWORK core — normally named {pattern}, usually in the same folder, "
    "where the browser opens.\n"
    "\n"
    "OK opens the file browser for it.";
// Promises that nothing was sent, so it fits only refusals made before the first command goes to
// the board.
inline constexpr char UPDATE_LINE_REFUSED[] = "⚠ Update the firmware: {problem} — nothing was sent";
inline constexpr char OP_SET_BOARD_NAME[] = "Set the board name";
inline constexpr char OP_SWITCH_TO_LISTENER[] = "Switch to Sink";
inline constexpr char OP_KEEP_LISTENER_ROLE[] = "Keep the Sink role";
// Also the text of STOP_TIP in status.h, as OP_STOP_SINK is of SINK_STOP_TIP. Rewording either one
// changes a tooltip as well.
inline constexpr char OP_STOP[] = "Stop the broadcast";
inline constexpr char OP_SCAN[] = "Scan for broadcasts";
inline constexpr char OP_EXPLORE[] = "Explore a broadcast";
inline constexpr char OP_UPDATE[] = "Update the firmware";
inline constexpr char OP_FIRMWARE_UPDATE[] = "Firmware update";
inline constexpr char OP_START_BROADCAST[] = "Start the broadcast";
inline constexpr char OP_START_SINK[] = "Start the sink";
inline constexpr char OP_STOP_SINK[] = "Stop the sink";
inline constexpr char SETTINGS_BEING_READ[] = "the board's settings are still being read";
inline constexpr char SINK_SETTINGS_BEING_READ[] =
    "the sink's side and language are still being read";
inline constexpr char SELECT_A_BROADCAST[] = "select a broadcast in the list first";
inline constexpr char SELECT_OR_TYPE_A_BROADCAST[] =
    "select a broadcast in the list, or type its name";
inline constexpr char START_IN_PLACE_NOTE[] = "The broadcast takes these settings and starts.";
// Unlike an in-place start, a rebuild can cut off sinks that were already listening, so the note
// has to say they may need a restart.
inline constexpr char START_REBUILD_NOTE[] =
    "The broadcast is rebuilt with these settings and started. Sinks on it may need a restart "
    "to hear it again.";
// Reports a search under way, not a join: the start being accepted does not mean the broadcast was
// found.
inline constexpr char SINK_SEARCH_STARTED[] =
    "The sink is searching for the broadcast. Its state shows when it has found it.";
inline constexpr char MAKE_SOURCE_NOTE[] =
    "The board becomes a source with a new broadcast under its default name. Press Start to "
    "put it on the air.";
inline constexpr char DOING_TAG_STREAM[] = "setting the language of stream {stream}";
inline constexpr char DOING_NAME_STREAM[] = "setting the name of stream {stream}";
// {floor} opens the sentence, so it has to be a clause that can stand before the comma.
inline constexpr char ROLE_REVERTED_BELOW_FLOOR[] = "{floor}, so the role is back to Source";
inline constexpr char NAME_TAKEN[] =
    "{board} is already broadcasting that name — give one of them another";
inline constexpr char NOT_LISTED[] =
    "that broadcast is not among the last scan's results; check the selection or scan again";
inline constexpr char ROLE_CHANGED_WHILE_OPEN[] =
    "the board's role changed while the settings were open; check them and start again";
inline constexpr char NO_SUCH_PRESET[] = "that preset does not exist";
inline constexpr char PASSPHRASE_EMPTY[] =
    "the passphrase is empty — enter {rule}, or untick Encrypted";
inline constexpr char NO_SUCH_SIDE[] = "that side does not exist";
// Two boards entering DFU mode together could each produce a new port, and UPDATE_TWO_PORTS shows
// that more than one new port cannot be told apart.
inline constexpr char UPDATE_ENTERING_ELSEWHERE[] =
    "another board is entering DFU mode — wait until it has appeared there, then try again";
// Here the update already running is the one that cannot identify its board. In the two texts
// below it is the update being requested, so that one has to wait.
inline constexpr char UPDATE_RUNNING_UNMATCHED[] =
    "an update that cannot tell its board from any other is running — wait until it reports";
inline constexpr char UPDATE_NO_SERIAL_ALONE[] =
    "this board has no USB serial number, so its update runs alone — wait until the running "
    "update reports";
inline constexpr char UPDATE_PORT_ALONE[] =
    "this port is recognised as no board's, so its update runs alone — wait until the running "
    "update reports";
inline constexpr char NOT_IN_DFU_MODE[] = "this board is not in DFU mode";
inline constexpr char DFU_PORT_UNKNOWN[] = "this board's DFU port is not known";
// For a board that was in DFU mode and has since left it, whereas NOT_IN_DFU_MODE says nothing
// about an earlier state.
inline constexpr char DFU_NO_LONGER[] = "this board is no longer in DFU mode";
inline constexpr char DFU_PORT_MOVED[] = "this board's DFU port moved from {was} to {now}";
inline constexpr char DFU_PORT_GONE[] = "{device} is no longer present";
inline constexpr char DFU_PORT_NOT_USB[] =
    "{device} is not a USB device, so it cannot be a board's bootloader";
inline constexpr char DFU_PORT_NORMAL_MODE[] =
    "{device} carries a board in normal mode, not one in DFU mode";
// Sends the user to the board's own entry, so that one board is not handled through two routes.
inline constexpr char DFU_PORT_HAS_ENTRY[] =
    "{device} now carries a board in DFU mode that has its own entry — select it and use "
    "Update…";
// The same join as UPDATE_TO_RECOVER, but the first placeholder is {report}, not {line}. Filling
// goes by name, so the two are not interchangeable.
inline constexpr char UPDATE_RECOVERY[] = "{report}. To recover: {recovery}";
inline constexpr char DFU_DOOR_NOT_IN_DFU[] =
    "only for a board waiting in DFU mode — hold its button while plugging the USB cable in, "
    "or use Update… while it is connected";

}  // namespace ostravel::strings
