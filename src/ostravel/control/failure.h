#pragma once
// Naming a failure caught from code the runner calls (a step's functions, a success hook, the
// command channel) so that it can be reported instead of escaping into the event loop.

#include <QString>
#include <QStringList>

#include <exception>

namespace ostravel {

struct FailureReport {
    QString kind;     // the failure's type, such as "std::runtime_error"
    QString message;  // its text, possibly empty

    // The message, or the kind when the message is empty.
    QString detail() const { return message.isEmpty() ? kind : message; }
    // The report as log lines: "kind: message", or the kind alone.
    QStringList lines() const;
};

// Describes the failure held by `failure`; never throws.
FailureReport describe_failure(const std::exception_ptr& failure) noexcept;

}  // namespace ostravel
