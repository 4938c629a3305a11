/*
 * Each validator runs its tests in a fixed order and returns the sentence for the first one that
 * fails, or nullopt when none does. The broadcast and stream name validators share one pass over
 * the characters and then apply their own length limits. The passphrase validator makes the same
 * character tests itself, because it lets the empty text through first and then looks at the edges
 * and at limits that depend on the firmware. Nothing is kept between calls.
 */
#include "ostravel/control/source_validation.h"

#include "ostravel/strings.h"

namespace ostravel {

namespace {

bool is_control(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool holds_quote(const QString& text)
{
    return text.contains(QLatin1Char('"'));
}

QString filled_number(const char* text, const char* field, int value)
{
    return strings::fill(QString::fromUtf8(text), {{QString::fromLatin1(field), QString::number(value)}});
}

// The character tests a name and a stream name share, in their order.
std::optional<QString> name_characters_problem(const QString& name, const char* not_ascii,
                                               const char* quote, const char* control)
{
    // The order decides which sentence the user sees when several rules are broken: a name holding
    // both an accented letter and a double quote is reported as not ASCII.
    if (!is_plain_ascii(name))
        return QString::fromUtf8(not_ascii);
    if (holds_quote(name))
        return QString::fromUtf8(quote);
    if (_has_control_characters(name))
        return QString::fromUtf8(control);
    return std::nullopt;
}

}  // namespace

bool is_white_space(char32_t c)
{
    // U+001C to U+001F and the tab are also control characters, so they vanish at the ends of a
    // trimmed text but are refused in the middle of a name.
    return (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20) || c == 0x85 || c == 0xa0
        || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029
        || c == 0x202f || c == 0x205f || c == 0x3000;
}

QString trim_white_space(const QString& text)
{
    // Every character of the set lies in the basic plane, so one UTF-16 unit is one character.
    qsizetype begin = 0;
    // `end` is one past the last character kept: " a1b2 " ends with begin 1 and end 5, so four
    // characters are taken. In a text of white space alone begin reaches end, the second loop does
    // not run, and the result is empty.
    qsizetype end = text.size();
    while (begin < end && is_white_space(text.at(begin).unicode()))
        ++begin;
    while (end > begin && is_white_space(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool is_plain_ascii(const QString& text)
{
    for (const QChar c : text) {
        // Both halves of a surrogate pair lie above this limit, so characters outside the basic
        // plane are refused too. An empty text passes.
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool _has_control_characters(const QString& text)
{
    for (const QChar c : text) {
        if (is_control(c))
            return true;
    }
    return false;
}

bool is_hex_digit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

std::optional<QString> describe_name_problem(const QString& name)
{
    if (auto problem = name_characters_problem(name, strings::NAME_NOT_ASCII, strings::NAME_QUOTE,
                                               strings::NAME_CONTROL))
        return problem;
    // An empty name passes the character tests and is caught here.
    if (name.size() < NAME_MIN_BYTES)
        return filled_number(strings::NAME_TOO_SHORT, "shortest", NAME_MIN_BYTES);
    if (name.size() > NAME_MAX_BYTES)
        return filled_number(strings::NAME_TOO_LONG, "longest", NAME_MAX_BYTES);
    return std::nullopt;
}

std::optional<QString> describe_subgroup_name_problem(const QString& name)
{
    if (auto problem = name_characters_problem(name, strings::STREAM_NAME_NOT_ASCII,
                                               strings::STREAM_NAME_QUOTE, strings::STREAM_NAME_CONTROL))
        return problem;
    if (name.size() > SUBGROUP_NAME_MAX_BYTES)
        return filled_number(strings::STREAM_NAME_TOO_LONG, "longest", SUBGROUP_NAME_MAX_BYTES);
    return std::nullopt;
}

std::optional<QString> describe_language_problem(const QString& code)
{
    // The count rejects the empty code; the loop then rejects capitals, so "ENG" fails although
    // its length is right.
    if (code.size() != LANGUAGE_LETTERS)
        return QString::fromUtf8(strings::LANGUAGE_SHAPE);
    for (const QChar c : code) {
        if (c.unicode() < 'a' || c.unicode() > 'z')
            return QString::fromUtf8(strings::LANGUAGE_SHAPE);
    }
    return std::nullopt;
}

std::optional<QString> describe_identifier_problem(const QString& text)
{
    const QString identifier = trim_white_space(text);
    if (identifier.isEmpty())
        return QString::fromUtf8(strings::IDENTIFIER_EMPTY);
    // Digits are tested before the length, so "0x1234567" is reported as not hexadecimal, while
    // "1234567" is reported as too long.
    for (const QChar c : identifier) {
        if (!is_hex_digit(c))
            return QString::fromUtf8(strings::IDENTIFIER_NOT_HEX);
    }
    if (identifier.size() > IDENTIFIER_DIGITS)
        return QString::fromUtf8(strings::IDENTIFIER_TOO_LONG);
    return std::nullopt;
}

std::optional<QString> describe_passphrase_problem(const QString& code,
                                                   const versions::Firmware& firmware)
{
    // This has to come before the edge test below, since front() and back() need a text that is
    // not empty.
    if (code.isEmpty())
        return std::nullopt;
    if (!is_plain_ascii(code))
        return QString::fromUtf8(strings::PASSPHRASE_NOT_ASCII);
    if (holds_quote(code))
        return QString::fromUtf8(strings::PASSPHRASE_QUOTE);
    if (_has_control_characters(code))
        return QString::fromUtf8(strings::PASSPHRASE_CONTROL);
    if (code.front() == QLatin1Char(' ') || code.back() == QLatin1Char(' '))
        return QString::fromUtf8(strings::PASSPHRASE_EDGE_SPACE);
    const versions::PassphraseLength length = versions::passphrase_length(firmware);
    const int size = int(code.size());
    // Firmware that takes a single length gets a sentence stating that rule instead of a shortest
    // or longest one. With both limits at 16, a size of 6 returns here, and a size of 16 passes
    // this test and the two below.
    if (length.shortest == length.longest && size != length.shortest)
        return strings::fill(QString::fromUtf8(strings::PASSPHRASE_MUST_BE),
                             {{QStringLiteral("rule"), versions::passphrase_length_clause(firmware)}});
    if (size < length.shortest)
        return filled_number(strings::PASSPHRASE_TOO_SHORT, "shortest", length.shortest);
    if (size > length.longest)
        return filled_number(strings::PASSPHRASE_TOO_LONG, "longest", length.longest);
    return std::nullopt;
}

}  // namespace ostravel
