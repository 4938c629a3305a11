/*
 * Escapes text for display and for the record, and hides passphrases in it. Both escape maps grow
 * from one table of entries, are built on first use and are only read afterwards. Masking cuts the
 * text at CR and LF and hands each piece to masked_line, so it has to run before escape_line,
 * which turns those breaks into visible text.
 */
#include "ostravel/sessionlog/redact.h"

#include "ostravel/at/protocol.h"
#include "ostravel/sessionlog/secret_spans.h"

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

}  // namespace

EscapeMap::EscapeMap(std::map<char32_t, QString> entries) : _entries(std::move(entries))
{
    // Keys come in ascending order, so the table grows to one past the highest key and the gaps
    // hold -1. Indexes are stored in an int8_t, which limits a map to 128 entries; the larger map
    // here has 80.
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
        // Surrogates lie beyond the highest key, U+2069, so the lookup gives -1 and both halves of
        // a pair are copied in turn.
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
        // Doubling the backslash keeps two cases apart: a real line feed becomes \x0a, while those
        // four characters in the text become \\x0a.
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
    // Every passphrase stands after a comma; most lines hold none and are left at once.
    if (!text.contains(u','))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // The bound includes text.size(), so text ending in a break gets one last empty piece before
    // the loop ends. CR LF counts as two breaks with an empty line between them; both are kept.
    while (from <= text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        out += masked_line(QStringView(text).mid(from, end - from));
        if (end < text.size())
            out += text[end];
        from = end + 1;
    }
    return out;
}

bool answer_may_hold_secret(const QString& command)
{
    const QString tag = QString::fromLatin1(PASSPHRASE_TAG);
    for (const QString& field : at::split_fields(command)) {
        if (at::tag_matches(field, tag))
            return true;
    }
    // A command without the tag as a field can still carry a passphrase, as a listener start does;
    // masking then changes it.
    return redact(command) != command;
}

QString mask_whole(const QString& text)
{
    return redaction_marker(code_point_count(text), "may hold the rest of a passphrase");
}

qsizetype code_point_count(QStringView text)
{
    // Starts from the unit count and takes one off per pair: a letter and one pair are 3 units, so
    // 2.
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
