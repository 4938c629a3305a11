// Fuzzes the Broadcast Audio URI writer: for any record, its text is refused with a reason or
// reads back, field by field, into the same record (as the format can carry it), and the
// language entries made for the metadata read back to the same language.

#include "ostravel/share/bau.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using namespace ostravel::bau;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// UTF-8 as text, a byte-order mark at the start kept as the character it is.
QString utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    std::uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    bool flag() { return byte() & 1; }
    qint64 number()
    {
        // Mostly small values, sometimes any 64-bit value.
        const std::uint8_t width = byte() % 9;
        quint64 n = 0;
        for (int i = 0; i < width; ++i)
            n = (n << 8) | byte();
        return qint64(n);
    }
    std::optional<qint64> maybe_number() { return flag() ? std::optional(number()) : std::nullopt; }
    QByteArray bytes()
    {
        const std::size_t n = std::min<std::size_t>(byte(), _size - _at);
        const QByteArray out(reinterpret_cast<const char*>(_data + _at), qsizetype(n));
        _at += n;
        return out;
    }
    // Text as a board or a user could give it: valid UTF-16 (what UTF-8 decoding yields).
    QString text() { return utf8(bytes()); }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

BroadcastAudioUri record_from(Input& in)
{
    BroadcastAudioUri uri;
    uri.name = in.text();
    uri.broadcast_id = in.maybe_number();
    if (in.flag())
        uri.code = in.text();
    uri.standard_quality = in.flag();
    uri.high_quality = in.flag();
    if (in.flag()) {
        uri.address = in.flag() ? in.text() : QString::fromLatin1(in.bytes().toHex(':'));
        uri.random_address = in.flag();
    }
    uri.sid = in.maybe_number();
    uri.pa_interval = in.maybe_number();
    const int subgroups = in.byte() % 4;
    for (int i = 0; i < subgroups; ++i) {
        Subgroup s;
        s.bis_sync = in.maybe_number();
        s.num_bises = in.maybe_number();
        if (in.flag())
            s.metadata = in.flag() ? language_ltv(QString::fromLatin1(in.bytes().left(254))) : in.bytes();
        uri.subgroups.push_back(s);
    }
    if (in.flag())
        uri.announcement_metadata = in.bytes();
    return uri;
}

// A number as the writer puts it: upper-case hexadecimal, a minus sign before a negative one.
qint64 hex_number(const QString& text)
{
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    check(!digits.isEmpty() && digits == digits.toUpper());
    bool ok = false;
    const quint64 magnitude = digits.toULongLong(&ok, 16);
    check(ok);
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

QByteArray base64(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    check(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
    check(_b64(decoded.decoded) == text);
    return decoded.decoded;
}

// Reads a URI text back into a record.
BroadcastAudioUri read_back(const QString& text)
{
    check(text.startsWith(QStringLiteral("BLUETOOTH:")) && text.endsWith(QStringLiteral(";;")));
    QStringList fields = text.mid(10, text.size() - 12).split(u';');
    check(fields.takeFirst() == QStringLiteral("UUID:184F"));
    BroadcastAudioUri uri;
    std::vector<std::optional<qint64>> bis_sync;
    std::vector<std::optional<qint64>> num_bises;
    std::vector<std::optional<QByteArray>> metadata;
    std::optional<qint64> count;
    for (const QString& field : fields) {
        const qsizetype colon = field.indexOf(u':');
        check(colon == 2);
        const QString key = field.left(2);
        const QString value = field.mid(3);
        if (key == "BN") {
            uri.name = utf8(base64(value));
        } else if (key == "SQ" || key == "HQ") {
            check(value == "1");
            (key == "SQ" ? uri.standard_quality : uri.high_quality) = true;
        } else if (key == "AT") {
            check(value == "0" || value == "1");
            uri.random_address = value == "1";
        } else if (key == "AD") {
            check(value.size() == 12);
            uri.address = value;
        } else if (key == "AS") {
            uri.sid = hex_number(value);
        } else if (key == "BI") {
            check(value.size() == 6);
            uri.broadcast_id = hex_number(value);
        } else if (key == "BC") {
            uri.code = utf8(base64(value));
        } else if (key == "PI") {
            uri.pa_interval = hex_number(value);
        } else if (key == "NS") {
            count = hex_number(value);
        } else if (key == "BS" || key == "NB") {
            (key == "BS" ? bis_sync : num_bises).push_back(value.isEmpty() ? std::nullopt : std::optional(hex_number(value)));
        } else if (key == "SM") {
            metadata.push_back(value.isEmpty() ? std::nullopt : std::optional(base64(value)));
        } else {
            check(key == "PM");
            uri.announcement_metadata = base64(value);
        }
    }
    if (count) {
        check(*count > 0 && *count < 16);
        uri.subgroups.resize(size_t(*count));
        for (const auto* list : {&bis_sync, &num_bises})
            check(list->empty() || list->size() == uri.subgroups.size());
        check(metadata.empty() || metadata.size() == uri.subgroups.size());
        for (size_t i = 0; i < uri.subgroups.size(); ++i) {
            uri.subgroups[i].bis_sync = bis_sync.empty() ? std::nullopt : bis_sync[i];
            uri.subgroups[i].num_bises = num_bises.empty() ? std::nullopt : num_bises[i];
            uri.subgroups[i].metadata = metadata.empty() ? std::nullopt : metadata[i];
        }
    }
    return uri;
}

// The record as the text can carry it: an address as its upper-case digits, the address type
// only with an address, and empty subgroup metadata written as none.
BroadcastAudioUri carried(BroadcastAudioUri uri)
{
    if (uri.address)
        uri.address = uri.address->remove(u':').toUpper();
    else
        uri.random_address = false;
    for (Subgroup& s : uri.subgroups) {
        if (s.metadata && s.metadata->isEmpty())
            s.metadata.reset();
    }
    return uri;
}

void check_language(const QByteArray& letters)
{
    const QString language = QString::fromLatin1(letters);
    try {
        const QByteArray ltv = language_ltv(language);
        check(ltv.size() >= 2 && quint8(ltv[0]) == ltv.size() - 1 && ltv[1] == LANGUAGE_TYPE);
        check(QString::fromLatin1(ltv.mid(2)) == language);
    } catch (const std::invalid_argument&) {
        check(letters.size() > 254 || std::any_of(letters.begin(), letters.end(), [](char c) { return quint8(c) > 0x7f; }));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == 0xff) {
        check_language(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
        return 0;
    }
    Input in(data, size);
    BroadcastAudioUri uri;
    try {
        uri = record_from(in);
    } catch (const std::invalid_argument&) {
        return 0;  // a language entry that cannot be made
    }
    QString text;
    try {
        text = uri.text();
    } catch (const std::invalid_argument& refused) {
        check(refused.what()[0] != '\0');
        return 0;
    }
    check(read_back(text) == carried(uri));
    check(uri.text() == text);
    return 0;
}
