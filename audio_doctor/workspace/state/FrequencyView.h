#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The frequency range the spectral views of the workspace show, with its short label ("20-20k",
    "200-2.0k"). */
struct FrequencyView
{
    float minHz = 20.0f;
    float maxHz = 20000.0f;
    juce::String label;
};

} // namespace veldranix::audio_doctor
