#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The fixed description of every analysis method ("analysisSettings" of the manifest). */
juce::var analysisSettingsToVar();

/** The spatial time window that the export settings record for a time position p >= 0 over the
    longest source: display start/end and analysis end, in single precision. */
struct JobTimeWindow
{
    float start = 0.0f;
    float end = 0.0f;
    float analysisEnd = 0.0f;
};

JobTimeWindow computeJobTimeWindow (float position, float longestSeconds, double sampleRate);

} // namespace veldranix::audio_doctor
