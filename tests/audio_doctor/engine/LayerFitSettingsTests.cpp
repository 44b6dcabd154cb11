// The band layout a Layer Fit figure type asks for: the crystals are drawn on the 24 Bark bands,
// every other figure keeps the scale and count it was given.
#include "audio_doctor/engine/LayerFitSettings.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (LayerFitSettings, CrystalFiguresUseTheTwentyFourBarkBands)
{
    struct Case
    {
        const char* figureType;
        bool crystal;
    };
    const Case cases[] = {
        { "critical_band_crystal", true },
        { "dodecahedron_crystal", true },
        { "critical_band_terrain", false },
        { "terrain", false },
        { "spatial_image", false },
        { "Dodecahedron Crystal", false }, // option forms are resolved by their readers first
        { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.figureType);
        LayerFitSettings settings;
        settings.figureType = c.figureType;
        settings.criticalBandScale = "erb";
        settings.criticalBandMode = "erb";
        settings.criticalBandCount = 32;

        applyFigureTypeBands (settings);

        EXPECT_EQ (settings.figureType, juce::String (c.figureType));
        EXPECT_EQ (settings.criticalBandCount, c.crystal ? 24 : 32);
        EXPECT_EQ (settings.criticalBandScale, c.crystal ? "bark_24" : "erb");
        EXPECT_EQ (settings.criticalBandMode, c.crystal ? "bark_24" : "erb");
    }
}
