/*
 * Turns raw broadcast values into readable text, each decoder working on its own. Codec and
 * location names come from the two tables here, language names from Qt's locale data, and the
 * delay from integer arithmetic. The tables are built on first use and live until the program
 * ends, so references to them stay valid.
 */
#include "ostravel/gui/explorer/decoders.h"

#include "ostravel/sessionlog/redact.h"

#include <QLocale>
#include <QRegularExpression>

namespace ostravel::explorer {

// Keys must be in upper case: `decode_codec` raises the digits it finds before the lookup, and the
// map tells case apart.
const std::map<QString, QString>& CODING_FORMATS()
{
    static const std::map<QString, QString> table{
        {QStringLiteral("00"), QStringLiteral("\u00b5-law")},
        {QStringLiteral("01"), QStringLiteral("A-law")},
        {QStringLiteral("02"), QStringLiteral("CVSD")},
        {QStringLiteral("03"), QStringLiteral("transparent")},
        {QStringLiteral("04"), QStringLiteral("linear PCM")},
        {QStringLiteral("05"), QStringLiteral("mSBC")},
        {QStringLiteral("06"), QStringLiteral("LC3")},
        {QStringLiteral("07"), QStringLiteral("G.729A")},
        {QStringLiteral("FF"), QStringLiteral("vendor-specific")},
    };
    return table;
}

// Each entry is a single bit. An entry for 16 would have no effect by itself, because
// `decode_location` names nothing above 9.
const std::vector<std::pair<qint64, QString>>& AUDIO_LOCATIONS()
{
    static const std::vector<std::pair<qint64, QString>> table{
        {1, QStringLiteral("Front Left")},
        {2, QStringLiteral("Front Right")},
        {4, QStringLiteral("Front Centre")},
        {8, QStringLiteral("Low Frequency Effects 1")},
    };
    return table;
}

QString decode_codec(const QString& codec)
{
    // Anchored here rather than with ^ and $, which would let a trailing line feed through.
    static const QRegularExpression codec_id(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9A-Fa-f]{2}),[0-9A-Fa-f]{4},[0-9A-Fa-f]{4}")));
    const QRegularExpressionMatch match = codec_id.match(codec);
    if (!match.hasMatch())
        return codec;
    // Only the lookup uses upper case; the raw value keeps its own. "ff,0001,0002" becomes
    // "vendor-specific (ff,0001,0002)", while "08,0000,0000" has no entry and comes back as it is.
    const auto& formats = CODING_FORMATS();
    const auto name = formats.find(match.captured(1).toUpper());
    if (name == formats.end())
        return codec;
    return name->second + QStringLiteral(" (") + codec + QLatin1Char(')');
}

QString decode_language(const QString& code)
{
    // Only three-letter codes are asked for, so the two-letter "en" counts as unknown. Qt reports
    // an unknown code as `AnyLanguage`.
    const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::ISO639Part3);
    if (language == QLocale::AnyLanguage) {
        const QString shown = shown_text(code);
        return shown.isEmpty() ? QStringLiteral("\"\"") : shown;
    }
    return QLocale::languageToString(language) + QStringLiteral(" (") + code + QLatin1Char(')');
}

QString decode_location(qint64 location)
{
    // Every value from 1 to 9 has at least one bit of the table, so the joined names are never
    // empty. For 9, bits 1 and 8 give "Front Left + Low Frequency Effects 1 (location 9)".
    if (location < 1 || location > 9)
        return QStringLiteral("location ") + QString::number(location);
    QStringList names;
    for (const auto& [bit, name] : AUDIO_LOCATIONS()) {
        if (location & bit)
            names << name;
    }
    return names.join(QStringLiteral(" + ")) + QStringLiteral(" (location ") + QString::number(location)
        + QLatin1Char(')');
}

QString decode_delay(qint64 microseconds)
{
    const qint64 whole = microseconds / 1000;
    const qint64 thousandths = microseconds % 1000;
    QString fraction;
    if (thousandths != 0) {
        // Padding to three digits keeps the place value: 10050 leaves 50, which becomes "050",
        // then "05", and reads "10.05 ms"; unpadded it would read 10.5. The loop ends because a
        // remainder other than 0 has a digit other than 0.
        QString digits = QStringLiteral("%1").arg(thousandths, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        fraction = QLatin1Char('.') + digits;
    }
    return QString::number(whole) + fraction + QStringLiteral(" ms (") + QString::number(microseconds)
        + QLatin1Char(')');
}

}  // namespace ostravel::explorer
