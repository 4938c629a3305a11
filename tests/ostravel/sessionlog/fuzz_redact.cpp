// Differential fuzzing of the masking against the status parser: for any text, in the forms the
// session record gets it (a received line's wire form, discarded bytes, any UTF-16), no
// passphrase that the parser reads from one of its lines may survive `redact`, the parser must
// read none from the masked line, and the escaped forms never hold a control character.

#include "ostravel/at/protocol.h"
#include "ostravel/at/transcript.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/parsers.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <iterator>

using namespace ostravel;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Beginnings that put the rest where the rules look, so that most inputs reach them.
const char* const PREFIXES[] = {
    "", "+PBSRCCONF: 0,\"CODE\",", "0,CODE,", "AT+PBSRCCONF=0,\"CODE\",\"", "AT+PBSNKSTART=\"", "AT+PBSNKSTART=1A,\"",
    "+X: 0,\"CO", "\x0b,\"\"CODE\"\",",
};

QStringList lines_of(const QString& text)
{
    QStringList lines;
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines << text.mid(from, end - from);
        from = end + 1;
    }
    return lines;
}

// What the tagged-value parsers read after the passphrase tag, whatever the value's place.
std::vector<QString> passphrases_read(const QString& line)
{
    const QString tag = QString::fromLatin1(PASSPHRASE_TAG);
    const Lines lines{at::strip(line)};
    std::vector<QString> read;
    for (const auto& value : {parse_sink_value(lines, tag), parse_named_value(lines, tag)}) {
        if (value && !value->isEmpty())
            read.push_back(*value);
    }
    // The subgroup and stream forms want their numbers to match: take them from the line.
    const std::vector<QString> fields = at::split_fields(at::strip(line));
    if (fields.size() >= 4) {
        if (const auto subgroup = read_integer(fields[1])) {
            if (const auto v = parse_subgroup_value(lines, *subgroup, tag); v && !v->isEmpty())
                read.push_back(*v);
            if (fields.size() >= 5) {
                if (const auto stream = read_integer(fields[2])) {
                    if (const auto v = parse_stream_value(lines, *subgroup, *stream, tag); v && !v->isEmpty())
                        read.push_back(*v);
                }
            }
        }
    }
    return read;
}

bool is_marker(const QString& value)
{
    static const QRegularExpression marker(QStringLiteral(R"(\A"*<redacted:\d+( \([a-z ]+\))?>"*\z)"));
    return marker.match(value).hasMatch();
}

// Characters a marker can hold, and the quote a masked field may keep: those may appear more
// often after masking than before.
bool may_come_from_a_marker(QChar c)
{
    static const QString alphabet = QStringLiteral("<>:() \"0123456789redacted line too long unclear to check");
    return alphabet.contains(c);
}

bool is_escaped_character(char16_t u)
{
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f) || u == 0x61c || u == 0x200e || u == 0x200f
        || (u >= 0x2028 && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

void check_escaped(const QString& text)
{
    for (const QString& shown : {escape_line(text), shown_text(text)}) {
        for (const QChar c : shown)
            check(!is_escaped_character(c.unicode()));
    }
}

void check_masking(const QString& text)
{
    const QString masked = redact(text);
    if (!text.contains(u','))
        check(masked == text);
    const QStringList before = lines_of(text);
    const QStringList after = lines_of(masked);
    check(before.size() == after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // The parser reads no passphrase from what is shown.
        for (const QString& value : passphrases_read(after[i]))
            check(is_marker(value));
        // Every character of a passphrase it read before is gone from its place: the line holds
        // that many fewer of it, except characters that a marker itself can hold.
        for (const QString& value : passphrases_read(before[i])) {
            for (const QChar c : value) {
                if (may_come_from_a_marker(c))
                    continue;
                check(after[i].count(c) + value.count(c) <= before[i].count(c));
            }
        }
    }
    check_escaped(text);
    check_escaped(masked);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the form and a beginning; the rest is the text.
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString prefix = QString::fromLatin1(PREFIXES[(data[0] >> 2) % std::size(PREFIXES)]);
    switch (data[0] & 3) {
    case 0:
        check_masking(prefix + at::wire_text(bytes));
        break;
    case 1:
        check_masking(prefix + at::drop_text(bytes, data[0] & 0x80 ? 3 : 0));
        break;
    case 2:
        check_masking(prefix + QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2));
        break;
    default:
        check_masking(prefix + QString::fromUtf8(bytes));
        break;
    }
    return 0;
}
