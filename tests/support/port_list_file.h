#pragma once
// A port listing file in a temporary folder that OSTRAVEL_PORT_LIST names while the object lives
// (the variable's earlier value comes back when it goes). Tests rewrite it whenever a fake board
// comes or goes; the program reads it afresh at every listing.

#include "support/fake_board.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <vector>

namespace ostravel::test {

class PortListFile
{
public:
    // Starts with an empty listing.
    PortListFile();
    ~PortListFile();
    PortListFile(const PortListFile&) = delete;
    PortListFile& operator=(const PortListFile&) = delete;

    QString path() const;
    // Replaces the listing with `ports`; false when the file could not be written.
    bool write(const std::vector<FakePortInfo>& ports);
    // Lists the port of each board, in the order given.
    bool list(const std::vector<const FakeBoard*>& boards);

private:
    QTemporaryDir _dir;
    QByteArray _previous;
    bool _had_previous = false;
};

}  // namespace ostravel::test
