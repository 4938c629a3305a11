/*
 * Supplies the short fixed words of the board panel, from captions and tips to state words and
 * small line patterns. Nothing here depends on another header, so the other catalogue headers can
 * include this one and bind references to its texts. Several entries therefore appear in more than
 * one place, and some captions are also quoted by hand inside longer sentences. Check both uses
 * before rewording a caption.
 */
#pragma once
// Catalogue texts: board panel.
//
// The fixed wording of the board panel: row labels, box captions, field placeholders,
// buttons, role and mode choices, connection state and signal words, the identity and
// name lines, the USB ID line and the USB identifier dialog.
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

namespace ostravel::strings {

inline constexpr char INPUT_LABEL[] = "Input:";
inline constexpr char OUTPUT_LABEL[] = "Output:";
inline constexpr char BOARD_NAME_LABEL[] = "Bluetooth device name:";
inline constexpr char BROADCAST_NAME_LABEL[] = "Broadcast name:";
inline constexpr char DEVICE_BOX_CAPTION[] = "DEVICE";
inline constexpr char ROLE_BOX_CAPTION[] = "ROLE";
inline constexpr char FIRMWARE_VERSION_LABEL[] = "Firmware version:";
inline constexpr char COM_PORT_LABEL[] = "COM port:";
inline constexpr char USB_ID_LABEL[] = "USB ID:";
inline constexpr char SOURCE_STATE_LABEL[] = "Source state:";
// Uses curly quotes, whereas TREE_QUOTED in panes.h uses straight ones. The curly marks take
// several bytes each in UTF-8, so the array size is not a character count.
inline constexpr char QUOTED[] = "“{text}”";
inline constexpr char SINK_STATE_LABEL[] = "Sink state:";
inline constexpr char PRESET_LABEL[] = "Preset:";
// With subgroup 1 and SUBGROUP_SIDE_BOTH this reads "Subgroup 1 (left and right audio input)", so
// the side words must work as adjectives before "audio input".
inline constexpr char SUBGROUP_CAPTION[] = "Subgroup {subgroup} ({side} audio input)";
// Also reached as SIDE_WORD_LEFT in runner.h, where it completes step texts such as "configuring
// the left stream".
inline constexpr char SUBGROUP_SIDE_LEFT[] = "left";
inline constexpr char SUBGROUP_SIDE_RIGHT[] = "right";
inline constexpr char SUBGROUP_SIDE_BOTH[] = "left and right";
inline constexpr char ROLE_LABEL[] = "Role:";
inline constexpr char STREAM_LABEL[] = "Stream:";
inline constexpr char SINK_PASSPHRASE_LABEL[] = "Passphrase:";
inline constexpr char EXACT_NAME[] = "Exact name";
inline constexpr char FOUND_PLACEHOLDER[] = "Scan, or type a name";
inline constexpr char BOARD_NAME_PLACEHOLDER[] = "Board name";
inline constexpr char BROADCAST_NAME_PLACEHOLDER[] = "Broadcast name";
inline constexpr char STREAM_PLACEHOLDER[] = "Explore to list streams";
inline constexpr char APPLY[] = "Apply";
inline constexpr char DISMISS[] = "Dismiss";
inline constexpr char DISMISS_TIP[] =
    "Remove this board from the list until it is plugged in again";
inline constexpr char DETAILS[] = "Stream Explorer";
inline constexpr char DETAILS_TIP[] =
    "The board's identity, every broadcast its scans have heard, and the structure of each one "
    "explored";
inline constexpr char START[] = "Start";
// Sentences in operations.h tell the user to press Stop, and runner.h does the same with Start;
// they spell the captions out and do not follow a change here.
inline constexpr char STOP[] = "Stop";
inline constexpr char ROLE_SOURCE[] = "Source";
// The constant says listener but the visible word is "Sink"; ROLE_WORD_LISTENER in panes.h is a
// reference to this same text.
inline constexpr char ROLE_LISTENER[] = "Sink";
inline constexpr char MODE_STEREO[] = "Stereo";
inline constexpr char MODE_SPLIT[] = "Dual mono";
inline constexpr char MODE_NAME[] = "Preset";
inline constexpr char SCAN[] = "Scan";
inline constexpr char EXPLORE[] = "Explore";
inline constexpr char SAVE[] = "Save configuration to board";
inline constexpr char FACTORY_DEFAULTS[] = "Factory defaults…";
inline constexpr char RESTART[] = "Restart…";
inline constexpr char REFRESH[] = "Refresh";
inline constexpr char RETRY[] = "Retry";
inline constexpr char UPDATE[] = "Update…";
inline constexpr char STATE_CONNECTED[] = "Connected";
inline constexpr char STATE_IDENTIFYING[] = "Identifying…";
inline constexpr char STATE_UNRESPONSIVE[] = "Not answering";
inline constexpr char STATE_UNAVAILABLE[] = "Port in use";
inline constexpr char STATE_DISCONNECTED[] = "Disconnected";
inline constexpr char STATE_UPDATING[] = "Updating…";
inline constexpr char STATE_DFU[] = "DFU mode";
inline constexpr char SIGNAL_NOT_JOINED[] = "Not joined";
// Distinct from SIGNAL_NOT_JOINED: no reading exists, so nothing is claimed about the signal. The
// explorer shows the same words through DETAILS_NOT_READ.
inline constexpr char SIGNAL_NOT_READ[] = "Not read";
inline constexpr char SIGNAL_UNSEEN[] = "Created broadcast not polled";
// Applies when the identifier in the answer is not the one this application created. With created
// 1 and polled 0, the reading is still shown but marked as belonging to another broadcast.
inline constexpr char DOUBTED_READING[] =
    "⚠ this application created broadcast {created}, and the board is answering about "
    "{polled}: {reading}";
// {reason} follows a colon, so the lower-case refusal clauses of the catalogue fit it unchanged.
inline constexpr char UNAVAILABLE[] = "Unavailable: {reason}";
// The two leading spaces set the note off from the text it is appended to. Without a serial
// number, moving the board to another port makes it look like a different board.
inline constexpr char NO_SERIAL_NOTE[] = "  (no serial number — identity follows the port)";
inline constexpr char IDENTITY_LINE[] = "{port} · {identity}";
inline constexpr char NAME_NOT_READ[] = "⚠ name not read: {failure}";
inline constexpr char LAST_READ_FAILED[] = "⚠ last read failed: {failure}";
inline constexpr char ANSWER_NOT_RECOGNISED[] = "⚠ the board's answer was not recognised";
inline constexpr char BOARD_NAME_TIP[] = "The board's own name, kept on the board";
inline constexpr char BOARD_NAME_UNCHANGED[] = "That is already the board's name";
inline constexpr char BOARD_NAME_APPLY_TIP[] = "Write this name to the board";
inline constexpr char WARNING_GLYPH[] = "⚠";
inline constexpr char USB_ID_TIP[] = "The USB vendor and product identifiers the board reports";
inline constexpr char USB_ID_CHANGE[] = "Change…";
inline constexpr char USB_ID_CHANGE_TIP[] =
    "Change the USB vendor and product IDs the board presents to a computer";
// Serves as the operation title too, through OP_SET_USB_ID, so it has to read well in front of a
// colon.
inline constexpr char USB_ID_DIALOG_TITLE[] = "Change the USB ID";
inline constexpr char USB_ID_DIALOG_INTRO[] =
    "The USB vendor and product IDs {board} presents to a computer, in hexadecimal.";
inline constexpr char USB_ID_VENDOR_LABEL[] = "Vendor ID:";
inline constexpr char USB_ID_PRODUCT_LABEL[] = "Product ID:";
inline constexpr char FW_UPDATE_TIP[] = "Choose the two firmware image files and update this board";

}  // namespace ostravel::strings
