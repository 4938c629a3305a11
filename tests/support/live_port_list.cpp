/*
 * Keeps a list of fake ports and rewrites the port-list file after each edit. show() and hide()
 * both go through change(), which holds the lock across edit and write.
 */
#include "support/live_port_list.h"

#include <algorithm>

namespace ostravel::test {

void LivePortList::show(const FakePortInfo& port)
{
    change([&](std::vector<FakePortInfo>& ports) {
        const auto same = std::find_if(ports.begin(), ports.end(),
                                       [&](const FakePortInfo& p) { return p.device == port.device; });
        // Replaced in place, so the port keeps its position in the listing.
        if (same != ports.end())
            *same = port;
        else
            ports.push_back(port);
    });
}

void LivePortList::hide(const QString& device)
{
    change([&](std::vector<FakePortInfo>& ports) {
        ports.erase(std::remove_if(ports.begin(), ports.end(),
                                   [&](const FakePortInfo& p) { return p.device == device; }),
                    ports.end());
    });
}

void LivePortList::change(const std::function<void(std::vector<FakePortInfo>&)>& edit)
{
    const std::lock_guard<std::mutex> lock(_lock);
    // The edit must not call this object's methods: the mutex is not recursive. If it throws, the
    // file is not written.
    edit(_ports);
    _file.write(_ports);
}

std::vector<FakePortInfo> LivePortList::ports() const
{
    const std::lock_guard<std::mutex> lock(_lock);
    return _ports;
}

}  // namespace ostravel::test
