#pragma once

#include "audio_doctor/engine/hosting/PluginModule.h"

#include <cstdint>

namespace veldranix::audio_doctor
{

/** What one plug-in slot of a job loaded and rendered, for the manifest. All empty, false
    or 0 until the slot fills them. */
struct JobPluginRecord
{
    bool rendered = false;
    juce::PluginDescription description;
    int latencySamples = 0;
    double tailSeconds = 0.0;
    juce::String channelMode; // how the render fed the channels ("stereo", "dual_mono", "mono_input_sum")
    bool stateLoaded = false;
    juce::String stateSource;
    juce::String statePath;
    juce::String stateHash;
    std::int64_t stateBytes = 0;
    juce::String stateLabel;
};

} // namespace veldranix::audio_doctor
