#pragma once
// Waiting in tests on a condition with a deadline, never on the clock alone.

#include <QDeadlineTimer>

#include <chrono>
#include <thread>

namespace ostravel::test {

// Checks `condition` about every millisecond until it holds (true) or `timeout_ms` has passed
// (false). Fine-grained, so that tests can also measure how soon something happened.
template <typename Condition>
bool wait_until(Condition condition, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace ostravel::test
