#pragma once

#include <cmath>

namespace veldranix::audio_doctor
{

/** The least-squares line through points added one at a time: the sums it needs and the slope they give. */
class LineFit
{
public:
    void add (double x, double y) noexcept
    {
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }

    double count() const noexcept { return n; }

    /** The slope, or 0 where the points do not spread along x by more than minimumSpread (n·Σx² − (Σx)²). */
    double slope (double minimumSpread) const noexcept
    {
        const double den = n * sxx - sx * sx;
        if (n < 2.0 || std::abs (den) <= minimumSpread)
            return 0.0;
        return (n * sxy - sy * sx) / den;
    }

private:
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
};

} // namespace veldranix::audio_doctor
