#pragma once
// The ways an SMP exchange fails, as the exception kinds the client throws on the upload
// thread. They never leave that thread: the upload turns each into a sentence.

#include <QString>

#include <optional>
#include <stdexcept>
#include <variant>

namespace ostravel::dfu {

// An error answer of protocol version 1: a management code and the board's optional reason.
struct SmpErrorV1 {
    qint64 rc = 0;
    std::optional<QString> rsn;
};

// An error answer of protocol version 2: the group that failed and its own code.
struct SmpErrorV2 {
    qint64 group = 0;
    qint64 rc = 0;
};

// What a refusal carries: nothing, one of the error answers, or a text that describes an
// answer the client could not take as an acknowledgement.
using RefusalDetail = std::variant<std::monostate, SmpErrorV1, SmpErrorV2, QString>;

class SmpFailure : public std::runtime_error {
public:
    explicit SmpFailure(const QString& message);
    // The kind's name as the session record shows it.
    virtual QString kind_name() const = 0;
    // The kind and its details on one line, for the session record.
    virtual QString description() const;
};

// The board answered a write with an error, without a write offset, or said that the image
// it received does not match the hash sent.
class UploadRefused : public SmpFailure {
public:
    explicit UploadRefused(RefusalDetail detail);
    const RefusalDetail& detail() const { return _detail; }
    QString kind_name() const override { return QStringLiteral("UploadRefused"); }
    QString description() const override;

private:
    RefusalDetail _detail;
};

// The line failed during the exchange; `cause` is the line's own failure where there is one.
class TransportLost : public SmpFailure {
public:
    struct Cause {
        QString message;
        bool write_timeout = false;
    };
    TransportLost(const QString& message, std::optional<Cause> cause);
    const std::optional<Cause>& cause() const { return _cause; }
    QString kind_name() const override { return QStringLiteral("TransportLost"); }

private:
    std::optional<Cause> _cause;
};

// An answer whose sequence number belongs to no request of ours.
class AnswerOutOfSequence : public SmpFailure {
public:
    using SmpFailure::SmpFailure;
    QString kind_name() const override { return QStringLiteral("AnswerOutOfSequence"); }
};

// An answer that failed to decode or to validate.
class AnswerUnreadable : public SmpFailure {
public:
    using SmpFailure::SmpFailure;
    QString kind_name() const override { return QStringLiteral("AnswerUnreadable"); }
};

// The port did not open within the connect time, or an answer did not come in time.
class SmpTimeout : public SmpFailure {
public:
    using SmpFailure::SmpFailure;
    QString kind_name() const override { return QStringLiteral("SmpTimeout"); }
};

// Any other input/output failure; its message is the system's words and may be empty.
class SystemIoFailure : public SmpFailure {
public:
    using SmpFailure::SmpFailure;
    QString kind_name() const override { return QStringLiteral("SystemIoFailure"); }
};

// The kind name of any failure: an SMP failure's own, else the exception's type.
QString failure_kind_name(const std::exception& failure);

// The kind and details of any failure, for the session record.
QString failure_description(const std::exception& failure);

// The description of the failure that caused `failure`, where it carries one.
std::optional<QString> failure_cause(const std::exception& failure);

}  // namespace ostravel::dfu
