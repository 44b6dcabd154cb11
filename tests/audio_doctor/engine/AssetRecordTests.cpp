#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/AssetJson.h"
#include "audio_doctor/engine/LevelAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

TEST (AssetRecord, DefaultAssetHoldsTheDocumentedDefaults)
{
    const Asset a;
    EXPECT_EQ (a.buffer.getNumChannels(), 0);
    EXPECT_EQ (a.buffer.getNumSamples(), 0);
    EXPECT_EQ (a.sampleRate, 48000.0);
    EXPECT_EQ (a.stats.sampleRate, 0.0);
    EXPECT_EQ (a.stats.peakDb, -120.0f);
    EXPECT_EQ (a.stats.rmsDb, -120.0f);
    EXPECT_EQ (a.stats.crestDb, 0.0f);
    EXPECT_FALSE (a.reverbSpace.valid);
    EXPECT_FALSE (a.dynamics.valid);
    EXPECT_FALSE (a.editMetadata.valid);
    EXPECT_FALSE (a.spatialHeatmap.valid);
    EXPECT_FALSE (a.generated);
    EXPECT_EQ (a.generatedSignalSpec.type, "impulse");
    EXPECT_EQ (a.spatialHeatmap.minFrequencyHz, 20.0f);
    EXPECT_EQ (a.spatialHeatmap.maxFrequencyHz, 20000.0f);
    EXPECT_EQ (a.spatialHeatmap.floorDb, -90.0f);
    EXPECT_EQ (a.spatialHeatmap.ceilingDb, 0.0f);
    for (const auto& image : a.spectrograms)
        EXPECT_TRUE (image.isNull());
    EXPECT_TRUE (a.spatialHeatmap.image.isNull());
}
