/*
 * Reads the standard steady clock in whole nanoseconds and derives seconds from the same reading,
 * so tick and second values share one starting point.
 */
#include "platform/HighResolutionClock.h"

#include <chrono>

namespace veldranix::platform
{

std::int64_t HighResolutionClock::ticksPerSecond() noexcept { return 1000000000; }

std::int64_t HighResolutionClock::nowTicks() noexcept
{
    using namespace std::chrono;
    return duration_cast<nanoseconds> (steady_clock::now().time_since_epoch()).count();
}

double HighResolutionClock::nowSeconds() noexcept
{
    return static_cast<double> (nowTicks()) / static_cast<double> (ticksPerSecond());
}

} // namespace veldranix::platform
