#pragma once
// Where the passphrases of one line of AT text stand, for `redact` to hide.
//
// Two rules find them, and whatever either finds is hidden:
//   - the forms the tool writes: the Source passphrase setting (+PBSRCCONF with the tag CODE,
//     as sent with "=" or answered with ":") and the listener starts (+PBSNKSTART by name with a
//     passphrase after an optional number, and by identifier), command names in any case;
//   - every field that follows a field naming the passphrase tag, split exactly as the answer
//     parsers split a line (the same field_spans and tag_matches), so that whatever the status
//     parser would read as a passphrase is hidden too, whatever tag, quoting or blanks surround
//     it.
// The matcher is hand-written and linear in the line. Whatever it cannot settle is hidden from
// the line's first comma (before which no passphrase can start) to its end, with a marker that
// says so: a line longer than REDACT_LINE_MAX, which is not searched at all, and a line whose
// masked form the answer parsers would still read a value from after the tag (hiding a quote
// can change how the rest of a line splits).

#include <QString>
#include <QStringView>

#include <vector>

namespace ostravel {

struct SecretSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The spans of `line` (which holds no CR or LF) to hide, sorted, none empty, overlapping and
// touching ones merged. Empty for a line longer than REDACT_LINE_MAX, which is not searched.
std::vector<SecretSpan> secret_spans(QStringView line);

// `line` (which holds no CR or LF) with its passphrases hidden.
QString masked_line(QStringView line);

// "<redacted:N>", or "<redacted:N (note)>" with a note that says why more than a passphrase
// was hidden.
QString redaction_marker(qsizetype count, const char* note = nullptr);

}  // namespace ostravel
