#pragma once
// The types that tests carry in their data tables and that no single test owns: standard types,
// and those that several tests table. Each is made known to Qt's type system exactly once. A
// declaration must come before the first use of its type in a file: an optimised build
// instantiates the type's id where a table first names it, and a later declaration no longer
// compiles. So a test includes this header before its tables and declares none of these types
// again; a type that only one test tables is declared in that test, before its first table.

#include "ostravel/control/configs.h"
#include "ostravel/supervision/discovery.h"
#include "support/status_fixtures.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// std::vector<QString> is also ostravel::Rereads and ostravel::RereadWords.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<QString>)
Q_DECLARE_METATYPE(std::optional<std::vector<QString>>)

Q_DECLARE_METATYPE(ostravel::PortDescription)
Q_DECLARE_METATYPE(std::vector<ostravel::PortDescription>)
Q_DECLARE_METATYPE(ostravel::test::StatusSetup)
Q_DECLARE_METATYPE(std::function<void(ostravel::SourceConfig&)>)
