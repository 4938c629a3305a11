/*
 * Turns failures into text: the name of a failure's kind, a one-line description, and the
 * description of the line failure behind it. SMP failures answer through their own virtual
 * methods; any other exception is described from its run-time type and what(). Free texts pass
 * through one quoting helper, so a quote inside a message cannot be taken for its end.
 */
#include "ostravel/dfu/smp_failures.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ostravel::dfu {

namespace {

QString quoted(const QString& text)
{
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would itself be doubled.
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString detail_text(const RefusalDetail& detail)
{
    if (const auto* v1 = std::get_if<SmpErrorV1>(&detail)) {
        return QStringLiteral("SmpErrorV1(rc=") + QString::number(v1->rc) + QStringLiteral(", rsn=")
            + (v1->rsn ? quoted(*v1->rsn) : QStringLiteral("none")) + QLatin1Char(')');
    }
    if (const auto* v2 = std::get_if<SmpErrorV2>(&detail)) {
        return QStringLiteral("SmpErrorV2(group=") + QString::number(v2->group)
            + QStringLiteral(", rc=") + QString::number(v2->rc) + QLatin1Char(')');
    }
    if (const auto* text = std::get_if<QString>(&detail))
        return quoted(*text);
    // A refusal without detail leaves this empty, so its description reads UploadRefused().
    return {};
}

QString refusal_message(const RefusalDetail& detail)
{
    return QStringLiteral("the board refused a write: ") + detail_text(detail);
}

}  // namespace

SmpFailure::SmpFailure(const QString& message) : std::runtime_error(message.toStdString()) {}

QString SmpFailure::description() const
{
    return kind_name() + QLatin1Char('(') + quoted(QString::fromStdString(what())) + QLatin1Char(')');
}

// The base class is initialised before the member, so the message is built from `detail` before
// its content is moved away.
UploadRefused::UploadRefused(RefusalDetail detail)
    : SmpFailure(refusal_message(detail)), _detail(std::move(detail))
{
}

QString UploadRefused::description() const
{
    return kind_name() + QLatin1Char('(') + detail_text(_detail) + QLatin1Char(')');
}

TransportLost::TransportLost(const QString& message, std::optional<Cause> cause)
    : SmpFailure(message), _cause(std::move(cause))
{
}

QString failure_kind_name(const std::exception& failure)
{
    if (const auto* smp = dynamic_cast<const SmpFailure*>(&failure))
        return smp->kind_name();
    const char* mangled = typeid(failure).name();
    int status = 0;
    // The demangler returns memory from malloc, so it must be released with free, not delete. If
    // it fails, the mangled name is used.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

QString failure_description(const std::exception& failure)
{
    if (const auto* smp = dynamic_cast<const SmpFailure*>(&failure))
        return smp->description();
    return failure_kind_name(failure) + QLatin1Char('(') + quoted(QString::fromUtf8(failure.what()))
        + QLatin1Char(')');
}

std::optional<QString> failure_cause(const std::exception& failure)
{
    // Only a lost transport can carry a cause, and even there it may be absent.
    const auto* lost = dynamic_cast<const TransportLost*>(&failure);
    if (!lost || !lost->cause())
        return std::nullopt;
    const QString kind = lost->cause()->write_timeout ? QStringLiteral("LineWriteTimeout")
                                                      : QStringLiteral("LineError");
    return kind + QLatin1Char('(') + quoted(lost->cause()->message) + QLatin1Char(')');
}

}  // namespace ostravel::dfu
