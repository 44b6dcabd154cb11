#pragma once

#include "audio_doctor/engine/Asset.h"

#include <memory>

namespace veldranix::audio_doctor::test
{

/** A short stereo asset (a quiet ramp, not analysed) with a name, a source path and a rate. */
inline std::unique_ptr<Asset> makePlainAsset (const juce::String& name, const juce::String& sourcePath = {},
                                              double sampleRate = 48000.0, int samples = 4800)
{
    auto asset = std::make_unique<Asset>();
    asset->name = name;
    asset->sourcePath = sourcePath;
    asset->sampleRate = sampleRate;
    asset->buffer.setSize (2, samples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples; ++i)
            asset->buffer.setSample (channel, i, 0.1f * (float) i / (float) samples);
    return asset;
}

} // namespace veldranix::audio_doctor::test
