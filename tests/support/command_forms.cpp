/*
 * Finds the string literals in C++ source text and reduces AT commands to forms, in which argument
 * values give way to placeholders. Commands taken from code and those listed in a markdown table
 * both go through command_form(), so they come out in the same spelling. One head pattern decides
 * for all the functions where a command's name ends and its arguments begin.
 */
#include "support/command_forms.h"

#include <QRegularExpression>

namespace ostravel::test {

namespace {

bool identifier_char(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A raw string literal starts at `i` (the R of R"delim(…)delim"), with or without an encoding
// prefix before it, but not as the end of a longer name.
bool raw_literal_at(const QString& s, qsizetype i)
{
    if (s[i] != u'R' || i + 1 >= s.size() || s[i + 1] != u'"')
        return false;
    if (i == 0 || !identifier_char(s[i - 1]))
        return true;
    const QString before = s.mid(std::max<qsizetype>(0, i - 2), std::min<qsizetype>(i, 2));
    return before.endsWith(u"u8") || QStringLiteral("uUL").contains(s[i - 1]);
}

QChar escaped(QChar c)
{
    switch (c.unicode()) {
    case 'n': return u'\n';
    case 'r': return u'\r';
    case 't': return u'\t';
    case '0': return QChar(0);
    default: return c;
    }
}

const QRegularExpression& head_pattern()
{
    // The order of the endings matters: "=?" is tried before "=", so the head of AT+ABC=? is the
    // whole text and not AT+ABC= with a stray question mark as its argument.
    static const QRegularExpression pattern(QStringLiteral("\\AAT(?:\\+[A-Z][A-Z0-9_]*|[A-Z][0-9]*)?(?:=\\?|\\?|=)?"));
    return pattern;
}

// The fields after a head's "=", split at commas outside double quotes ("" inside quotes is a
// quote).
QStringList fields_of(const QString& rest)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        // A doubled quote is consumed as a pair without leaving the quoted state, so the comma in
        // "a"",b" does not split the field.
        if (c == u'"' && quoted && i + 1 < rest.size() && rest[i + 1] == u'"') {
            fields.last() += QStringLiteral("\"\"");
            ++i;
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u',' && !quoted)
            fields.append(QString());
        else
            fields.last() += c;
    }
    return fields;
}

QString field_kind(const QString& field)
{
    static const QRegularExpression tag(QStringLiteral("\\A[A-Z][A-Z0-9_]*\\z"));
    // An upper-case word in quotes, such as "IP", is kept because it is part of the form;
    // "internet" becomes "#" with its quotes, and a bare 1 or an empty field becomes # without.
    // The size test keeps a lone quote from counting as both ends.
    if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"')) {
        const QString inner = field.mid(1, field.size() - 2);
        return tag.match(inner).hasMatch() ? field : QStringLiteral("\"#\"");
    }
    return QStringLiteral("#");
}

// Every reading of a text with optional parts in square brackets, each part kept or left out.
QStringList expanded(const QString& text)
{
    const qsizetype open = text.indexOf(u'[');
    if (open < 0)
        return {text};
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == u'[')
            ++depth;
        else if (text[i] == u']' && --depth == 0) {
            const QString before = text.left(open), inner = text.mid(open + 1, i - open - 1), after = text.mid(i + 1);
            // Handles the first outermost pair and leaves nested or later ones to the recursion:
            // 1[,2[,3]] gives 1,2,3 then 1,2 then 1. Text whose bracket never closes comes back
            // unchanged.
            return expanded(before + inner + after) + expanded(before + after);
        }
    }
    return {text};
}

}  // namespace

QStringList string_literals(const QString& s)
{
    QStringList literals;
    qsizetype i = 0;
    while (i < s.size()) {
        // Comments are tested first, so that a quote or apostrophe inside one does not open a
        // literal.
        if (s.mid(i, 2) == u"//") {
            i = s.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (s.mid(i, 2) == u"/*") {
            i = s.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0)
                break;
            i += 2;
        } else if (raw_literal_at(s, i)) {
            const qsizetype open = s.indexOf(u'(', i + 2);
            if (open < 0)
                break;
            // The closing mark repeats the delimiter: for R"x(a)x" it is )x", so a plain )" inside
            // the text does not end the literal. No escapes are decoded here.
            const QString close = u')' + s.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = s.indexOf(close, open + 1);
            if (end < 0)
                break;
            literals << s.mid(open + 1, end - open - 1);
            i = end + close.size();
        } else if (s[i] == u'"' || s[i] == u'\'') {
            // Character literals are read the same way and then dropped; otherwise the quote in
            // '"' would start a string.
            const QChar quote = s[i++];
            QString text;
            while (i < s.size() && s[i] != quote && s[i] != u'\n') {
                if (s[i] == u'\\' && i + 1 < s.size()) {
                    text += escaped(s[i + 1]);
                    i += 2;
                } else {
                    text += s[i++];
                }
            }
            // Steps over whatever stopped the loop, be it the closing quote or the end of the
            // line.
            ++i;
            if (quote == u'"')
                literals << text;
        } else {
            ++i;
        }
    }
    return literals;
}

QString command_head(const QString& literal)
{
    const QString head = head_pattern().match(literal).captured(0);
    if (head.isEmpty())
        return QString();
    // A head without "=" or "?" is a whole command: only a line ending may follow it.
    const QChar last = head.back();
    // Rejects words that merely begin like a command: ATTENTION matches as ATT, but an E follows,
    // so the result is empty.
    if (last != u'=' && last != u'?' && literal.size() > head.size() && literal[head.size()] != u'\r')
        return QString();
    return head;
}

QString command_form(const QString& command)
{
    const QString head = head_pattern().match(command).captured(0);
    if (head.isEmpty())
        return QString();
    const QString rest = command.mid(head.size());
    if (!head.endsWith(u'=') || rest.isEmpty())
        return head + rest;
    // For example, AT+ABC=1,"IP","x" becomes AT+ABC=#,"IP","#".
    QStringList kinds;
    for (const QString& field : fields_of(rest))
        kinds << field_kind(field);
    return head + kinds.join(u',');
}

QString head_of(const QString& form)
{
    return head_pattern().match(form).captured(0);
}

std::set<QString> documented_forms(const QString& markdown)
{
    std::set<QString> forms;
    for (const QString& line : markdown.split(u'\n')) {
        if (!line.startsWith(u'|'))
            continue;
        // The row starts with a bar, so section 0 is empty and section 1 is the first cell.
        // Heading and ruler rows drop out below, as they do not open with a code-quoted AT.
        const QString cell = line.section(u'|', 1, 1).trimmed();
        if (cell.size() < 4 || !cell.startsWith(QStringLiteral("`AT")) || !cell.endsWith(u'`'))
            continue;
        // Readings that differ only in their values fall together in the set.
        for (const QString& reading : expanded(cell.mid(1, cell.size() - 2)))
            forms.insert(command_form(reading));
    }
    return forms;
}

}  // namespace ostravel::test
