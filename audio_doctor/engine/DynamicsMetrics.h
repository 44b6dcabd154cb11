#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Dynamics metrics of an asset (RMS percentiles and transient/sustain ratio). */
struct DynamicsMetrics
{
    bool valid = false;
    float rmsRangeDb = 0.0f;
    float rmsP10Db = -120.0f;
    float rmsP50Db = -120.0f;
    float rmsP90Db = -120.0f;
    float transientToSustainDb = 0.0f; // 0 where there is no ratio (sustainSilent)
    // The sustain window is empty or silent (more than 60 dB below the transient): a ratio against silence is no
    // level, and transientToSustainReason says why there is none.
    bool sustainSilent = false;
    const char* transientToSustainReason = ""; // empty when the ratio was measured
    float onsetSeconds = 0.0f;
    float transientWindowStartSeconds = 0.0f;
    float transientWindowEndSeconds = 0.0f;
    float sustainWindowStartSeconds = 0.0f;
    float sustainWindowEndSeconds = 0.0f;
    float actualTransientWindowStartSeconds = 0.0f;
    float actualTransientWindowEndSeconds = 0.0f;
    float actualSustainWindowStartSeconds = 0.0f;
    float actualSustainWindowEndSeconds = 0.0f;
    juce::String warning; // explains a shortened window; exported only when not empty
};

} // namespace veldranix::audio_doctor
