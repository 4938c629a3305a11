/*
 * Recognises final result lines, reads error codes and numbers, splits answer lines into fields
 * and turns received bytes into text. Trimming of raw bytes and of text rests on the same
 * is_whitespace(), so both forms of a line are cut alike. describe_error() builds on error_code(),
 * split_fields() on field_spans(), and int_field() on int_field_value(). Numbers that cannot be
 * read come back absent, except from int_field(), which throws.
 */
#include "ostravel/at/protocol.h"

#include "ostravel/at/utf8.h"

#include <limits>
#include <stdexcept>

namespace ostravel::at {

namespace {

const QString CME_PREFIX = QStringLiteral("+CME ERROR:");

bool is_ascii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// Letters count on from 10, so z is 35. The 99 for other characters is above the largest base
// int_field_value() lets through, so the test against the base refuses them.
int digit_value(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    return 99;
}

// Blank text gives an empty view. The result points into the caller's characters, which must
// outlive it; field_spans() relies on this to work out positions.
QStringView strip_view(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_whitespace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && is_whitespace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

// Plain integer syntax: whitespace around, an optional sign, in base 16 an optional "0x", then at
// least one digit of the base. Anything else, or a value outside qint64, gives absent.
std::optional<qint64> parse_integer(QStringView text, int base)
{
    QStringView s = strip_view(text);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    // A bare "0x" or a lone sign leaves nothing behind and is refused by the test for empty text.
    if (base == 16 && s.size() >= 2 && s.at(0) == u'0' && (s.at(1) == u'x' || s.at(1) == u'X'))
        s = s.mid(2);
    if (s.isEmpty())
        return std::nullopt;
    // Accumulate the magnitude, which may reach one more than the largest positive value.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (const QChar c : s) {
        const int d = digit_value(c);
        if (d >= base)
            return std::nullopt;
        // Tested before multiplying, so the magnitude cannot wrap. In base 10 with the limit
        // 9223372036854775807, a magnitude of 922337203685477580 may take a 7 but not an 8, since
        // (limit - 8) / 10 is 922337203685477579.
        if (magnitude > (limit - quint64(d)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(d);
    }
    if (!negative)
        return qint64(magnitude);
    // For a negative number the limit is 2^63, which has no positive qint64 to negate, so the
    // minimum is returned directly.
    return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
}

void append_code_point(QString& out, char32_t cp)
{
    // A QChar holds 16 bits, so larger code points take a surrogate pair: U+1F600 becomes D83D
    // DE00.
    if (cp < 0x10000) {
        out += QChar(char16_t(cp));
    } else {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    }
}

[[noreturn]] void not_a_number(const QString& value)
{
    throw std::invalid_argument(("not a number: '" + value + "'").toStdString());
}

// Receives what decode_utf8() finds. Each invalid byte is looked up by position and escaped on its
// own, so `bytes` must be the very array being decoded and must outlive the sink.
struct WireSink
{
    const QByteArray& bytes;
    QString out;
    void character(char32_t cp) { append_code_point(out, cp); }
    void invalid(qsizetype at, qsizetype n)
    {
        for (qsizetype i = at; i < at + n; ++i)
            append_escaped_byte(out, static_cast<quint8>(bytes.at(i)));
    }
};

// Puts one replacement character for each invalid run reported, whatever its length, so the
// received bytes cannot be recovered from this text.
struct DisplaySink
{
    QString out;
    void character(char32_t cp) { append_code_point(out, cp); }
    void invalid(qsizetype, qsizetype) { out += QChar(0xFFFD); }
};

}  // namespace

// The first row with the code wins. The pointer leads into the table itself and is null for a code
// that is not listed.
const ErrorCodeRow* find_error_code(int code)
{
    for (const ErrorCodeRow& row : ERROR_CODES)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Takes in tab to carriage return and 0x1C to space. Nothing from 0x80 up counts, so trimming raw
// bytes cannot cut into a multi-byte UTF-8 character.
bool is_whitespace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
}

QString strip(const QString& text)
{
    return strip_view(text).toString();
}

QByteArray strip(const QByteArray& bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && is_whitespace(static_cast<quint8>(bytes.at(begin))))
        ++begin;
    while (end > begin && is_whitespace(static_cast<quint8>(bytes.at(end - 1))))
        --end;
    return bytes.mid(begin, end - begin);
}

// "OK" and "ERROR" must match exactly, so a line has to be stripped first; the error prefix
// matches whatever follows it.
bool is_final(const QString& line)
{
    return line == u"OK" || line == u"ERROR" || line.startsWith(CME_PREFIX);
}

// The same rule for raw bytes; a change to one form must be made in the other.
bool is_final(const QByteArray& line)
{
    return line == "OK" || line == "ERROR" || line.startsWith("+CME ERROR:");
}

std::optional<int> error_code(const std::optional<QString>& final)
{
    if (!final || !final->startsWith(CME_PREFIX))
        return std::nullopt;
    const QStringView number = strip_view(QStringView(*final).mid(CME_PREFIX.size()));
    if (!is_ascii(number))
        return std::nullopt;
    const std::optional<qint64> value = parse_integer(number, 10);
    // The number was parsed in 64 bits, so a code outside the range of int is refused here and not
    // cut short by the cast.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

// A code that is not listed is still reported by its number. "OK", an absent line and an error
// line whose code cannot be read as a number all give absent.
std::optional<QString> describe_error(const std::optional<QString>& final)
{
    const std::optional<int> code = error_code(final);
    if (code) {
        if (const ErrorCodeRow* row = find_error_code(*code)) {
            const QString sentence = QString::fromUtf8(row->sentence);
            const QString name = QString::fromUtf8(row->name);
            if (name.isEmpty())
                return sentence + " (error " + QString::number(*code) + ")";
            return sentence + " (" + name + " " + QString::number(*code) + ")";
        }
        return "The board reported error " + QString::number(*code)
               + ", which the AT specification does not list.";
    }
    if (final && *final == u"ERROR")
        return QStringLiteral("The board rejected the command.");
    return std::nullopt;
}

std::vector<QString> split_fields(const QString& line)
{
    std::vector<QString> fields;
    for (FieldSpan& field : field_spans(line))
        fields.push_back(std::move(field.text));
    return fields;
}

// Walks the line once, collecting each field's text without its enclosing quotes and its range in
// the line with them. Commas inside quotes belong to the field, and a doubled quote there stands
// for one: +T: 7,"a,""b" gives 7 at 4 to 5 and a,"b at 6 to 13, each end exclusive.
std::vector<FieldSpan> field_spans(QStringView line)
{
    qsizetype from = 0;
    const qsizetype colon = line.indexOf(u':');
    // Without a leading '+' a colon is ordinary data and the fields begin at the start of the
    // line.
    if (line.startsWith(u'+') && colon >= 0)
        from = colon + 1;

    std::vector<FieldSpan> fields;
    // Nothing after the tag means no fields, while a single space after it gives one empty field.
    if (from == line.size())
        return fields;

    enum class State { StartField, InField, InQuoted, QuoteInQuoted };
    State state = State::StartField;
    QString text;
    qsizetype begin = from;
    const auto close_field = [&](qsizetype end) {
        const QStringView raw = strip_view(line.mid(begin, end - begin));
        // Since raw is a view into line, the pointer difference is its position. An empty field
        // gets an empty range at begin.
        const qsizetype raw_begin = raw.isEmpty() ? begin : raw.data() - line.data();
        fields.push_back({strip(text), raw_begin, raw_begin + raw.size()});
        text.clear();
        state = State::StartField;
        begin = end + 1;
    };
    for (qsizetype i = from; i < line.size(); ++i) {
        const QChar c = line.at(i);
        switch (state) {
        case State::StartField:
            if (c == u' ') {
                begin = i + 1;
            } else if (c == u'"') {
                state = State::InQuoted;
            } else if (c == u',') {
                close_field(i);
            } else {
                text += c;
                state = State::InField;
            }
            break;
        case State::InField:
            if (c == u',')
                close_field(i);
            else
                text += c;
            break;
        case State::InQuoted:
            if (c == u'"')
                state = State::QuoteInQuoted;
            else
                text += c;
            break;
        case State::QuoteInQuoted:
            if (c == u'"') {
                text += c;
                state = State::InQuoted;
            } else if (c == u',') {
                close_field(i);
            } else {
                // Text after a closing quote carries on the same field unquoted, so "ab"c reads as
                // abc; further quotes are then kept as characters.
                text += c;
                state = State::InField;
            }
            break;
        }
    }
    // The last field has no comma to close it. A trailing comma thus gives an empty last field,
    // and an unclosed quote takes in the rest of the line.
    close_field(line.size());
    return fields;
}

// Ignores case on both sides and drops however many quotes surround the field. Blanks are not
// trimmed, so they count in the comparison.
bool tag_matches(const QString& field, const QString& tag)
{
    qsizetype from = 0;
    qsizetype to = field.size();
    while (from < to && field.at(from) == u'"')
        ++from;
    while (to > from && field.at(to - 1) == u'"')
        --to;
    return QStringView(field).mid(from, to - from).toString().toUpper() == tag.toUpper();
}

std::optional<qint64> int_field_value(const QString& value, int base)
{
    QStringView v = strip_view(value);
    while (!v.isEmpty() && v.front() == u'"')
        v = v.mid(1);
    while (!v.isEmpty() && v.back() == u'"')
        v.chop(1);
    // The ASCII test must come before toLower(), which would turn the Kelvin sign U+212A into a
    // plain k, a digit from base 21 up.
    if (!is_ascii(v) || base < 2 || base > 36)
        return std::nullopt;
    const QString lower = v.toString().toLower();
    // The prefix overrides the base, so "0x1F" is 31 even in base 10. "-0x1F" does not begin with
    // it and is read only when the base is 16.
    if (lower.startsWith(u"0x"))
        return parse_integer(lower, 16);
    return parse_integer(lower, base);
}

qint64 int_field(const QString& value, int base)
{
    const std::optional<qint64> number = int_field_value(value, base);
    if (!number)
        not_a_number(value);
    return *number;
}

QString wire_text(const QByteArray& line)
{
    WireSink sink{line, {}};
    decode_utf8(line, sink);
    return sink.out;
}

QString display_text(const QByteArray& line)
{
    DisplaySink sink;
    decode_utf8(line, sink);
    return sink.out;
}

}  // namespace ostravel::at
