/*
 * Turns a broadcast record into its URI text and rejects values that break the format's limits by
 * throwing. The name, identifier and passphrase are checked before the first field is written, the
 * address at the point where its field is written. Fields gather in a list local to the call and
 * are joined at the end, so a throw leaves nothing half done. Free text and bytes go through _b64,
 * numbers through hex. A caller that wants a language in a subgroup makes the metadata with
 * language_ltv first and stores it in the record.
 */
#include "ostravel/share/bau.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace ostravel::bau {

namespace {

// The checks have no return after calling this; they rely on it leaving by exception. source_share
// catches this exception type and turns it into a refusal.
[[noreturn]] void invalid(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

QString hex(qint64 value, int width = 0)
{
    // Negating after the cast to unsigned keeps the lowest qint64 defined, where negating the
    // signed value would overflow. The sign is added outside the padding: hex(-5, 4) gives "-0005"
    // and hex(0x12AB, 6) gives "0012AB".
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude, 16).toUpper();
    return (value < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(width, u'0');
}

void check_name(const QString& name)
{
    // QString::size() would count UTF-16 units, so a character outside the basic plane would count
    // as two; UCS-4 counts it once.
    const auto length = name.toUcs4().size();
    if (length < NAME_MIN_POINTS || length > NAME_MAX_POINTS) {
        invalid(QStringLiteral("Broadcast_Name must be %1 to %2 characters, not %3")
                    .arg(NAME_MIN_POINTS)
                    .arg(NAME_MAX_POINTS)
                    .arg(length));
    }
}

QString checked_address(const QString& address)
{
    QString digits = address;
    digits.remove(u':');
    digits = digits.toUpper();
    const bool hex_only = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
    });
    // Colons are gone by now, so the count covers digits alone; twelve characters with a stray
    // letter or blank among them still fail.
    if (digits.size() != 12 || !hex_only)
        invalid(QStringLiteral("an address is six octets: '") + address + u'\'');
    return digits;
}

// One field per subgroup when any subgroup has the member; empty after the colon otherwise.
template <typename Member, typename Format>
void per_subgroup(QStringList& fields, const std::vector<Subgroup>& subgroups, const char* tag,
                  Member member, Format format)
{
    const bool any = std::any_of(subgroups.begin(), subgroups.end(),
                                 [&](const Subgroup& s) { return (s.*member).has_value(); });
    if (!any)
        return;
    // The fields carry no subgroup number, only their position tells whose they are, so a subgroup
    // without the member must still add an empty one.
    for (const Subgroup& s : subgroups)
        fields << QLatin1String(tag) + u':' + ((s.*member) ? format(*(s.*member)) : QString());
}

}  // namespace

bool Subgroup::operator==(const Subgroup& other) const
{
    return std::tie(bis_sync, num_bises, metadata)
           == std::tie(other.bis_sync, other.num_bises, other.metadata);
}

// Compares the fields as held, not the text they make: two records whose addresses differ only in
// case or colons are unequal, though text() writes both alike.
bool BroadcastAudioUri::operator==(const BroadcastAudioUri& other) const
{
    return std::tie(name, broadcast_id, code, standard_quality, high_quality, address,
                    random_address, sid, pa_interval, subgroups, announcement_metadata)
           == std::tie(other.name, other.broadcast_id, other.code, other.standard_quality,
                       other.high_quality, other.address, other.random_address, other.sid,
                       other.pa_interval, other.subgroups, other.announcement_metadata);
}

QString BroadcastAudioUri::text() const
{
    check_name(name);
    if (broadcast_id && (*broadcast_id < 0 || *broadcast_id > 0xFFFFFF))
        invalid(QStringLiteral("Broadcast_ID is three octets"));
    if (code) {
        const auto octets = code->toUtf8().size();
        if (octets < 1 || octets > CODE_MAX)
            invalid(QStringLiteral("Broadcast_Code is 1 to %1 octets").arg(CODE_MAX));
    }

    QStringList fields;
    fields << QStringLiteral("UUID:") + QLatin1String(BASS_UUID);
    fields << QStringLiteral("BN:") + _b64(name.toUtf8());
    if (standard_quality)
        fields << QStringLiteral("SQ:1");
    if (high_quality)
        fields << QStringLiteral("HQ:1");
    if (address) {
        const QString digits = checked_address(*address);
        // The address type is written only beside an address; random_address has no effect on the
        // text without one.
        fields << QStringLiteral("AT:") + (random_address ? u'1' : u'0');
        fields << QStringLiteral("AD:") + digits;
    }
    if (sid)
        fields << QStringLiteral("AS:") + hex(*sid);
    if (broadcast_id)
        fields << QStringLiteral("BI:") + hex(*broadcast_id, 6);
    if (code)
        fields << QStringLiteral("BC:") + _b64(code->toUtf8());
    if (pa_interval)
        fields << QStringLiteral("PI:") + hex(*pa_interval, 4);
    if (!subgroups.empty()) {
        fields << QStringLiteral("NS:") + hex(qint64(subgroups.size()));
        const auto as_hex = [](qint64 v) { return hex(v); };
        // With two subgroups, where only the second has metadata for "deu", this block yields
        // NS:2, SM: and SM:BARkZXU=, and no BS or NB at all.
        per_subgroup(fields, subgroups, "BS", &Subgroup::bis_sync, as_hex);
        per_subgroup(fields, subgroups, "NB", &Subgroup::num_bises, as_hex);
        per_subgroup(fields, subgroups, "SM", &Subgroup::metadata, _b64);
    }
    if (announcement_metadata)
        fields << QStringLiteral("PM:") + _b64(*announcement_metadata);

    QString out = QStringLiteral("BLUETOOTH:");
    for (const QString& field : fields)
        out += field + u';';
    // The last field already brought its own semicolon, so one more makes the closing pair. Base64
    // has no semicolon, so one inside a name or passphrase cannot end its field early.
    return out + u';';
}

QString _b64(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

QByteArray language_ltv(const QString& language)
{
    QByteArray letters;
    for (const QChar c : language) {
        if (c.unicode() > 0x7F)
            throw std::invalid_argument("a language code is ASCII letters");
        letters += char(c.unicode());
    }
    // The length octet also counts the type octet, so 254 letters give 255, the most one octet
    // holds.
    if (letters.size() > 254)
        throw std::invalid_argument("a language code does not fit its length octet");
    QByteArray out;
    // For "deu" the entry is the octets 4 and 4, then the three letters; an empty language gives
    // length 1 and the type alone.
    out += char(letters.size() + 1);
    out += char(LANGUAGE_TYPE);
    return out + letters;
}

}  // namespace ostravel::bau
