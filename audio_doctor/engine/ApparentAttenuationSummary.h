#pragma once

namespace veldranix::audio_doctor
{

/** Summary of the apparent-attenuation series (target RMS envelope minus reference RMS envelope). */
struct ApparentAttenuationSummary
{
    bool valid = false;
    int pointCount = 0;
    float meanDeltaDb = 0.0f;
    float meanAbsDeltaDb = 0.0f;
    float maxReductionDb = 0.0f;
    float maxExpansionDb = 0.0f;
    float peakReductionSeconds = 0.0f;
    float peakExpansionSeconds = 0.0f;
    /** Why there is no point when there is none (empty when valid): a level is compared only where both sound. */
    const char* reason = "";
};

} // namespace veldranix::audio_doctor
