#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

/** The values a component's picture is drawn from, kept from one timer tick to the next. A tick whose values are
    all the same as those of the last frame asked for would paint the same pixels, and so asks for none: an idle
    window then paints nothing. Values are compared to 1/65536 (a smoothed value creeping towards its target by
    less than that moves nothing on the screen); a value that is not a number compares equal only to another.
    Message thread only; after the first tick the kept values are reused without allocating. */
class PaintedValues
{
public:
    /** True when values differ from those kept (or none are kept yet), and keeps them. */
    bool changed (std::initializer_list<float> values) { return changed (values.begin(), values.size()); }
    bool changed (const float* values, std::size_t count);

    /** The next call of changed answers true. */
    void forget() noexcept { kept.clear(); }

private:
    std::vector<std::int64_t> kept;
    std::vector<std::int64_t> next;
};
