#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** One analysis band of the Layer Fit layout, in ascending frequency order. */
struct CriticalBand
{
    float lowHz = 0.0f;
    float highHz = 0.0f;
    float barkLow = 0.0f;
    float barkHigh = 0.0f;
    juce::String scale; // "bark_24", "erb_like" or "log_like"
};

} // namespace veldranix::audio_doctor
