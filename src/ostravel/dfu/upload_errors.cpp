/*
 * Turns an exception from an upload into the sentence shown to the user. describe_upload_error
 * picks the branch by the exception's dynamic type, and a refusal by the board is divided further
 * by what its detail holds: a version 1 error, a version 2 error or plain text. Codes are put in
 * words through the tables below, and the sentences themselves come from the strings module. No
 * state is kept between calls.
 */
#include "ostravel/dfu/upload_errors.h"

#include "ostravel/dfu/smp_failures.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

#include <QRegularExpression>

#include <array>

namespace ostravel::dfu {

namespace {

using strings::fill;

// The position is the code, so the order must not change: code 2 gives ENOMEM, code 10 gives
// EBUSY.
constexpr std::array<const char*, 14> SMP_ERROR_NAMES = {
    "EOK",       "EUNKNOWN", "ENOMEM",    "EINVAL",        "ETIMEOUT",
    "ENOENT",    "EBADSTATE", "EMSGSIZE", "ENOTSUP",       "ECORRUPT",
    "EBUSY",     "EACCESSDENIED", "UNSUPPORTED_TOO_OLD", "UNSUPPORTED_TOO_NEW"};
// Lies far outside the table above, so smp_error_name() tests for it separately.
constexpr qint64 PER_USER_CODE = 256;

// Indexed by code like the table above. The names also serve as prose in describe_version_2(), so
// a new entry should read well once its underscores become spaces.
constexpr std::array<const char*, 34> IMAGE_ERROR_NAMES = {
    "OK",
    "UNKNOWN",
    "FLASH_CONFIG_QUERY_FAIL",
    "NO_IMAGE",
    "NO_TLVS",
    "INVALID_TLV",
    "TLV_MULTIPLE_HASHES_FOUND",
    "TLV_INVALID_SIZE",
    "HASH_NOT_FOUND",
    "NO_FREE_SLOT",
    "FLASH_OPEN_FAILED",
    "FLASH_READ_FAILED",
    "FLASH_WRITE_FAILED",
    "FLASH_ERASE_FAILED",
    "INVALID_SLOT",
    "NO_FREE_MEMORY",
    "FLASH_CONTEXT_ALREADY_SET",
    "FLASH_CONTEXT_NOT_SET",
    "FLASH_AREA_DEVICE_NULL",
    "INVALID_PAGE_OFFSET",
    "INVALID_OFFSET",
    "INVALID_LENGTH",
    "INVALID_IMAGE_HEADER",
    "INVALID_IMAGE_HEADER_MAGIC",
    "INVALID_HASH",
    "INVALID_FLASH_ADDRESS",
    "VERSION_GET_FAILED",
    "CURRENT_VERSION_IS_NEWER",
    "IMAGE_ALREADY_PENDING",
    "INVALID_IMAGE_VECTOR_TABLE",
    "INVALID_IMAGE_TOO_LARGE",
    "INVALID_IMAGE_DATA_OVERRUN",
    "IMAGE_CONFIRMATION_DENIED",
    "IMAGE_SETTING_TEST_TO_ACTIVE_DENIED",
};
constexpr qint64 IMAGE_GROUP_NUMBER = 1;

// Nothing for a code without words of its own; describe_version_1() then falls back to a sentence
// that gives just the code and its name.
std::optional<QString> error_words(qint64 code)
{
    for (const auto& entry : strings::SMP_ERROR_WORDS) {
        if (entry.code == code)
            return QString::fromUtf8(entry.words);
    }
    return std::nullopt;
}

// The board's reason, cut to REASON_LIMIT characters (code points) and an ellipsis.
QString quoted_reason(const std::optional<QString>& rsn)
{
    if (!rsn || rsn->isEmpty())
        return {};
    // A QString counts UTF-16 units, and a character such as an emoji takes two. Counting and
    // cutting in code points keeps such a pair whole. A reason of 80 points is quoted unchanged;
    // one of 81 becomes 80 and the ellipsis.
    const QList<uint> points = rsn->toUcs4();
    if (points.size() <= REASON_LIMIT)
        return *rsn;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), REASON_LIMIT)
        + QStringLiteral("…");
}

QString describe_version_1(const SmpErrorV1& error)
{
    // The reason is the board's own text: cut first, so that the limit counts the board's
    // characters and no escape is cut in half, then made safe to show.
    const QString reason = shown_text(quoted_reason(error.rsn));
    // Without a reason this part stays empty, and the sentences below are filled without a
    // quotation.
    const QString said = reason.isEmpty() ? QString() : fill(strings::UPLOAD_BOARD_SAID, {{"reason", reason}});
    const QString named = fill(strings::UPLOAD_SMP_CODE,
                               {{"code", QString::number(error.rc)}, {"name", smp_error_name(error.rc)}});
    const auto words = error_words(error.rc);
    if (!words)
        return fill(strings::UPLOAD_ANSWERED, {{"named", named}, {"said", said}});
    return fill(strings::UPLOAD_REFUSED, {{"words", *words}, {"named", named}, {"said", said}});
}

QString describe_version_2(const SmpErrorV2& error)
{
    // Codes are numbered per group, so the image names apply to this group alone. Another group,
    // or a code of 0, gets the sentence that shows both bare numbers.
    if (error.group == IMAGE_GROUP_NUMBER && error.rc != 0) {
        const QString name = image_error_name(error.rc);
        // Works on a copy because replace() changes the string in place and the sentence needs the
        // original too: code 9 gives the words "no free slot" beside the name NO_FREE_SLOT.
        const QString words = QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')).toLower();
        return fill(strings::UPLOAD_REFUSED_IMAGE,
                    {{"words", words}, {"code", QString::number(error.rc)}, {"name", name}});
    }
    return fill(strings::UPLOAD_REFUSED_GROUP,
                {{"group", QString::number(error.group)}, {"code", QString::number(error.rc)}});
}

// A text ending in "rc=<code>)" names a return code that came without a write offset.
std::optional<QString> legacy_code(const QString& text)
{
    // The word boundary keeps "src=5)" from matching, and the anchor at the end ignores an rc
    // quoted earlier in the text. "(rc=none)" has no digits and does not match either. With
    // Unicode properties on, \d also takes digits of other scripts.
    static const QRegularExpression pattern(QStringLiteral("\\brc=(-?\\d+)\\)\\s*$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString code = match.captured(1);
    for (const QChar c : code) {
        // One digit above zero is enough: "-5" is returned with its sign, while "0" and "-00" are
        // not. digitValue() reads digits of other scripts as well and gives -1 for the minus sign.
        if (c.digitValue() > 0)
            return code;
    }
    return std::nullopt;  // zero is no failure code
}

QString describe_refusal(const UploadRefused& refusal)
{
    const RefusalDetail& detail = refusal.detail();
    if (const auto* v1 = std::get_if<SmpErrorV1>(&detail))
        return describe_version_1(*v1);
    if (const auto* v2 = std::get_if<SmpErrorV2>(&detail))
        return describe_version_2(*v2);
    if (const auto* text = std::get_if<QString>(&detail)) {
        // Tested before the return code, so a text with both is told as a mismatch. A text with
        // neither leaves the block and gets the general sentence below.
        if (text->contains(QStringLiteral("SHA256")))
            return QString::fromUtf8(strings::UPLOAD_MISMATCH);
        if (const auto code = legacy_code(*text))
            return fill(strings::UPLOAD_LEGACY_CODE, {{"code", *code}});
    }
    return QString::fromUtf8(strings::UPLOAD_ANSWER_UNUSABLE);
}

}  // namespace

QString smp_error_name(qint64 code)
{
    // The range is checked while the code is still signed; a negative one cast to size_t would
    // become a huge index.
    if (code >= 0 && code < qint64(SMP_ERROR_NAMES.size()))
        return QString::fromLatin1(SMP_ERROR_NAMES[size_t(code)]);
    if (code == PER_USER_CODE)
        return QStringLiteral("EPERUSER");
    return QStringLiteral("unnamed");
}

QString image_error_name(qint64 code)
{
    if (code >= 0 && code < qint64(IMAGE_ERROR_NAMES.size()))
        return QString::fromLatin1(IMAGE_ERROR_NAMES[size_t(code)]);
    return QStringLiteral("UNNAMED");
}

// Needs the failure by reference to its real object, since a copy sliced to std::exception would
// match none of the casts and end in the "unexpected" sentence.
QString describe_upload_error(const std::exception& failure, bool opened)
{
    if (const auto* refusal = dynamic_cast<const UploadRefused*>(&failure))
        return describe_refusal(*refusal);
    if (const auto* lost = dynamic_cast<const TransportLost*>(&failure)) {
        // A lost connection may carry no cause, and is then told as a plain loss; the other
        // sentence needs a cause marked as a write time-out.
        const bool write_timeout = lost->cause() && lost->cause()->write_timeout;
        return QString::fromUtf8(write_timeout ? strings::UPLOAD_STOPPED_ACCEPTING
                                               : strings::UPLOAD_CONNECTION_LOST);
    }
    if (dynamic_cast<const AnswerOutOfSequence*>(&failure))
        return QString::fromUtf8(strings::UPLOAD_OUT_OF_SEQUENCE);
    if (dynamic_cast<const AnswerUnreadable*>(&failure))
        return QString::fromUtf8(strings::UPLOAD_NOT_UNDERSTOOD);
    if (dynamic_cast<const SmpTimeout*>(&failure))
        return QString::fromUtf8(opened ? strings::UPLOAD_WRITE_TIMEOUT : strings::UPLOAD_PORT_DID_NOT_OPEN);
    if (dynamic_cast<const SystemIoFailure*>(&failure)) {
        // The system's own message is shown as it is; when it is empty the failure's kind stands
        // in, so the user never gets a blank sentence.
        const QString message = QString::fromUtf8(failure.what());
        return message.isEmpty() ? failure_kind_name(failure) : message;
    }
    return fill(strings::UPLOAD_UNEXPECTED, {{"kind", failure_kind_name(failure)}});
}

// A time-out is left out because it proves nothing: it can come before the port opens as well as
// after, which is why describe_upload_error() has to be told which it was.
bool proves_the_port_opened(const std::exception& failure)
{
    return dynamic_cast<const AnswerOutOfSequence*>(&failure)
        || dynamic_cast<const AnswerUnreadable*>(&failure)
        || dynamic_cast<const TransportLost*>(&failure);
}

}  // namespace ostravel::dfu
