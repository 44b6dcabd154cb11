#pragma once

namespace veldranix::audio_doctor
{

/** Decay and space metrics of an asset. A time of 0 means "not measured".
    The direct window (20 ms) and early boundary (80 ms) are constants of the analysis. */
struct ReverbSpaceMetrics
{
    bool valid = false;
    float onsetSeconds = 0.0f;
    float tailEndSeconds = 0.0f;
    float directEnergyDb = -120.0f;
    float earlyEnergyDb = -120.0f;
    float lateEnergyDb = -120.0f;
    float drrDb = 0.0f;          // direct-to-reverberant ratio
    float earlyLateDb = 0.0f;
    float rt20Seconds = 0.0f;
    float rt30Seconds = 0.0f;
    float rt60Seconds = 0.0f;
    float stereoCorrelation = 0.0f;
    float sideToMidDb = 0.0f;
};

/** RT60 as estimated from the measured decay: twice RT30 when RT30 was measured, else three
    times RT20 when RT20 was, else 0 (no estimate). */
inline float estimatedRt60Seconds (const ReverbSpaceMetrics& r) noexcept
{
    return r.rt30Seconds > 0.0f ? 2.0f * r.rt30Seconds : (r.rt20Seconds > 0.0f ? 3.0f * r.rt20Seconds : 0.0f);
}

/** The measured decay the RT60 estimate comes from, by the same rule: "RT30", "RT20", or empty
    when there is no estimate. */
inline const char* rt60DerivedFrom (const ReverbSpaceMetrics& r) noexcept
{
    return r.rt30Seconds > 0.0f ? "RT30" : (r.rt20Seconds > 0.0f ? "RT20" : "");
}

} // namespace veldranix::audio_doctor
