#pragma once
// Reading the answer to one command from a port and cutting it into lines. Every CR, LF and
// CR LF ends a line however the reads split them; blank lines vanish; each line is stripped of
// the protocol whitespace; the answer ends at its final result line (see is_final). A final line
// that has no line end when the deadline passes does not end the answer.

#include "ostravel/at/protocol.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace ostravel::at {

class SerialIo;

// How much one read asks of the port.
inline constexpr qint64 READ_CHUNK = 256;

// Cuts a byte stream into raw lines. Bytes are kept exactly; a multi-byte UTF-8 character split
// across two appends arrives whole because line ends are single ASCII bytes.
class LineFramer
{
public:
    void append(const QByteArray& bytes);
    // The next complete, non-blank line (stripped), consuming it and its line end; absent when
    // no line end is buffered.
    std::optional<QByteArray> next_line();
    // Everything not yet returned as a line, exactly as received; the framer is empty after.
    QByteArray take_rest();

private:
    QByteArray _buffer;
    qsizetype _start = 0;    // bytes before this have been handed out
    qsizetype _scanned = 0;  // bytes from _start up to this hold no line end
};

struct ReadResult
{
    // Every non-blank line in order of arrival; ends with the final line when one came.
    std::vector<QByteArray> lines;
    std::optional<QByteArray> final;
    // Bytes that were read but belong to no line above: what followed the final line in its
    // read, or the unfinished line when the port failed. Empty otherwise.
    QByteArray unframed;
};

// Reads one answer from `port` until a final line, until `timeout` seconds have passed (tested
// before each read, so the wait may exceed it by one port read time-out), or until `abort`
// returns true (tested before each read). Without a final line, an unfinished last line becomes
// the last element of `lines`. A port failure (SerialError) propagates; `result` then holds what
// was read before it. A time-out of zero or less reads nothing. `already` holds bytes read
// earlier that begin the answer; they are taken before anything is read.
void read_response(SerialIo& port, ReadResult& result, double timeout = RESPONSE_TIMEOUT,
                   const std::function<bool()>& abort = {}, const QByteArray& already = {});

}  // namespace ostravel::at
