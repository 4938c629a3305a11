/*
 * Turns a caught exception into a type name and text for reporting. describe_failure rethrows it
 * to learn its type, which also reaches objects not derived from std::exception.
 */
#include "ostravel/control/failure.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace ostravel {
namespace {

QString demangled(const char* name)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free; when it fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : name);
}

}  // namespace

QStringList FailureReport::lines() const
{
    const QString whole = message.isEmpty() ? kind : kind + QStringLiteral(": ") + message;
    QString trimmed = whole;
    // Without this, a message ending in a line break would yield an empty last line.
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    return trimmed.split(u'\n');
}

FailureReport describe_failure(const std::exception_ptr& failure) noexcept
{
    if (!failure)
        return {QStringLiteral("unknown failure"), QString()};
    // The outer catch covers failures while the report itself is built, such as running out of
    // memory, which noexcept would turn into termination.
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return {demangled(typeid(e).name()), QString::fromUtf8(e.what())};
        } catch (...) {
            const std::type_info* type = abi::__cxa_current_exception_type();
            return {type ? demangled(type->name()) : QStringLiteral("unknown failure"), QString()};
        }
    } catch (...) {
        return {QStringLiteral("unknown failure"), QString()};
    }
}

}  // namespace ostravel
