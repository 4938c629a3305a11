#include "ostravel/sessionlog/redact.h"

#include <QRegularExpression>

#include <functional>
#include <utility>

namespace ostravel {

namespace {

QString hex_escape(char prefix, char32_t code, int digits)
{
    return QStringLiteral("\\") + QLatin1Char(prefix)
        + QStringLiteral("%1").arg(static_cast<uint>(code), digits, 16, QLatin1Char('0'));
}

std::map<char32_t, QString> shown_entries()
{
    std::map<char32_t, QString> entries;
    for (char32_t c = 0x00; c <= 0x1f; ++c)
        entries.emplace(c, hex_escape('x', c, 2));
    entries.emplace(0x7f, hex_escape('x', 0x7f, 2));

    // Line breaks and bidirectional controls beyond ASCII: they can reorder or split what a
    // reader sees, so they are shown by their code point.
    std::vector<char32_t> breaks_and_overrides;
    for (char32_t c = 0x80; c <= 0x9f; ++c)
        breaks_and_overrides.push_back(c);
    breaks_and_overrides.insert(breaks_and_overrides.end(), {0x061c, 0x200e, 0x200f});
    for (char32_t c = 0x2028; c <= 0x202e; ++c)
        breaks_and_overrides.push_back(c);
    for (char32_t c = 0x2066; c <= 0x2069; ++c)
        breaks_and_overrides.push_back(c);
    for (char32_t c : breaks_and_overrides)
        entries.emplace(c, hex_escape('u', c, 4));
    return entries;
}

bool is_high_surrogate(char16_t u) { return u >= 0xd800 && u <= 0xdbff; }
bool is_low_surrogate(char16_t u) { return u >= 0xdc00 && u <= 0xdfff; }

// The regular-expression engine refuses to match text that is not valid UTF-16, which would let a
// passphrase through unmasked. Matching runs on a copy of the same length with every lone
// surrogate replaced, so that offsets found in the copy hold in the original.
QString matchable(const QString& text)
{
    const qsizetype n = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    QString copy;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (u < 0xd800 || u > 0xdfff)
            continue;
        if (is_high_surrogate(u) && i + 1 < n && is_low_surrogate(units[i + 1])) {
            ++i;
            continue;
        }
        if (copy.isEmpty())
            copy = text;
        copy[i] = QChar(QChar::ReplacementCharacter);
    }
    return copy.isEmpty() ? text : copy;
}

// A value that a double quote follows on the same line (up to the last such quote), or else one
// that runs to the end of the line without a closing quote. Captures two groups.
const QString VALUE = QStringLiteral(R"((?:([^\r\n]+)(?=")|([^"\r\n]+)(?=[\r\n]|\z)))");

QRegularExpression compiled(const QString& pattern, bool any_case)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (any_case)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

struct Patterns
{
    // The Source passphrase setting, sent ("=") or answered (":"): the tag field CODE, quoted or
    // not, then the value, quoted (groups 1 and 2) or bare to the end of the line (group 3).
    QRegularExpression code = compiled(
        QStringLiteral(R"(\+PBSRCCONF[ \t]*[=:][^,\r\n]*,[ \t]*"?[ \t]*CODE[ \t]*"?[ \t]*,[ \t]*)")
            + QStringLiteral(R"((?:")") + VALUE + QStringLiteral(R"(|([^" \t\r\n][^\r\n]*)))"),
        true);
    // A listener start by name: group 1 up to the name's opening quote, group 2 the rest of the line.
    QRegularExpression join
        = compiled(QStringLiteral(R"((\+PBSNKSTART[ \t]*[=:][ \t]*")([^\r\n]*))"), true);
    // Within a start by name: the name, its closing quote, an optional number, and the passphrase.
    QRegularExpression join_code = compiled(
        QStringLiteral(R"([^\r\n]*?"[ \t]*,[ \t]*(?:\d+[ \t]*,[ \t]*)?")") + VALUE, false);
    // A listener start by identifier with a passphrase.
    QRegularExpression join_by_id = compiled(
        QStringLiteral(R"(\+PBSNKSTART[ \t]*[=:][ \t]*[^",\r\n]*,[ \t]*")") + VALUE, true);
};

const Patterns& patterns()
{
    static const Patterns built;
    return built;
}

// Where the hidden value of a match stands: the first of its value groups that took part.
std::pair<qsizetype, qsizetype> value_span(const QRegularExpressionMatch& m)
{
    for (int group = 1; group <= m.lastCapturedIndex(); ++group) {
        if (m.capturedStart(group) >= 0)
            return {m.capturedStart(group), m.capturedEnd(group)};
    }
    return {m.capturedEnd(0), m.capturedEnd(0)};
}

// The text from `from` up to the value, then the marker; what follows the value is left out.
QString masked(const QString& text, qsizetype from, const QRegularExpressionMatch& m)
{
    const auto [start, end] = value_span(m);
    const qsizetype count = code_point_count(QStringView(text).mid(start, end - start));
    return text.mid(from, start - from) + QStringLiteral("<redacted:") + QString::number(count)
        + QLatin1Char('>');
}

using Replacement = std::function<QString(const QString& text, const QString& subject,
                                          const QRegularExpressionMatch&)>;

QString substitute(const QString& text, const QRegularExpression& re, const Replacement& replace)
{
    const QString subject = matchable(text);
    auto matches = re.globalMatch(subject);
    if (!matches.hasNext())
        return text;
    QString out;
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const auto m = matches.next();
        out += QStringView(text).mid(copied, m.capturedStart(0) - copied);
        out += replace(text, subject, m);
        copied = m.capturedEnd(0);
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString mask(const QString& text, const QString&, const QRegularExpressionMatch& m)
{
    return masked(text, m.capturedStart(0), m);
}

QString mask_join(const QString& text, const QString& subject, const QRegularExpressionMatch& m)
{
    const auto code = patterns().join_code.match(subject, m.capturedStart(2),
                                                 QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
    if (!code.hasMatch())
        return text.mid(m.capturedStart(0), m.capturedLength(0));
    return masked(text, m.capturedStart(0), code)
        + text.mid(code.capturedEnd(0), m.capturedEnd(0) - code.capturedEnd(0));
}

}  // namespace

EscapeMap::EscapeMap(std::map<char32_t, QString> entries) : _entries(std::move(entries))
{
    for (const auto& [code, replacement] : _entries) {
        if (code >= _slot.size())
            _slot.resize(code + 1, -1);
        _slot[code] = static_cast<std::int8_t>(_replacements.size());
        _replacements.push_back(replacement);
    }
}

QString EscapeMap::apply(const QString& text) const
{
    const qsizetype n = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const auto slot = [this](char16_t u) { return u < _slot.size() ? _slot[u] : std::int8_t(-1); };
    qsizetype i = 0;
    while (i < n && slot(units[i]) < 0)
        ++i;
    if (i == n)
        return text;
    QString out;
    out.reserve(n + 16);
    out.append(text.constData(), i);
    for (; i < n; ++i) {
        const std::int8_t s = slot(units[i]);
        if (s < 0)
            out.append(QChar(units[i]));
        else
            out.append(_replacements[static_cast<size_t>(s)]);
    }
    return out;
}

const EscapeMap& ESCAPES()
{
    static const EscapeMap map = [] {
        auto entries = shown_entries();
        entries.emplace(U'\\', QStringLiteral("\\\\"));
        return EscapeMap(std::move(entries));
    }();
    return map;
}

const EscapeMap& SHOWN()
{
    static const EscapeMap map(shown_entries());
    return map;
}

QString escape_line(const QString& text) { return ESCAPES().apply(text); }

QString shown_text(const QString& text) { return SHOWN().apply(text); }

QString redact(const QString& text)
{
    // Every form starts with "+PBS"; most lines hold none, and skip the matching altogether.
    if (!text.contains(QLatin1String("+pbs"), Qt::CaseInsensitive))
        return text;
    const Patterns& p = patterns();
    QString out = substitute(text, p.code, mask);
    out = substitute(out, p.join, mask_join);
    return substitute(out, p.join_by_id, mask);
}

qsizetype code_point_count(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (is_high_surrogate(text[i].unicode()) && is_low_surrogate(text[i + 1].unicode())) {
            --count;
            ++i;
        }
    }
    return count;
}

}  // namespace ostravel
