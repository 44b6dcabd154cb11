#pragma once

#include <cstdint>

namespace veldranix::audio_doctor
{

/** Basic level statistics of an asset's buffer. */
struct AudioStats
{
    double sampleRate = 0.0;      // rate the statistics were computed at
    int channels = 0;             // channel count of the buffer
    std::int64_t samples = 0;     // samples per channel
    double durationSeconds = 0.0; // samples / sampleRate (0 when the rate is not positive)
    float peakDb = -120.0f;       // sample peak over all channels, dBFS
    float rmsDb = -120.0f;        // RMS over all channels and samples, dBFS
    float crestDb = 0.0f;         // peakDb - rmsDb
};

} // namespace veldranix::audio_doctor
