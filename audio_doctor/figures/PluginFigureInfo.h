#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** What a figure shows of one plug-in slot. The figures read only `loaded` and `parameters`;
    the other fields travel with the snapshot for its other readers. */
struct PluginFigureInfo
{
    /** One changed parameter of the slot. */
    struct Parameter
    {
        juce::String name;
        juce::String valueText;       // the plug-in's own display text
        float normalisedValue = 0.0f; // 0..1
    };

    bool loaded = false;
    juce::String name;
    juce::String format;      // plug-in format name, "VST3"
    int latencySamples = 0;   // of the last render, 0 when not rendered
    double tailSeconds = 0.0; // tail of the last render, 0 when not rendered
    std::vector<Parameter> parameters;
};

} // namespace veldranix::audio_doctor
