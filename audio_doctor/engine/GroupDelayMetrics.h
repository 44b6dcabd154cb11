#pragma once

#include "audio_doctor/engine/CurvePoint.h"

#include <vector>

namespace veldranix::audio_doctor
{

/** Summary of a group-delay curve over a frequency band, gated by the spectrum's level. */
struct GroupDelayMetrics
{
    bool valid = false;
    float meanMs = 0.0f;
    float meanAbsMs = 0.0f;
    float minMs = 0.0f;
    float maxMs = 0.0f;
    float peakAbsMs = 0.0f;
    float peakHz = 0.0f;
    float lowMeanMs = 0.0f;  // below 200 Hz
    float midMeanMs = 0.0f;  // 200 Hz up to below 2000 Hz
    float highMeanMs = 0.0f; // 2000 Hz and above
    int pointCount = 0;
    float minHz = 0.0f;
    float maxHz = 0.0f;
    float gateDb = -120.0f; // -120 when no gate applies

    // the points counted in each band: a band without points has no mean (its mean above stays 0)
    int lowPoints = 0, midPoints = 0, highPoints = 0;
};

/** Group-delay points within [loHz, hiHz] whose spectrum level reaches the loudest spectrum
    level of the band minus 45 dB (no gate when that level is not above -119 dB or the spectrum
    is empty). Invalid when no point counts. */
GroupDelayMetrics computeGroupDelayMetrics (const std::vector<CurvePoint>& groupDelay, float loHz, float hiHz,
                                            const std::vector<CurvePoint>& spectrum);

} // namespace veldranix::audio_doctor
