#pragma once
// A port-list file for OSTRAVEL_PORT_LIST: tests describe the ports the program should see
// (fake boards on pseudo-terminals among them) and rewrite the file whenever a port comes or goes.
// The variable is set while the file object lives and restored when it goes.

#include "ostravel/discovery.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <vector>

namespace ostravel::test {

// The JSON text of `ports` in the listing file's format.
QByteArray port_list_json(const std::vector<PortDescription>& ports);

// A port of a board in normal mode with its default identity.
PortDescription board_port(const QString& device, const QString& serial);

class PortListFile
{
public:
    PortListFile();
    ~PortListFile();
    PortListFile(const PortListFile&) = delete;
    PortListFile& operator=(const PortListFile&) = delete;

    QString path() const;
    // Replaces the file's contents with `ports`; false when the file could not be written.
    bool write(const std::vector<PortDescription>& ports);

private:
    QTemporaryDir _dir;
    QByteArray _previous;
    bool _had_previous = false;
};

}  // namespace ostravel::test
