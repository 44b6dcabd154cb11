#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** A snapshot of one parameter of a hosted plug-in's live instance. */
struct ParameterInfo
{
    int index = 0;                // position in the instance's flat parameter list
    juce::String id;              // the parameter's own id, else "param_<index>"
    juce::String name;            // at most 80 characters, trimmed; the id form when the plug-in gives none
    juce::String label;           // unit text, trimmed
    juce::String displayValue;    // the plug-in's text for the current value (or "<v x 100>%")
    juce::String valueText;       // the same text as displayValue
    float normalizedValue = 0.0f; // 0..1
    float defaultValue = 0.0f;
    bool nameUnavailable = false; // the plug-in gave an empty name
};

} // namespace veldranix::audio_doctor
