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

} // namespace veldranix::audio_doctor
