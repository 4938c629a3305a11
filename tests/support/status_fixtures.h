#pragma once
// Readings and status records in the states the status poller leaves them in, for tests of
// what the status accessors and texts derive from them.

#include "ostravel/status/record.h"

#include <QString>

#include <functional>
#include <optional>

namespace ostravel::test {

// Changes a fresh status into the case a table row tests.
using StatusSetup = std::function<void(BoardStatus&)>;

// A reading answered with a value (empty counts), a sentence of ours, or a rejected answer.
Reading value(const QString& text);
Reading placeholder(const QString& text);
Reading unrecognised(const QString& text);
// `r` with its latest read refused.
Reading failed(Reading r, const QString& error = QStringLiteral("refused"));
// A reading never answered, after `times` time-outs.
Reading timed_out(int times);

// A configured Source read through: one subgroup, stereo (two streams), every setting read.
void read_through(BoardStatus& s);
// The same split in two subgroups, left and right.
void split_read_through(BoardStatus& s);
// The polled instance does not exist.
void absent_instance(BoardStatus& s);

// Optional values as short text for table rows: "-" for none.
QString opt(const std::optional<qint64>& v);
QString opt(const std::optional<QString>& v);
QString opt(const std::optional<bool>& v);

}  // namespace ostravel::test
