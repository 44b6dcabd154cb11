#pragma once

#include "audio_doctor/engine/Asset.h"

#include "audio_doctor/engine/hosting/PluginModule.h"

namespace veldranix::audio_doctor
{

/** What an offline render through a hosted plug-in produced. Moved, not copied. */
struct OfflineRenderResult
{
    Asset asset;                         // the analysed two-channel WET; default when the render failed
    juce::String error;                  // empty on success
    juce::PluginDescription description; // the plug-in that rendered; empty on failure
    int latencySamples = 0;              // reported after preparation, never below 0
    double tailSeconds = 0.0;            // tail rendered after the dry audio
    juce::String channelMode;            // how the channels were fed (renderChannelModeName); empty on failure

    OfflineRenderResult() = default;
    OfflineRenderResult (OfflineRenderResult&&) = default;
    OfflineRenderResult& operator= (OfflineRenderResult&&) = default;
    OfflineRenderResult (const OfflineRenderResult&) = delete;
    OfflineRenderResult& operator= (const OfflineRenderResult&) = delete;
};

} // namespace veldranix::audio_doctor
