#pragma once
// A supervisor on fake workers, a fake port listing and a fake clock, with its log collected:
// tests set the ports and the time, tick, settle the workers' futures and read what happened.

#include "ostravel/supervision/supervisor_impl.h"
#include "support/fake_worker.h"

#include <stdexcept>

namespace ostravel::test {

using FakeSupervisor = BasicSupervisor<FakeWorker>;
using FakeRecord = BasicBoardRecord<FakeWorker>;

// A board in normal mode with its default identity.
inline PortDescription exact_port(const QString& device, const std::optional<QString>& serial)
{
    PortDescription port;
    port.device = device;
    port.vid = DEFAULT_VID;
    port.pid = DEFAULT_PID;
    port.serial_number = serial;
    return port;
}

// A board whose identifiers were changed, recognised by its product text.
inline PortDescription named_port(const QString& device, const std::optional<QString>& serial)
{
    PortDescription port = exact_port(device, serial);
    port.vid = 0x1234;
    port.pid = 0x0001;
    port.product = QStringLiteral("Ostravel ZB310");
    return port;
}

// Any other USB serial port.
inline PortDescription unknown_port(const QString& device, const std::optional<QString>& serial = {})
{
    PortDescription port = exact_port(device, serial);
    port.vid = 0x0403;
    port.pid = 0x6001;
    port.product = QStringLiteral("USB serial");
    return port;
}

inline PortDescription dfu_port(const QString& device, const std::optional<QString>& serial)
{
    PortDescription port = exact_port(device, serial);
    port.vid = DFU_VID;
    port.pid = DFU_PID;
    return port;
}

// A serial port that is not a USB device.
inline PortDescription plain_port(const QString& device)
{
    PortDescription port;
    port.device = device;
    return port;
}

struct SupervisorRig
{
    double now = 1000.0;       // the supervisor's clock
    double wait_now = 0.0;     // the clock wait_closed reads
    std::vector<PortDescription> ports;
    bool listing_fails = false;
    QStringList lines;         // everything logged, in order
    QStringList adopted;       // devices told to on_board
    FakeWorkers workers;
    FakeSupervisor supervisor{hooks()};

    FakeSupervisor::Hooks hooks()
    {
        FakeSupervisor::Hooks h;
        h.list_ports = [this] {
            if (listing_fails)
                throw std::runtime_error("listing failed");
            return ports;
        };
        h.open_worker = workers.opener();
        h.clock = [this] { return now; };
        h.log = [this](const QString& line) { lines << line; };
        h.on_board = [this](const QString& device) { adopted << device; };
        h.wait_clock = [this] { return wait_now; };
        return h;
    }

    void tick() { supervisor.tick(); }
    // The lines logged since the last call.
    QStringList take_lines()
    {
        QStringList taken = lines;
        lines.clear();
        return taken;
    }
    std::shared_ptr<const FakeRecord> board(const QString& key) const
    {
        for (const auto& record : supervisor.boards()) {
            if (record->key == key)
                return record;
        }
        return nullptr;
    }
    QStringList keys() const
    {
        QStringList out;
        for (const auto& record : supervisor.boards())
            out << record->key;
        return out;
    }
    // Connects the probe worker opened last on `device` and answers its "AT+CGMR" with `version`.
    std::shared_ptr<FakeWorker> answer_probe(const QString& device, const QString& version = QStringLiteral("1.2.3"))
    {
        auto worker = workers.last(device);
        worker->connect();
        worker->answer({QStringLiteral("+CGMR: \"") + version + u'"'});
        return worker;
    }
    // The state word of the record under `key`, or "(none)".
    QString state(const QString& key) const
    {
        const auto record = board(key);
        return record ? to_text(record->state) : QStringLiteral("(none)");
    }
    // Lists nothing for one tick, as if every port were unplugged; then lists them again.
    void unplug_for_a_tick()
    {
        const std::vector<PortDescription> kept = ports;
        ports = {};
        tick();
        ports = kept;
    }
    // Probes every listed port and adopts each, over two ticks; their workers, in listing order.
    std::vector<std::shared_ptr<FakeWorker>> adopt_listed()
    {
        tick();
        std::vector<std::shared_ptr<FakeWorker>> adopted_workers;
        for (const PortDescription& port : ports)
            adopted_workers.push_back(answer_probe(port.device));
        tick();
        return adopted_workers;
    }
    // Probes and adopts a board on `device`, over two ticks.
    std::shared_ptr<FakeWorker> adopt(const QString& device, const QString& version = QStringLiteral("1.2.3"))
    {
        tick();
        auto worker = answer_probe(device, version);
        tick();
        return worker;
    }
};

}  // namespace ostravel::test
