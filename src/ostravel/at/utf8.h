#pragma once
// Decoding of board bytes that are usually, but not always, UTF-8. Nothing a board sends is
// ever lost or rejected: each run of bytes that is not valid UTF-8 is reported as it stands, so
// that callers can show it either byte by byte or as one replacement character.

#include <QByteArray>
#include <QString>

namespace ostravel::at {

// Walks `bytes` from start to end and hands every piece to `sink` in order: a valid character as
// sink.character(code_point), a maximal invalid subpart (the longest prefix of a well-formed
// sequence that cannot be completed, or one stray byte) as sink.invalid(begin, length).
template <typename Sink>
void decode_utf8(const QByteArray& bytes, Sink& sink);

// Appends one byte as a backslash, "x" and two lower-case hexadecimal digits.
void append_escaped_byte(QString& out, quint8 byte);

// Length of the valid character or of the maximal invalid subpart starting at `at`; `valid`
// tells which, and `code_point` holds the character when valid.
qsizetype utf8_piece(const QByteArray& bytes, qsizetype at, bool& valid, char32_t& code_point);

template <typename Sink>
void decode_utf8(const QByteArray& bytes, Sink& sink)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        bool valid = false;
        char32_t cp = 0;
        const qsizetype n = utf8_piece(bytes, at, valid, cp);
        if (valid)
            sink.character(cp);
        else
            sink.invalid(at, n);
        at += n;
    }
}

}  // namespace ostravel::at
