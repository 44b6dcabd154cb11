#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/common/ScopedTempFolder.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace veldranix::audio_doctor::project_test
{

inline juce::File gainBundle() { return juce::File (VELDRANIX_TEST_GAIN_VST3); }
inline juce::File zamBundle (const char* name)
{
    return juce::File ("/usr/lib/vst3").getChildFile (juce::String (name) + ".vst3");
}

using TempFolder = veldranix::test::ScopedTempFolder;

/** An analysed stereo sine. */
inline std::unique_ptr<Asset> makeSine (const juce::String& name, double hz, double seconds = 0.5,
                                        double rate = 48000.0, float amplitude = 0.5f)
{
    auto asset = std::make_unique<Asset>();
    asset->name = name;
    asset->sourcePath = "/nowhere/" + name;
    asset->sampleRate = rate;
    const auto length = (int) (seconds * rate);
    asset->buffer.setSize (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            asset->buffer.setSample (ch, i,
                                     amplitude * (ch == 0 ? 1.0f : 0.7f)
                                         * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    asset->analyse();
    return asset;
}

/** Loads a gain plug-in bundle into plug-in slot A with its "Gain" parameter set, renders DRY A
    through it into WET A and records the render and the output gain as the workspace does. */
inline void renderGainIntoWetA (AudioDoctorWorkspaceState& state, const juce::File& bundle, float gain,
                                double outputGainDb)
{
    juce::String error;
    auto& plugin = state.hostedPlugins[0];
    EXPECT_TRUE (loadCheckedPluginBundle (plugin, bundle, bundle.getFullPathName(), error)) << error;
    EXPECT_TRUE (plugin.setParameter ("Gain", gain, error)) << error;
    juce::MemoryBlock captured;
    EXPECT_TRUE (plugin.captureState (captured, error)) << error;
    auto result = plugin.renderOffline (*state.sources[dryA], &captured, 0.0);
    EXPECT_TRUE (result.error.isEmpty()) << result.error;
    state.sources[wetA] = std::make_unique<Asset> (std::move (result.asset));
    state.renderReferences[0] = std::make_unique<Asset> (*state.sources[dryA]); // the input, kept as a render keeps it
    state.rendered[0] = true;
    state.renderedDescriptions[0] = result.description;
    state.renderLatencySamples[0] = result.latencySamples;
    state.renderTailSeconds[0] = result.tailSeconds;
    state.outputGainDb[0] = outputGainDb;
}

/** FNV-1a over the samples of a buffer (bit exact). */
inline juce::String bufferHash (const juce::AudioBuffer<float>& buffer)
{
    std::uint64_t hash = contentHashInitialValue;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        hash = fnv1a64Update (hash, buffer.getReadPointer (ch), sizeof (float) * (size_t) buffer.getNumSamples());
    return hashToHexText (hash);
}

/** Every file and folder under a folder (hidden ones included) with the hash of each file. */
inline std::map<juce::String, juce::String> treeHashes (const juce::File& folder)
{
    std::map<juce::String, juce::String> hashes;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        hashes[entry.getFile().getRelativePathFrom (folder)] =
            entry.isDirectory() ? juce::String ("dir") : sourceHashForPath (entry.getFile().getFullPathName());
    return hashes;
}

} // namespace veldranix::audio_doctor::project_test
