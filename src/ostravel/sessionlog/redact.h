#pragma once
// Board text made safe to show and to log.
//
// A board can report text holding control characters, line breaks and Unicode bidirectional
// controls, and the commands we send can carry a broadcast passphrase the user typed. Two fixed
// escape maps turn the troublesome characters into visible escapes:
//   - SHOWN: U+0000..U+001F and U+007F as \xNN; the C1 controls U+0080..U+009F, U+061C, U+200E,
//     U+200F, U+2028..U+202E and U+2066..U+2069 as \uNNNN (lower-case hex digits);
//   - ESCAPES: the same, and a backslash doubled, so that a record line stays one line and an
//     escape in it cannot be forged by the text itself.
// `shown_text` applies SHOWN to text before a label, tooltip, row or sentence shows it;
// `redact` masks every passphrase in AT text before it is written anywhere.
//
// Both are pure functions over tables built once; they may run on any thread at once.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <vector>

namespace ostravel {

// A fixed map from code point to its escape text. Every key lies below U+10000 and is not a
// surrogate, so a surrogate pair, or a lone surrogate, always passes unchanged.
class EscapeMap
{
public:
    explicit EscapeMap(std::map<char32_t, QString> entries);

    const std::map<char32_t, QString>& entries() const { return _entries; }

    // `text` with every key replaced by its escape and every other code point unchanged.
    QString apply(const QString& text) const;

private:
    std::map<char32_t, QString> _entries;
    std::vector<std::int8_t> _slot;  // by UTF-16 unit: index into _replacements, or -1
    std::vector<QString> _replacements;
};

// The escapes every session record line gets (80 entries).
const EscapeMap& ESCAPES();
// The escapes of shown board text: ESCAPES without the backslash (79 entries).
const EscapeMap& SHOWN();

// ESCAPES applied to `text`: what the session record and the traffic view write.
QString escape_line(const QString& text);

// SHOWN applied to `text`: board text as a label or sentence may show it. Never fails.
QString shown_text(const QString& text);

// The tag of the Source passphrase in the configuration command and its answer.
inline constexpr char PASSPHRASE_TAG[] = "CODE";
// Longest line, in UTF-16 units, that `redact` searches; the rest of a longer line after its
// first comma is hidden unsearched (64 Ki).
inline constexpr qsizetype REDACT_LINE_MAX = 65536;

// `text` with every passphrase it carries replaced by "<redacted:N>", N being the number of code
// points hidden. Each line (CR and LF end lines) is masked on its own, and these are hidden:
//   - the value of the Source passphrase setting as sent and as answered (+PBSRCCONF with the tag
//     CODE, quoted or not, in any case), up to the last quote of the line, or to its end when
//     the value has no closing quote;
//   - the passphrase of the listener starts (+PBSNKSTART by name with a number, by name with an
//     identifier, and by identifier);
//   - every non-empty field that follows a field naming PASSPHRASE_TAG, the line split as the
//     answer parsers split it, so that no passphrase the status parser reads survives whatever
//     the tag, the quoting or the blanks around it. A quoted field keeps its quotes.
// What cannot be settled is hidden from the line's first comma on: a line longer than
// REDACT_LINE_MAX as "<redacted:N (line too long to check)>", and a line whose masked form the
// parsers would still read a value from after the tag as "<redacted:N (line too unclear to
// check)>". An empty passphrase and text without a comma come back unchanged.
QString redact(const QString& text);

// Whether the answer to `command` can hold a passphrase: the command names the passphrase tag
// (it reads or sets the passphrase) or carries one itself, which an echo would repeat. When such
// an answer is cut short, what arrives after it can be the rest of the passphrase.
bool answer_may_hold_secret(const QString& command);

// `text` hidden whole as "<redacted:N (may hold the rest of a passphrase)>": for input that may
// continue an answer cut short, which no rule can read on its own.
QString mask_whole(const QString& text);

// The number of code points of `text`: a surrogate pair counts once, a lone surrogate once.
qsizetype code_point_count(QStringView text);

}  // namespace ostravel
