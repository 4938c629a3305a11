#pragma once
// How a failed upload is told to the user: one sentence per failure kind, with the board's
// own error code named and, where the protocol has them, put in words.

#include <QString>

#include <exception>

namespace ostravel::dfu {

// Most characters of the board's own reason text that a sentence quotes.
inline constexpr int REASON_LIMIT = 80;

// The protocol's name of a management error code (version 1 answers); "unnamed" for a code
// the protocol does not name.
QString smp_error_name(qint64 code);

// The protocol's name of an image-management error code; "UNNAMED" beyond the known codes.
QString image_error_name(qint64 code);

// The sentence for the user that says why an upload failed. `opened` tells whether the port
// is known to have opened, which decides what a time-out means.
QString describe_upload_error(const std::exception& failure, bool opened);

// True for the failures that can only come after the port opened: an answer out of sequence,
// an unreadable answer and a lost connection.
bool proves_the_port_opened(const std::exception& failure);

}  // namespace ostravel::dfu
