#pragma once

#include <cstdint>

namespace veldranix::platform
{

/** A monotonic high-resolution clock for animation and playback time. */
class HighResolutionClock
{
public:
    /** Seconds since an arbitrary fixed point; never goes backwards. */
    static double nowSeconds() noexcept;
    /** Ticks of nowTicks() per second. */
    static std::int64_t ticksPerSecond() noexcept;
    static std::int64_t nowTicks() noexcept;
};

} // namespace veldranix::platform
