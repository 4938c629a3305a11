/*
 * Copies a catalogue text from left to right, swapping known placeholders for their values and
 * leaving other braces alone.
 */
#include "ostravel/strings.h"

#include <algorithm>

namespace ostravel::strings {

QString fill(const QString& text, const Fields& fields)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            const qsizetype reopen = text.indexOf(u'{', i + 1);
            // A brace that opens again before closing is plain text: in "{a {name}" the first one
            // is copied and {name} is still filled.
            if (close > i && (reopen < 0 || reopen > close)) {
                const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
                const auto found = std::find_if(fields.begin(), fields.end(),
                                                [&](const auto& f) { return f.first == name; });
                if (found != fields.end()) {
                    // The value goes to the output only, so its own braces are never searched.
                    out += found->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace ostravel::strings
