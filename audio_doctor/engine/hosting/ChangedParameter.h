#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** One parameter of a hosted plug-in whose value differs from its default (filled like
    ParameterInfo, with the name cut to 40 characters). Reports write displayValue; figure
    rows read valueText. */
struct ChangedParameter
{
    int index = 0;
    juce::String id;
    juce::String name;
    juce::String label;
    juce::String displayValue;
    juce::String valueText;
    float normalizedValue = 0.0f;
    bool nameUnavailable = false;
};

} // namespace veldranix::audio_doctor
