/*
 * Points the port listing variable at a file in a temporary folder and puts the earlier
 * environment back at the end.
 */
#include "support/port_list_file.h"

#include "ostravel/supervision/discovery.h"
#include "support/port_list.h"

#include <QFile>

namespace ostravel::test {

PortListFile::PortListFile()
{
    // qgetenv gives an empty array for both an unset and an empty variable, so this flag tells the
    // destructor whether to restore or unset it.
    _had_previous = qEnvironmentVariableIsSet(PORT_LIST_VARIABLE);
    _previous = qgetenv(PORT_LIST_VARIABLE);
    // Written first, so that the variable does not name a file still to be made.
    write({});
    qputenv(PORT_LIST_VARIABLE, QFile::encodeName(path()));
}

PortListFile::~PortListFile()
{
    if (_had_previous)
        qputenv(PORT_LIST_VARIABLE, _previous);
    else
        qunsetenv(PORT_LIST_VARIABLE);
}

QString PortListFile::path() const
{
    return _dir.filePath(QStringLiteral("ports.json"));
}

bool PortListFile::write(const std::vector<FakePortInfo>& ports)
{
    return write_port_list(path(), ports);
}

bool PortListFile::list(const std::vector<const FakeBoard*>& boards)
{
    std::vector<FakePortInfo> ports;
    for (const FakeBoard* board : boards)
        ports.push_back(board->port_info());
    return write(ports);
}

}  // namespace ostravel::test
