#pragma once
// The project's error base and the walk along a chain of failures.
//
// C++ keeps no trace of where an exception came from, so an `Error` carries its own: the
// place it was raised (`OSTRAVEL_THROW` or `OSTRAVEL_HERE` fill it in) and every place a
// catcher notes as it lets the failure travel on. It also carries its two links: the failure
// that explicitly caused it (`cause`, or the one that `std::throw_with_nested` wraps) and the
// failure that was being handled when it was made (`context`, taken automatically).
// `failure_chain` follows those links from a caught failure; it accepts any exception, an
// `Error` or not, and ends at the first failure it meets a second time.

#include <QString>
#include <QStringList>

#include <exception>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace ostravel {

// A line of source code, as the compiler names its file.
struct Place {
    QString file;
    int line = 0;
};

inline bool operator==(const Place& a, const Place& b) { return std::tie(a.file, a.line) == std::tie(b.file, b.line); }
inline bool operator!=(const Place& a, const Place& b) { return !(a == b); }
inline bool operator<(const Place& a, const Place& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); }

}  // namespace ostravel

// The place where it is written.
#define OSTRAVEL_HERE (::ostravel::Place{QString::fromUtf8(__FILE__), __LINE__})
// Throws `Type` (an `Error` or a class derived from it) raised here, with the given arguments
// after the place: OSTRAVEL_THROW(Error, "message") or OSTRAVEL_THROW(Error, "message", cause).
#define OSTRAVEL_THROW(Type, ...) throw Type(OSTRAVEL_HERE, __VA_ARGS__)

namespace ostravel {

class Error : public std::runtime_error
{
public:
    // `where`: the place it is raised. `cause`: the failure that led to it, or none. The
    // failure being handled while it is made, if any, becomes its context.
    Error(const Place& where, const QString& message, std::exception_ptr cause = nullptr);

    // The places it passed, from the outermost one a catcher noted to the place it was raised.
    const std::vector<Place>& places() const { return _places; }
    // Called by a catcher that lets the failure travel on: `where` becomes its outermost place.
    void passed_through(const Place& where);

    const std::exception_ptr& cause() const { return _cause; }
    // Links a cause after the failure was made; the chain walk survives a link that loops.
    void set_cause(std::exception_ptr cause) { _cause = std::move(cause); }
    const std::exception_ptr& context() const { return _context; }

private:
    std::vector<Place> _places;
    std::exception_ptr _cause;
    std::exception_ptr _context;
};

// One failure of a chain, as the walk found it.
struct ChainLink {
    enum class Reached { Caught, Cause, Context };
    Reached reached = Reached::Caught;  // how the walk came to it
    QString kind;                       // the bare class name, without namespaces
    QString message;                    // what() as UTF-8; empty for a failure without one
    std::vector<Place> places;          // an `Error`'s places; empty for any other failure
};

// The failures from `caught` on: each next one is its explicit cause when it names one, else
// the failure being handled when it was made. Stops at none or at the first repeat (identity,
// not equality). Empty for a null pointer. Never throws for any failure it is given.
std::vector<ChainLink> failure_chain(const std::exception_ptr& caught);

// The chain as readable lines: "Kind: message" (or "Kind"), "  at file:line" for each place,
// and "caused by:" or "while handling:" before each further failure. Line breaks inside a
// message become line breaks of the report; trailing white space is removed from every line.
QStringList failure_report(const std::exception_ptr& caught);

}  // namespace ostravel
