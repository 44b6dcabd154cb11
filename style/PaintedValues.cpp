/*
 * Compares a frame's values with the set kept before, as whole numbers of 1/65536.
 */
#include "style/PaintedValues.h"

#include <cmath>
#include <limits>

namespace
{
std::int64_t quantised (float value) noexcept
{
    // NaN never equals itself as a float; a number reserved for it lets a repeated NaN count as
    // unchanged.
    if (std::isnan (value))
        return std::numeric_limits<std::int64_t>::min();
    // Far beyond anything drawn: every such value is the same picture.
    const auto scaled = std::round ((double) value * 65536.0);
    if (scaled >= 9.0e18)
        return std::numeric_limits<std::int64_t>::max();
    if (scaled <= -9.0e18)
        return std::numeric_limits<std::int64_t>::min() + 1;
    return (std::int64_t) scaled;
}
} // namespace

bool PaintedValues::changed (const float* values, std::size_t count)
{
    next.resize (count);
    for (std::size_t i = 0; i < count; ++i)
        next[i] = quantised (values[i]);

    if (kept.size() == count && next == kept)
        return false;

    // Swapping keeps the storage of both vectors for later ticks.
    kept.swap (next);
    return true;
}
