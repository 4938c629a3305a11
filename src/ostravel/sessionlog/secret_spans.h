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
// The matcher is hand-written and linear in the line. A line longer than REDACT_LINE_MAX is not
// searched at all: everything after its first comma (before which no passphrase can start) is
// hidden as unchecked, so that a line too long to check is never let through.

#include <QStringView>

#include <vector>

namespace ostravel {

struct SecretSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool unchecked = false;  // hidden because the line was too long to search
};

// The spans of `line` (which holds no CR or LF) to hide, sorted, none empty, overlapping and
// touching ones merged.
std::vector<SecretSpan> secret_spans(QStringView line);

}  // namespace ostravel
