/*
 * Writes a text as a quoted literal in one pass. The quote is chosen from the whole text first,
 * because it decides which characters need a backslash; then the text is walked code point by code
 * point, and what does not print goes out in hexadecimal.
 */
#include "ostravel/text_literal.h"

#include <QChar>

namespace ostravel {

namespace {

bool prints(char32_t c)
{
    // The blank shares its category with U+00A0, so it must be accepted before the switch rejects
    // that category.
    if (c == U' ')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

QString hex_escape(char32_t c)
{
    if (c < 0x100)
        return QStringLiteral("\\x") + QString::number(c, 16).rightJustified(2, u'0');
    if (c < 0x10000)
        return QStringLiteral("\\u") + QString::number(c, 16).rightJustified(4, u'0');
    return QStringLiteral("\\U") + QString::number(c, 16).rightJustified(8, u'0');
}

}  // namespace

QString text_literal(const QString& text)
{
    // With both kinds inside, single quotes win and the inner ones are escaped.
    const QChar quote = text.contains(u'\'') && !text.contains(u'"') ? u'"' : u'\'';
    QString out(quote);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Code points by hand: a lone surrogate stays itself and is shown escaped.
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // Skips the low half, which would otherwise come out again as a lone surrogate.
            ++i;
        }
        if (c == U'\\' || c == quote.unicode())
            out += u'\\' + QString::fromUcs4(&c, 1);
        else if (c == U'\t')
            out += QStringLiteral("\\t");
        else if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (!prints(c))
            out += hex_escape(c);
        else
            out += QString::fromUcs4(&c, 1);
    }
    out += quote;
    return out;
}

}  // namespace ostravel
