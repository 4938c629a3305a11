#include "ostravel/at/utf8.h"

namespace ostravel::at {

namespace {

// The byte ranges that may follow a given lead byte (the table of well-formed UTF-8 byte
// sequences in the Unicode Standard): surrogates and over-long forms are excluded here.
struct LeadRule
{
    int length = 0;        // total sequence length; 0 for a byte that cannot start one
    quint8 second_lo = 0x80;
    quint8 second_hi = 0xBF;
};

LeadRule rule_for(quint8 lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {};
}

}  // namespace

void append_escaped_byte(QString& out, quint8 byte)
{
    static const char hex[] = "0123456789abcdef";
    out += QLatin1String("\\x");
    out += QLatin1Char(hex[byte >> 4]);
    out += QLatin1Char(hex[byte & 0x0F]);
}

qsizetype utf8_piece(const QByteArray& bytes, qsizetype at, bool& valid, char32_t& code_point)
{
    const auto byte = [&](qsizetype i) { return static_cast<quint8>(bytes.at(i)); };
    const quint8 lead = byte(at);
    if (lead < 0x80) {
        valid = true;
        code_point = lead;
        return 1;
    }
    const LeadRule rule = rule_for(lead);
    if (rule.length == 0) {
        valid = false;
        return 1;
    }
    char32_t cp = lead & (rule.length == 2 ? 0x1F : rule.length == 3 ? 0x0F : 0x07);
    qsizetype n = 1;
    while (n < rule.length) {
        if (at + n >= bytes.size()) {
            valid = false;
            return n;
        }
        const quint8 b = byte(at + n);
        const quint8 lo = n == 1 ? rule.second_lo : 0x80;
        const quint8 hi = n == 1 ? rule.second_hi : 0xBF;
        if (b < lo || b > hi) {
            valid = false;
            return n;
        }
        cp = (cp << 6) | (b & 0x3F);
        ++n;
    }
    valid = true;
    code_point = cp;
    return n;
}

}  // namespace ostravel::at
