#pragma once
// The role memory of one board as one line, for tests to compare.

#include "ostravel/controller/roles.h"

#include <QString>

namespace ostravel::test {

// The role memory of one key in one line: role ('*' when chosen), join name, carried mark,
// observed source ('-' for an absent identifier).
inline QString memory_line(const Roles& roles, const QString& key)
{
    QString out = roles.role(key) + (roles.chosen(key) ? "*" : "");
    const auto joined = roles.joined_to(key);
    out += " join=" + (joined ? '"' + *joined + '"' : QStringLiteral("-"));
    if (roles.carried_over(key))
        out += " carried";
    if (roles.observed(key))
        out += " observed=" + roles.observed_source(key).value_or(QStringLiteral("-"));
    return out;
}

}  // namespace ostravel::test
