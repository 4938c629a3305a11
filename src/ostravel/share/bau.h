#pragma once
// The Broadcast Audio URI: the text a phone reads from a QR code to find and join an LE Audio
// broadcast. The records hold every field this program knows of the format; making a record
// checks nothing, and the checks run each time its text is made. Pure: no state, no I/O.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace ostravel::bau {

// The 16-bit UUID of the Broadcast Audio Scan Service, as the UUID field writes it.
inline constexpr char BASS_UUID[] = "184F";
// Name bounds count Unicode code points, so a 32-character name passes whatever its UTF-8 size.
// (Not NAME_MIN/NAME_MAX: <limits.h>, which most Qt headers bring in, defines NAME_MAX as a macro.)
inline constexpr int NAME_MIN_POINTS = 4;
inline constexpr int NAME_MAX_POINTS = 32;
// The broadcast code is bounded in octets of its UTF-8 form.
inline constexpr int CODE_MAX = 16;
// Type octet of the language entry in LE Audio metadata.
inline constexpr int LANGUAGE_TYPE = 4;

// One subgroup of a broadcast (fields BS, NB and SM).
struct Subgroup
{
    std::optional<qint64> bis_sync;
    std::optional<qint64> num_bises;
    std::optional<QByteArray> metadata;  // length-type-value entries; empty counts as present

    bool operator==(const Subgroup& other) const;
    bool operator!=(const Subgroup& other) const { return !(*this == other); }
};

// One broadcast. Only `name` is required.
struct BroadcastAudioUri
{
    QString name;                          // BN
    std::optional<qint64> broadcast_id;    // BI, three octets
    std::optional<QString> code;           // BC, the passphrase of an encrypted broadcast
    bool standard_quality = false;         // SQ
    bool high_quality = false;             // HQ
    std::optional<QString> address;        // AD: twelve hex digits, colons anywhere, any case
    bool random_address = false;           // AT
    std::optional<qint64> sid;             // AS
    std::optional<qint64> pa_interval;     // PI
    std::vector<Subgroup> subgroups;       // NS, then every BS, every NB, every SM
    std::optional<QByteArray> announcement_metadata;  // PM

    bool operator==(const BroadcastAudioUri& other) const;
    bool operator!=(const BroadcastAudioUri& other) const { return !(*this == other); }

    // The URI text, "BLUETOOTH:" and every present field with its ";", ending in ";;".
    // Throws std::invalid_argument naming the first check that fails (name length,
    // identifier range, code size, address form); never returns part of a text.
    // Negative values of the unchecked numbers (sid, pa_interval, bis_sync, num_bises) are
    // written with a leading minus sign.
    QString text() const;
};

// Base64 (standard alphabet, "=" fill) of `data` as text; empty data gives empty text.
QString _b64(const QByteArray& data);

// The metadata entry of a stream language: length octet, LANGUAGE_TYPE, the ASCII letters.
// Throws std::invalid_argument for a character outside ASCII or more than 254 characters.
QByteArray language_ltv(const QString& language);

}  // namespace ostravel::bau
