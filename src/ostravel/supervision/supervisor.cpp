#include "ostravel/supervision/supervisor_impl.h"

#include <chrono>

namespace ostravel {

double monotonic_seconds()
{
    // The board workers stamp their silence runs on this same clock.
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template class BasicSupervisor<at::BoardWorker>;

}  // namespace ostravel
