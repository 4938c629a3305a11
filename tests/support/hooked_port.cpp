/*
 * Wraps a real port so that a test can pause its thread or make its writes fail. Reads, writes and
 * bytes_waiting() go through pass_gate() before they reach the inner port. One condition variable
 * serves the gate, its arrival signal and held writes, so each wait has its own predicate and each
 * change wakes all waiters.
 */
#include "support/hooked_port.h"

#include <chrono>

namespace ostravel::test {

void HookedPort::Hooks::close_gate()
{
    std::lock_guard lock(guard);
    gate_closed = true;
}

void HookedPort::Hooks::open_gate()
{
    {
        std::lock_guard lock(guard);
        gate_closed = false;
    }
    opened.notify_all();
}

bool HookedPort::Hooks::wait_at_gate(int timeout_ms)
{
    std::unique_lock lock(guard);
    // Returns at once if a port has already arrived, and false on time-out.
    return opened.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return reached_gate; });
}

void HookedPort::Hooks::hold_writes()
{
    std::lock_guard lock(guard);
    writes_held = true;
}

void HookedPort::Hooks::release_writes()
{
    {
        std::lock_guard lock(guard);
        writes_held = false;
    }
    opened.notify_all();
}

void HookedPort::pass_gate()
{
    if (_passed)
        return;
    _passed = true;
    std::unique_lock lock(_hooks->guard);
    // Set even when the gate is open, and not reset afterwards.
    _hooks->reached_gate = true;
    _hooks->opened.notify_all();
    // Waiting releases the mutex, which open_gate() needs to let this thread go on.
    _hooks->opened.wait(lock, [this] { return !_hooks->gate_closed; });
}

QByteArray HookedPort::read(qint64 max)
{
    pass_gate();
    return _inner->read(max);
}

void HookedPort::write(const QByteArray& bytes)
{
    pass_gate();
    {
        std::unique_lock lock(_hooks->guard);
        _hooks->opened.wait(lock, [this] { return !_hooks->writes_held; });
    }
    // Read after the hold, so a test can hold a write, set this, and release it into the failure.
    if (_hooks->fail_writes)
        throw at::SerialError("Input/output error");
    _inner->write(bytes);
}

qint64 HookedPort::bytes_waiting()
{
    pass_gate();
    return _inner->bytes_waiting();
}

at::BoardWorker::PortOpener hooked_opener(const QString& device, std::shared_ptr<HookedPort::Hooks> hooks)
{
    return [open = at::BoardWorker::port_opener(device), hooks]() -> std::unique_ptr<at::SerialIo> {
        // Ports opened in turn share the hooks, but each has its own first pass through the gate.
        return std::make_unique<HookedPort>(open(), hooks);
    };
}

}  // namespace ostravel::test
