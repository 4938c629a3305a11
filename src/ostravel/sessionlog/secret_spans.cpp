#include "ostravel/sessionlog/secret_spans.h"

#include "ostravel/at/protocol.h"
#include "ostravel/sessionlog/redact.h"

#include <QLatin1StringView>

#include <algorithm>
#include <limits>
#include <optional>

namespace ostravel {

namespace {

using Span = std::pair<qsizetype, qsizetype>;

// The first position at or after a given one that holds a character of `wanted` (-1 for none).
// Asked with positions that never go back, as the candidates of one line are, it reads the line
// once in all.
class Cursor
{
public:
    Cursor(QStringView text, QLatin1StringView wanted) : _text(text), _wanted(wanted) {}
    qsizetype next(qsizetype at)
    {
        if (at >= _from && (_found < 0 || _found >= at))
            return _found;
        _from = at;
        _found = -1;
        for (qsizetype i = at; i < _text.size(); ++i) {
            if (_text[i].unicode() < 0x80 && _wanted.contains(_text[i])) {
                _found = i;
                break;
            }
        }
        return _found;
    }

private:
    QStringView _text;
    QLatin1StringView _wanted;
    qsizetype _from = std::numeric_limits<qsizetype>::max();  // nothing looked for yet
    qsizetype _found = -1;
};

struct Line
{
    explicit Line(QStringView line) : text(line), last_quote(line.lastIndexOf(u'"')) {}

    QStringView text;
    qsizetype last_quote;  // -1 when the line holds none
    Cursor commas{text, QLatin1StringView(",")};
    Cursor comma_or_quote{text, QLatin1StringView(",\"")};
    // The first quote beyond `name_from` that closes a listener's name (-1 for none), and the
    // passphrase after it.
    qsizetype name_from = -1;
    qsizetype name_end = -1;
    std::optional<Span> name_value;

    qsizetype size() const { return text.size(); }
    bool is(qsizetype at, char16_t c) const { return at < text.size() && text[at] == c; }
    qsizetype blanks_from(qsizetype at) const
    {
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
        return at;
    }
    // Units of the decimal digit (any script, as \d matches with Unicode properties) at `at`.
    int digit_at(qsizetype at) const
    {
        if (at >= text.size())
            return 0;
        const QChar c = text[at];
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            return QChar::isDigit(QChar::surrogateToUcs4(c, text[at + 1])) ? 2 : 0;
        return c.isDigit() ? 1 : 0;
    }
    // `word` (ASCII, letters in lower case) at `at`, letters matched in any case as the Unicode
    // simple case folding matches them (the Kelvin sign is a k, the long s an s).
    bool word_at(qsizetype at, QLatin1StringView word) const
    {
        if (at < 0 || at + word.size() > text.size())
            return false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar c = text[at + i];
            const char16_t w = char16_t(word[i].unicode());
            if (c.unicode() != w && c.toCaseFolded().unicode() != w)
                return false;
        }
        return true;
    }

    // The value after an opening quote that ends at `from`: up to the last quote of the line
    // when one stands beyond its first character, else, when no quote follows at all, to the end
    // of the line. Never empty.
    std::optional<Span> quoted_value(qsizetype from) const
    {
        if (last_quote > from)
            return Span{from, last_quote};
        if (last_quote < from && from < text.size())
            return Span{from, text.size()};
        return std::nullopt;
    }
};

const QLatin1StringView SOURCE_SETTING("+pbsrcconf");
const QLatin1StringView LISTENER_START("+pbsnkstart");
const QLatin1StringView CODE_WORD("code");

// +PBSRCCONF, "=" or ":", the instance up to a comma, the tag CODE (quoted or not), a comma,
// then the value: quoted, or bare to the end of the line.
std::optional<Span> source_setting(Line& line, qsizetype at)
{
    qsizetype p = line.blanks_from(at + SOURCE_SETTING.size());
    if (!line.is(p, u'=') && !line.is(p, u':'))
        return std::nullopt;
    p = line.commas.next(p + 1);
    if (p < 0)
        return std::nullopt;
    p = line.blanks_from(p + 1);
    if (line.is(p, u'"'))
        ++p;
    p = line.blanks_from(p);
    if (!line.word_at(p, CODE_WORD))
        return std::nullopt;
    p = line.blanks_from(p + CODE_WORD.size());
    if (line.is(p, u'"'))
        ++p;
    p = line.blanks_from(p);
    if (!line.is(p, u','))
        return std::nullopt;
    p = line.blanks_from(p + 1);
    if (line.is(p, u'"'))
        return line.quoted_value(p + 1);
    if (p < line.size())
        return Span{p, line.size()};
    return std::nullopt;
}

// After the quote at `quote` that closes a listener's broadcast name: a comma, optionally a
// number and a comma, then the quoted passphrase.
std::optional<Span> after_name(const Line& line, qsizetype quote)
{
    qsizetype p = line.blanks_from(quote + 1);
    if (!line.is(p, u','))
        return std::nullopt;
    p = line.blanks_from(p + 1);
    if (line.digit_at(p) > 0) {
        while (const int n = line.digit_at(p))
            p += n;
        p = line.blanks_from(p);
        if (!line.is(p, u','))
            return std::nullopt;
        p = line.blanks_from(p + 1);
    }
    if (!line.is(p, u'"'))
        return std::nullopt;
    return line.quoted_value(p + 1);
}

// The passphrase after the first quote beyond `from` that reads as the end of a listener's
// name. A later name that opens before the quote found last time ends at the same quote, so each
// quote of the line is tried once.
std::optional<Span> after_first_name(Line& line, qsizetype from)
{
    if (line.name_from >= 0 && from >= line.name_from && (line.name_end < 0 || line.name_end > from))
        return line.name_value;
    line.name_from = from;
    line.name_end = -1;
    line.name_value.reset();
    for (qsizetype q = line.text.indexOf(u'"', from + 1); q >= 0; q = line.text.indexOf(u'"', q + 1)) {
        if (const auto value = after_name(line, q)) {
            line.name_end = q;
            line.name_value = value;
            break;
        }
    }
    return line.name_value;
}

// +PBSNKSTART, "=" or ":", then a quoted broadcast name and a passphrase after it (the first
// quote from which the rest reads as a name's end, a number and a passphrase), or an identifier,
// a comma and the quoted passphrase.
std::optional<Span> listener_start(Line& line, qsizetype at)
{
    qsizetype p = line.blanks_from(at + LISTENER_START.size());
    if (!line.is(p, u'=') && !line.is(p, u':'))
        return std::nullopt;
    p = line.blanks_from(p + 1);
    if (line.is(p, u'"'))
        return after_first_name(line, p);
    p = line.comma_or_quote.next(p);
    if (p < 0 || !line.is(p, u','))
        return std::nullopt;
    p = line.blanks_from(p + 1);
    if (!line.is(p, u'"'))
        return std::nullopt;
    return line.quoted_value(p + 1);
}

// Every field that follows a field naming the passphrase tag, in the line as the answer reader
// hands it over (stripped at both ends). A field's opening quote stays, and so does the last
// character of a field that opens with a quote and ends with one.
void tagged_values(QStringView text, std::vector<Span>& out)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && at::is_whitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && at::is_whitespace(text[end - 1].unicode()))
        --end;
    const std::vector<at::FieldSpan> fields = at::field_spans(text.mid(begin, end - begin));
    const QString tag = QString::fromLatin1(PASSPHRASE_TAG);
    for (size_t i = 1; i < fields.size(); ++i) {
        const at::FieldSpan& field = fields[i];
        if (field.text.isEmpty() || !at::tag_matches(fields[i - 1].text, tag))
            continue;
        qsizetype from = begin + field.begin;
        qsizetype to = begin + field.end;
        if (text[from] == u'"') {
            ++from;
            if (to - from >= 2 && text[to - 1] == u'"')
                --to;
        }
        out.push_back({from, to});
    }
}

}  // namespace

std::vector<SecretSpan> secret_spans(QStringView text)
{
    std::vector<SecretSpan> merged;
    if (text.size() > REDACT_LINE_MAX) {
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0 && comma + 1 < text.size())
            merged.push_back({comma + 1, text.size(), true});
        return merged;
    }

    Line line(text);
    std::vector<Span> found;
    for (qsizetype at = text.indexOf(u'+'); at >= 0; at = text.indexOf(u'+', at + 1)) {
        std::optional<Span> value;
        if (line.word_at(at, SOURCE_SETTING))
            value = source_setting(line, at);
        else if (line.word_at(at, LISTENER_START))
            value = listener_start(line, at);
        if (value)
            found.push_back(*value);
    }
    tagged_values(text, found);

    std::sort(found.begin(), found.end());
    for (const Span& span : found) {
        if (span.first >= span.second)
            continue;
        if (!merged.empty() && span.first <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.second);
        else
            merged.push_back({span.first, span.second, false});
    }
    return merged;
}

}  // namespace ostravel
