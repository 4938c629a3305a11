/*
 * Supplies the words of the settings forms, the stream explorer, the share dialog, the traffic
 * monitor and the about dialog. Most of the work is left to the callers, which choose a text and
 * fill its braces; the one piece of computation joins two texts at compile time. References reuse
 * wording from panel.h and window.h, so the same state or role reads alike wherever it is shown.
 * Hints that state limits repeat rules that the validator sentences in runner.h also state, so the
 * two have to agree.
 */
#pragma once
// Catalogue texts: forms and panes.
//
// The Source and Sink settings forms, the stream explorer and its tree, the share dialog
// and why no share code can be made, the sidebar, the AT traffic monitor, the about
// dialog, the shipped-document messages and the role badge.
//
// Placeholders in braces are filled by name with ostravel::strings::fill.

#include "ostravel/literal.h"
#include "ostravel/strings/panel.h"
#include "ostravel/strings/window.h"

#include <array>

namespace ostravel::strings {

inline constexpr char READING[] = "Reading…";
// A bare dash for a value that will not arrive, as against READING, which promises one.
inline constexpr char NOT_COMING[] = "—";
inline constexpr char SETTINGS_TITLE[] = "Broadcast settings";
// An empty field is a valid choice here: no language is written, which is not the same as clearing
// one. LANGUAGE_SHAPE in runner.h words the refusal for other input.
inline constexpr char LANGUAGE_HINT[] =
    "Three lowercase letters (ISO 639-3), like eng or ara. Leave it empty to write no "
    "language; the board's own default then applies.";
// Empty means something else here than in LANGUAGE_HINT: it clears the stored name. The figure 32
// is typed in, while STREAM_NAME_TOO_LONG takes its limit as {longest}, so a new limit must be
// changed here by hand.
inline constexpr char STREAM_NAME_HINT[] =
    "Up to 32 characters, shown by a phone beside the language. Leave it empty to clear the "
    "name.";
// Six hexadecimal digits are 24 bits, so the largest value is FFFFFF, or 16,777,215.
inline constexpr char IDENTIFIER_HINT[] =
    "Six hexadecimal digits, at most FFFFFF. A value here overrides the board's own identifier.";
inline constexpr char ENCRYPTED[] = "Encrypted";
inline constexpr char ENCRYPTED_WITHHELD[] = "Encrypted — unavailable on this firmware";
// {rule} also appears in PASSPHRASE_MUST_BE, so one phrase has to suit both "Passphrase (…)" and
// "the passphrase must be …".
inline constexpr char PASSPHRASE_PLACEHOLDER[] = "Passphrase ({rule})";
// Concerns a passphrase already on the board and not one being typed. {expected} completes
// "accepts only", so it needs a noun phrase and not a bare number.
inline constexpr char PASSPHRASE_TOO_SHORT_NOTE[] =
    "The board reports a {length}-character passphrase. A sink on this firmware accepts only "
    "{expected}, so nothing can join this broadcast until it is changed.";
// The full stop after {tip} comes from this pattern, so the tip must not end in one; the note
// brings its own.
inline constexpr char PASSPHRASE_TIP_WITH_NOTE[] = "{tip}. {note}";
inline constexpr char QUALITY_LABEL[] = "Quality:";
inline constexpr char IDENTIFIER_LABEL[] = "Identifier:";
inline constexpr char LANGUAGE_LABEL[] = "Language:";
inline constexpr char STREAM_NAME_LABEL[] = "Stream name:";
// The sides are not symmetrical: Any falls back to the first stream, while Left or Right can match
// nothing and leave the sink silent. A mono broadcast is the exception, since its stream has no
// side to compare.
inline constexpr char SIDE_HINT[] =
    "Which stream this sink plays, on both outputs. Any takes the first stream the broadcast "
    "offers and never leaves the sink silent. Left or Right take that channel of a stereo "
    "broadcast, or that side of a dual-mono broadcast; a side the broadcast does not carry "
    "leaves the sink on “nothing matches”. A mono broadcast, one stream with no side, plays "
    "whatever the side is set to (firmware 1.3).";
inline constexpr char LISTENER_LANGUAGE_HINT[] =
    "For a dual-mono broadcast in two languages: three lowercase letters (ISO 639-3), like eng "
    "or fra. Leave it empty for a stereo broadcast.";
inline constexpr char ONE_STREAM_NOTE[] =
    "A sink plays one stream on both outputs. Stereo needs two sinks, one on Left and one on "
    "Right.";
inline constexpr char SIDE_NAME[] = "Sink side";
inline constexpr char SIDE_LABEL[] = "Side:";
inline constexpr char ANY_LANGUAGE[] = "any";
// The window title and the button that bears the same words share one text, so they cannot drift
// apart.
inline constexpr const auto& DETAILS_TITLE = DETAILS;
inline constexpr char DETAILS_TITLE_FOR[] = "Stream Explorer — {board}";
inline constexpr char EXPLORER_FOUND_TIP[] =
    "Every broadcast this window's scans have heard. One the last scan missed is marked, not "
    "removed.";
// Starts with a space because it is appended to the broadcast's entry, which stays listed after a
// scan misses it. NOT_HEARD_REASON then explains why that entry cannot be explored.
inline constexpr char NOT_HEARD_MARK[] = " — not in the last scan";
inline constexpr char NOT_HEARD_REASON[] =
    "Unavailable: this broadcast is not among the last scan's results — scan again to explore "
    "it";
inline constexpr char DETAILS_BOARD_LABEL[] = "Board:";
inline constexpr const auto& DETAILS_NOT_READ = SIGNAL_NOT_READ;
inline constexpr char DETAILS_CLEARED[] = "(cleared)";
// Keeps the last known name beside the failure, so a failed read does not look like an empty name.
inline constexpr char DETAILS_NAME_FAILED[] = "{name}  ⚠ last read failed: {failure}";
inline constexpr char DETAILS_NOT_IDENTIFIED[] =
    "Not identified yet — nothing has been read from this board";
inline constexpr char COPY[] = "Copy";
inline constexpr char COPY_TIP[] = "Copy the whole answer as text";
// The two column titles of the stream explorer's tree, in this order.
inline constexpr std::array<const char*, 2> EXPLORE_COLUMNS = {"Item", "Value"};
inline constexpr char TREE_BROADCAST[] = "Broadcast";
inline constexpr char TREE_QUOTED[] = "\"{text}\"";
inline constexpr char TREE_SOURCE_ID[] = "Source ID";
inline constexpr const auto& TREE_ENCRYPTED = ENCRYPTED;
inline constexpr char TREE_YES[] = "yes";
inline constexpr char TREE_ADDRESS[] = "Address";
inline constexpr char TREE_ADDRESS_VALUE[] =
    "{address} (type {kind}, advertising set {advertising_set})";
inline constexpr char TREE_DELAY[] = "Presentation delay";
inline constexpr char TREE_CODEC[] = "Codec";
inline constexpr char TREE_LANGUAGE[] = "Language";
inline constexpr char TREE_NAME[] = "Name";
inline constexpr char TREE_STREAM[] = "Stream {stream}";
// An absent location is shown as mono and not as an error, because a one-stream broadcast may
// carry no side.
inline constexpr char TREE_MONO[] = "no location advertised (mono)";
inline constexpr char TREE_SUBGROUP[] = "Subgroup {group}";
// The singular has its own text because TREE_STREAMS with a count of 1 would read "1 streams".
inline constexpr char TREE_ONE_STREAM[] = "1 stream";
inline constexpr char TREE_STREAMS[] = "{count} streams";
// Covers an answer that could not be parsed, whereas TREE_NO_STRUCTURE below is for one that held
// no structure lines at all.
inline constexpr char TREE_UNRECOGNISED[] = "The answer was not recognised; shown as received";
inline constexpr char TREE_NO_STRUCTURE[] = "The board answered without any structure lines";
namespace detail {
// The first part has no full stop, so the join runs on as one sentence: "The board answered
// without any structure lines, so there is no stream to choose." Ending TREE_NO_STRUCTURE with a
// full stop would break it. The result needs a named object of static lifetime, because the
// pointer below refers to its storage.
inline constexpr auto STREAM_TIP_NO_STRUCTURE_CHARS = literal::joined(
    literal::chars(TREE_NO_STRUCTURE), literal::chars(", so there is no stream to choose."));
}  // namespace detail
// A pointer, unlike the arrays around it: sizeof gives the size of a pointer, and code that
// deduces a literal's length from its array type cannot use it.
inline constexpr const char* STREAM_TIP_NO_STRUCTURE =
    detail::STREAM_TIP_NO_STRUCTURE_CHARS.data();
inline constexpr char SHARE[] = "Share…";
inline constexpr char SHARE_TIP[] = "Show a QR code a phone can scan to join this broadcast";
inline constexpr char SHARE_NOT_READ[] =
    "the broadcast's settings have not been read from the board yet";
// Separate from SHARE_NOT_READ, where the first read is still to come. Here a read was tried and
// failed, so the user is sent to the Refresh button.
inline constexpr char SHARE_READ_FAILED[] =
    "the broadcast's settings could not be read from the board — press Refresh to read it again";
inline constexpr char SHARE_NOT_UNDERSTOOD[] =
    "the board reports broadcast settings a code cannot carry";
inline constexpr char SHARE_RESTARTING[] = "the board is restarting";
inline constexpr char SHARE_NAME_LENGTH[] =
    "a code needs a broadcast name of {shortest} to {longest} characters";
inline constexpr char SHARE_TITLE[] = "Share broadcast — {name}";
inline constexpr char SHARE_INTRO[] = "Scan this code with a phone to join the broadcast.";
// The code has to carry the passphrase for a phone to join, so showing, saving or copying it
// discloses the passphrase as well.
inline constexpr char SHARE_PASSPHRASE_WARNING[] =
    "⚠ This broadcast is encrypted, and the code contains its passphrase. Anyone who sees or "
    "photographs the code can read it.";
inline constexpr char SHARE_SHOW[] = "Show code";
inline constexpr char SHARE_SAVE_PNG[] = "Save PNG…";
inline constexpr char SHARE_SAVE_SVG[] = "Save SVG…";
inline constexpr char SHARE_COPY_LINK[] = "Copy link";
inline constexpr char SHARE_COPY_LINK_TIP[] = "Copy the text the code carries";
inline constexpr char SHARE_CLOSE[] = "Close";
inline constexpr char SHARE_SAVE_TITLE[] = "Save QR code";
// {extension} comes without its dot. With SHARE_FALLBACK_NAME and "png" the result is
// "broadcast-qr.png".
inline constexpr char SHARE_SUGGESTED_NAME[] = "{name}-qr.{extension}";
inline constexpr char SHARE_FALLBACK_NAME[] = "broadcast";
inline constexpr char SHARE_PNG_FILTER[] = "PNG image (*.png)";
inline constexpr char SHARE_SVG_FILTER[] = "SVG image (*.svg)";
// Borrowed from window.h, so its placeholders are set there; a change made for the session save
// also alters this message.
inline constexpr const auto& SHARE_SAVED = SAVE_SESSION_SAVED;
inline constexpr char SHARE_SAVE_FAILED[] = "⚠ Could not save to {destination}: {error}";
inline constexpr char SHARE_COPIED[] = "Link copied.";
inline constexpr const auto& ROLE_WORD_SOURCE = ROLE_SOURCE;
inline constexpr const auto& ROLE_WORD_LISTENER = ROLE_LISTENER;
inline constexpr char BOARDS_HEADING[] = "BOARDS";
inline constexpr char BOARDS_HEADING_COUNT[] = "BOARDS · {count}";
inline constexpr char HIDE_POLLING[] = "Hide polling";
inline constexpr char ALL_BOARDS[] = "All boards";
// The doubled ampersand is the usual escape for one visible & in captions where a single & marks a
// shortcut key. Shown in a place without that convention, both would appear.
inline constexpr char HIDE_TIMESTAMPS[] = "Hide timestamps && board";
inline constexpr char CLEAR[] = "Clear";
inline constexpr char CLEAR_TIP[] =
    "Empty the console — every board's lines. The session log keeps them.";
inline constexpr char ABOUT_VERSION[] = "Version {version}";
inline constexpr char ABOUT_VERSION_PAIRED[] = "Version {version}, {pairing}";
inline constexpr char THIRD_PARTY_NOTICES[] = "Third-party notices";
// The three DOC_ names are lower-case or proper nouns that follow "no" or "the", as in "This run
// has no user guide to open".
inline constexpr char DOC_NOTICES[] = "notices file";
inline constexpr char DOC_GUIDE[] = "user guide";
inline constexpr char DOC_AT_SPEC[] = "AT Command Specification";
inline constexpr char DOC_MISSING[] =
    "This run has no {what} to open: it ships with the installed application.";
inline constexpr char DOC_UNOPENABLE[] = "Could not open the {what}. It is at:\n{path}";
inline constexpr char BADGE_SOURCE_TIP[] = "Source — this board sends audio";
inline constexpr char BADGE_LISTENER_TIP[] = "Sink — this board receives audio";

}  // namespace ostravel::strings
