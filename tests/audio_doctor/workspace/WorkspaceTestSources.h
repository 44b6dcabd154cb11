#pragma once

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <memory>

namespace veldranix::audio_doctor::test
{

/** The sources the workspace's views are reviewed with: a 1 kHz sine in DRY A, pink noise in DRY B and, when
    withReverb, the sine rendered through the real ZamVerb plug-in (loaded in plug-in slot A) as WET A. The
    display positions show DRY A, DRY B and WET A. Returns false with an error when the render fails. Message
    thread. */
inline bool loadReviewSources (AudioDoctorWorkspaceState& state, bool withReverb, juce::String& error,
                               double seconds = 2.0)
{
    GeneratedSignalSpec sine;
    sine.type = "sine";
    sine.frequencyHz = 1000.0;
    sine.seconds = seconds;
    GeneratedSignalSpec pink;
    pink.type = "pink_noise";
    pink.seconds = seconds;

    state.sources[dryA] = std::make_unique<Asset> (generateSignal (sine));
    state.sources[dryB] = std::make_unique<Asset> (generateSignal (pink));
    state.displaySlots = { dryA, dryB, wetA };

    if (! withReverb)
        return true;

    auto& plugin = state.hostedPlugins[pluginA];
    if (! plugin.loadFromFile (juce::File ("/usr/lib/vst3/ZamVerb.vst3"), error))
        return false;

    auto result = plugin.renderOffline (*state.sources[dryA], nullptr, 2.0);
    if (result.error.isNotEmpty())
    {
        error = result.error;
        return false;
    }

    state.sources[wetA] = std::make_unique<Asset> (std::move (result.asset));
    state.renderReferences[pluginA] = std::make_unique<Asset> (*state.sources[dryA]);
    state.rendered[pluginA] = true;
    state.renderLatencySamples[pluginA] = result.latencySamples;
    state.renderTailSeconds[pluginA] = result.tailSeconds;
    state.refreshWetComparisons();
    return true;
}

} // namespace veldranix::audio_doctor::test
