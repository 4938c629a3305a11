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

// Calls `take` with every non-empty field that follows a field naming the passphrase tag, in
// the line as the answer reader hands it over (stripped at both ends), and the offset of that
// stripped line in `text`.
template <typename Take>
void for_each_tagged_value(QStringView text, Take take)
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
        if (!fields[i].text.isEmpty() && at::tag_matches(fields[i - 1].text, tag))
            take(fields[i], begin);
    }
}

// The spans of the values after the passphrase tag. A field's opening quote stays, and so does
// the last character of a field that opens with a quote and ends with one, as long as something
// is left between them to hide.
void tagged_values(QStringView text, std::vector<Span>& out)
{
    for_each_tagged_value(text, [&](const at::FieldSpan& field, qsizetype offset) {
        const qsizetype begin = offset + field.begin;
        const qsizetype end = offset + field.end;
        qsizetype from = begin;
        qsizetype to = end;
        if (text[from] == u'"') {
            ++from;
            if (to - from >= 2 && text[to - 1] == u'"')
                --to;
        }
        out.push_back(from < to ? Span{from, to} : Span{begin, end});
    });
}

// Whether a marker is all of `value`, once the quotes at its ends are set aside.
bool is_marker(QStringView value)
{
    while (value.startsWith(u'"'))
        value = value.mid(1);
    while (value.endsWith(u'"'))
        value.chop(1);
    const QLatin1StringView start("<redacted:");
    if (!value.startsWith(start) || !value.endsWith(u'>'))
        return false;
    qsizetype at = start.size();
    const qsizetype digits = at;
    while (at < value.size() && value[at] >= u'0' && value[at] <= u'9')
        ++at;
    if (at == digits)
        return false;
    const QStringView note = value.mid(at, value.size() - 1 - at);
    return note.isEmpty() || (note.startsWith(QLatin1StringView(" (")) && note.endsWith(u')'));
}

// Whether the answer parsers would read a value after the passphrase tag from masked text
// that is not a marker.
bool shows_a_value(QStringView masked)
{
    bool shows = false;
    for_each_tagged_value(masked, [&](const at::FieldSpan& field, qsizetype) {
        shows = shows || !is_marker(field.text);
    });
    return shows;
}

}  // namespace

std::vector<SecretSpan> secret_spans(QStringView text)
{
    std::vector<SecretSpan> merged;
    if (text.size() > REDACT_LINE_MAX)
        return merged;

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
            merged.push_back({span.first, span.second});
    }
    return merged;
}

QString masked_line(QStringView line)
{
    if (!line.contains(u','))
        return line.toString();
    const auto hidden_from_first_comma = [&](const char* note) {
        const qsizetype comma = line.indexOf(u',');
        const QStringView rest = line.mid(comma + 1);
        return line.left(comma + 1).toString() + (rest.isEmpty() ? QString() : redaction_marker(code_point_count(rest), note));
    };
    if (line.size() > REDACT_LINE_MAX)
        return hidden_from_first_comma("line too long to check");

    const std::vector<SecretSpan> spans = secret_spans(line);
    if (spans.empty())
        return line.toString();
    QString out;
    out.reserve(line.size());
    qsizetype copied = 0;
    for (const SecretSpan& span : spans) {
        out += line.mid(copied, span.begin - copied);
        out += redaction_marker(code_point_count(line.mid(span.begin, span.end - span.begin)));
        copied = span.end;
    }
    out += line.mid(copied);
    if (shows_a_value(out))
        return hidden_from_first_comma("line too unclear to check");
    return out;
}

QString redaction_marker(qsizetype count, const char* note)
{
    QString out = QStringLiteral("<redacted:") + QString::number(count);
    if (note)
        out += QStringLiteral(" (") + QLatin1String(note) + QLatin1Char(')');
    return out + QLatin1Char('>');
}

}  // namespace ostravel
