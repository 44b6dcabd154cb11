#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_doctor
{

/** The state a job gave one plug-in slot: a state file or base-64 text, with its provenance. */
struct PluginStateSource
{
    bool loaded = false;    // state bytes were read
    juce::String source;    // "statePath", "presetPath", "preset" or "pluginStateBase64"; empty when none
    juce::String path;      // full path of the state file; empty for base-64 state
    juce::String hash;      // hashMemoryBlock of the bytes
    std::int64_t bytes = 0; // number of state bytes
    juce::String label;     // display label of the state
    juce::MemoryBlock data; // the state bytes
};

} // namespace veldranix::audio_doctor
