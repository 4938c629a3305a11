#pragma once
// The port listing of a test whose fake boards come and go by themselves, from threads of their
// own: every change is made under one lock and written to the port-list file whole, so that the
// program never reads a listing half changed.

#include "support/fake_board.h"
#include "support/port_list_file.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace ostravel::test {

class LivePortList
{
public:
    explicit LivePortList(PortListFile& file) : _file(file) {}

    // Lists `port` (replacing an entry with the same device path, else at the end).
    void show(const FakePortInfo& port);
    void hide(const QString& device);
    // Any number of changes, written as one listing.
    void change(const std::function<void(std::vector<FakePortInfo>& ports)>& edit);
    std::vector<FakePortInfo> ports() const;

private:
    PortListFile& _file;
    mutable std::mutex _lock;
    std::vector<FakePortInfo> _ports;
};

}  // namespace ostravel::test
