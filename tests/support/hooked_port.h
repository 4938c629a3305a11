#pragma once
// A serial port decorator for worker tests that need to stop the worker's thread at a chosen
// point (its first port operation, or any write) or fail one operation of an otherwise real port.

#include "ostravel/at/serial_io.h"
#include "ostravel/at/worker.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ostravel::test {

class HookedPort : public at::SerialIo
{
public:
    // Shared between the test and the port, which lives on the worker's thread.
    struct Hooks
    {
        std::mutex guard;
        std::condition_variable opened;
        bool gate_closed = false;        // the first port operation waits while this holds
        bool reached_gate = false;       // the worker's thread is waiting at the gate
        std::atomic<bool> fail_writes{false};
        bool writes_held = false;        // every write waits while this holds

        void close_gate();
        void open_gate();
        bool wait_at_gate(int timeout_ms);  // until the worker's thread is waiting there
        void hold_writes();
        void release_writes();
    };

    HookedPort(std::unique_ptr<at::SerialIo> inner, std::shared_ptr<Hooks> hooks)
        : _inner(std::move(inner)), _hooks(std::move(hooks))
    {
    }

    QByteArray read(qint64 max) override;
    void write(const QByteArray& bytes) override;
    qint64 bytes_waiting() override;
    void close() noexcept override { _inner->close(); }

private:
    void pass_gate();

    std::unique_ptr<at::SerialIo> _inner;
    std::shared_ptr<Hooks> _hooks;
    bool _passed = false;
};

// Opens `device` as a worker would, behind a HookedPort with `hooks`.
at::BoardWorker::PortOpener hooked_opener(const QString& device, std::shared_ptr<HookedPort::Hooks> hooks);

}  // namespace ostravel::test
