/*
 * Records where a failure was thrown and passed on, and turns a caught exception into readable
 * lines. An Error captures its place, its cause and the exception being handled when it is built.
 * failure_chain then follows these links from the caught exception inward, rethrowing each one in
 * inspect to learn its type, and failure_report formats the result. Exceptions that are no Error
 * are covered too, through std::nested_exception and the runtime's type information.
 */
#include "ostravel/error.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace ostravel {
namespace {

QString demangled(const std::type_info* type)
{
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : type->name());
}

// Where the outermost "<" of a template name opens, or -1.
qsizetype template_start(const QString& name)
{
    // Reads from the end and counts brackets: in "A<B<C>>" the depth rises to 2, falls to 1 at the
    // "<" before C and reaches 0 at index 1.
    int depth = 0;
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == u'>')
            ++depth;
        else if (name[i] == u'<' && --depth == 0)
            return i;
    }
    return -1;
}

// "ns::Outer::Kind<ns::T>" gives "Kind<ns::T>". The wrapper that std::throw_with_nested puts
// around a class is looked through, so a wrapped failure keeps the name of its own class.
QString bare_name(QString name)
{
    for (;;) {
        const qsizetype open = template_start(name);
        const QString head = open < 0 ? name : name.left(open);
        if (open > 0 && name.endsWith(u'>')
            && (head.endsWith(QLatin1String("_Nested_exception")) || head.endsWith(QLatin1String("__nested")))) {
            // Drops the opening and closing bracket and goes round again, as wrappers may be
            // nested: "std::_Nested_exception<ns::PortError>" becomes "ns::PortError", and the
            // next pass returns "PortError".
            name = name.mid(open + 1, name.size() - open - 2).trimmed();
            continue;
        }
        // Searched in the part before the template arguments; in the whole name, the last "::"
        // could lie inside them.
        const qsizetype scope = head.lastIndexOf(QLatin1String("::"));
        return scope < 0 ? name : name.mid(scope + 2);
    }
}

// One failure with both ways onward; failure_chain() chooses between them.
struct Found {
    ChainLink link;
    std::exception_ptr cause;
    std::exception_ptr context;
};

// std::nested_exception does not derive from std::exception, so this is a cast sideways to another
// base of the same object. Null if there is no such base or it holds nothing.
std::exception_ptr nested_of(const std::exception& failure)
{
    const auto* nested = dynamic_cast<const std::nested_exception*>(&failure);
    return nested ? nested->nested_ptr() : nullptr;
}

Found inspect(const std::exception_ptr& failure)
{
    Found found;
    try {
        // An exception_ptr gives no direct access to its object, so it is thrown again and sorted
        // by the handlers. Their order matters: Error is itself a std::exception and would lose
        // its places and context in the second handler.
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        found.link.kind = bare_name(demangled(&typeid(e)));
        found.link.message = QString::fromUtf8(e.what());
        found.link.places = e.places();
        // A cause given explicitly takes precedence over a nested one.
        found.cause = e.cause() ? e.cause() : nested_of(e);
        found.context = e.context();
    } catch (const std::exception& e) {
        found.link.kind = bare_name(demangled(&typeid(e)));
        found.link.message = QString::fromUtf8(e.what());
        found.cause = nested_of(e);
    } catch (const std::nested_exception& e) {
        found.link.kind = bare_name(demangled(abi::__cxa_current_exception_type()));
        found.cause = e.nested_ptr();
    } catch (...) {
        // There is no object to ask here, so the runtime supplies the type and the message stays
        // empty.
        found.link.kind = bare_name(demangled(abi::__cxa_current_exception_type()));
    }
    return found;
}

}  // namespace

// std::current_exception() is null outside a handler, so a context is recorded only for an Error
// built while another exception is being handled.
Error::Error(const Place& where, const QString& message, std::exception_ptr cause)
    : std::runtime_error(message.toStdString()),
      _places{where},
      _cause(std::move(cause)),
      _context(std::current_exception())
{
}

void Error::passed_through(const Place& where)
{
    // Inserted in front, so the places run from the outermost one passed to the point of the
    // throw.
    _places.insert(_places.begin(), where);
}

std::vector<ChainLink> failure_chain(const std::exception_ptr& caught)
{
    std::vector<ChainLink> chain;
    std::vector<std::exception_ptr> seen;
    std::exception_ptr current = caught;
    ChainLink::Reached reached = ChainLink::Reached::Caught;
    // Pointers compare by the exception object they refer to, so a chain that leads back to an
    // earlier failure ends instead of looping. A null pointer gives an empty chain.
    while (current && std::find(seen.begin(), seen.end(), current) == seen.end()) {
        seen.push_back(current);
        Found found = inspect(current);
        found.link.reached = reached;
        chain.push_back(std::move(found.link));
        // The context is followed just when there is no cause, so a failure with both shows its
        // cause alone.
        if (found.cause) {
            current = found.cause;
            reached = ChainLink::Reached::Cause;
        } else {
            current = found.context;
            reached = ChainLink::Reached::Context;
        }
    }
    return chain;
}

QStringList failure_report(const std::exception_ptr& caught)
{
    QStringList lines;
    const auto add = [&lines](QString line) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        lines.append(line);
    };
    for (const ChainLink& link : failure_chain(caught)) {
        if (link.reached == ChainLink::Reached::Cause)
            add(QStringLiteral("caused by:"));
        else if (link.reached == ChainLink::Reached::Context)
            add(QStringLiteral("while handling:"));
        // A link may read "PortError: no answer", then "  at a.cpp:12", then "caused by:" and the
        // next link. A message of several lines is split, so that each list entry stays one line.
        const QString head = link.message.isEmpty() ? link.kind : link.kind + QStringLiteral(": ") + link.message;
        for (const QString& line : head.split(u'\n'))
            add(line);
        for (const Place& place : link.places)
            add(QStringLiteral("  at ") + place.file + u':' + QString::number(place.line));
    }
    return lines;
}

}  // namespace ostravel
