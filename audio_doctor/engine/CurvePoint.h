#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldranix::audio_doctor
{

/** One point of an analysis curve; the units are those of the curve (seconds/dB, Hz/dB, Hz/ms). */
struct CurvePoint
{
    float x = 0.0f;
    float y = 0.0f;
};

inline bool isFinitePoint (const CurvePoint& point) noexcept
{
    return std::isfinite (point.x) && std::isfinite (point.y);
}

/** The points of a curve that data files hold: those whose x and y are finite, in curve order. A point
    that could not be measured (a group delay where the WET shows no delay of its DRY reads not-a-number)
    is left out. */
inline std::vector<CurvePoint> finiteCurvePoints (const std::vector<CurvePoint>& points)
{
    std::vector<CurvePoint> finite;
    finite.reserve (points.size());
    std::copy_if (points.begin(), points.end(), std::back_inserter (finite), isFinitePoint);
    return finite;
}

} // namespace veldranix::audio_doctor
