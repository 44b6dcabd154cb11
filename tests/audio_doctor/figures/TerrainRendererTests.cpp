#include "Figure3dTestSignals.h"

#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veldranix::audio_doctor
{
namespace
{

    SpatialHeatmap uniformHeatmap (int width, int height, juce::uint8 alphaByte)
    {
        SpatialHeatmap heatmap;
        heatmap.valid = true;
        heatmap.floorDb = -90.0f;
        heatmap.ceilingDb = -20.0f;
        heatmap.image = juce::Image (juce::Image::ARGB, width, height, true);
        heatmap.image.clear (heatmap.image.getBounds(), juce::Colour (0xFF22D3EE).withAlpha (alphaByte));
        return heatmap;
    }

    TEST (TerrainProjection, PresetsAgainstHandComputedValues)
    {
        // area (100, 50, 1000, 500); time 0.5, frequency 0.25, height 0.4
        const juce::Rectangle<float> area (100.0f, 50.0f, 1000.0f, 500.0f);

        struct Case
        {
            int camera;
            float x, y;
        };
        const Case cases[] = {
            { frontHigh, 592.65f, 366.5f },    // 100+72+420*0.945+23.75 ; 520-87.5-66
            { frontLow, 598.9f, 370.25f },     // 100+74+420*0.97+17.5   ; 520-63.75-86
            { diagonal, 435.621875f, 291.5f }, // 100+60+201.25*0.8975+95 ; 520-152.5-76
            { sideLow, 388.746875f, 311.0f },  // 100+62+208.75*0.9425+30 ; 520-125-84
            { sideHigh, 403.6375f, 279.0f },   // 100+60+207.5*0.885+60   ; 520-175-66
            { 7, 435.621875f, 291.5f },        // unknown value: diagonal
            { -1, 435.621875f, 291.5f },
        };

        for (const auto& c : cases)
        {
            const auto p = projectTerrainPoint (area, 0.5f, 0.25f, 0.4f, c.camera);
            EXPECT_NEAR (p.x, c.x, 1.0e-3f) << "camera " << c.camera;
            EXPECT_NEAR (p.y, c.y, 1.0e-3f) << "camera " << c.camera;
        }

        // the origin of every preset sits at the inset on the base line
        const auto origin = projectTerrainPoint (area, 0.0f, 0.0f, 0.0f, frontHigh);
        EXPECT_NEAR (origin.x, 172.0f, 1.0e-3f);
        EXPECT_NEAR (origin.y, 520.0f, 1.0e-3f);
    }

    TEST (TerrainSampling, SmoothsAndNormalises)
    {
        SpatialHeatmap noImage;
        EXPECT_EQ (sampleHeatmapEnergy (noImage, 0.5f, 0.5f, {}), 0.0f);

        // uniform alpha: mean = max = a, result a^0.74
        const auto uniform = uniformHeatmap (20, 20, 204);
        EXPECT_NEAR (sampleHeatmapEnergy (uniform, 0.3f, 0.7f, {}), std::pow (0.8f, 0.74f), 1.0e-5f);

        // one opaque pixel at the centre of a 9 x 9 image: the 5 x 5 weights sum to 16,
        // so the mean is 1/16 and the energy 0.22 + 0.78/16
        auto spike = uniformHeatmap (9, 9, 0);
        spike.image.setPixelAt (4, 4, juce::Colour (0xFFFFD166));
        EXPECT_NEAR (sampleHeatmapEnergy (spike, 0.5f, 0.5f, {}), std::pow (0.22f + 0.78f / 16.0f, 0.74f), 1.0e-5f);

        // frequency fraction 1 reads the top row (row 0)
        auto topRow = uniformHeatmap (9, 9, 0);
        for (int x = 0; x < 9; ++x)
            topRow.image.setPixelAt (x, 0, juce::Colour (0xFFE6335F));
        EXPECT_GT (sampleHeatmapEnergy (topRow, 0.5f, 1.0f, {}), 0.5f);
        EXPECT_EQ (sampleHeatmapEnergy (topRow, 0.5f, 0.0f, {}), 0.0f);

        // a scale equal to the heatmap's own range leaves the energy unchanged (1.5625 x 0.64 = 1)
        const TerrainScale own { true, -90.0f, -20.0f };
        EXPECT_NEAR (sampleHeatmapEnergy (uniform, 0.5f, 0.5f, own), sampleHeatmapEnergy (uniform, 0.5f, 0.5f, {}),
                     1.0e-4f);

        // a scale that starts at the heatmap's ceiling flattens everything
        const TerrainScale above { true, -20.0f, 0.0f };
        EXPECT_EQ (sampleHeatmapEnergy (uniform, 0.5f, 0.5f, above), 0.0f);

        // a wider shared scale lowers the energy
        const TerrainScale wider { true, -120.0f, 0.0f };
        EXPECT_LT (sampleHeatmapEnergy (uniform, 0.5f, 0.5f, wider), sampleHeatmapEnergy (uniform, 0.5f, 0.5f, {}));
    }

    TEST (TerrainBands, EmphasisTintAndNeutralColour)
    {
        auto bands = defaultBandHighlight();
        EXPECT_EQ (bands.emphasisForFrequency (5000.0f), 1.0f); // highlighting off

        bands.enabled = true;
        bands.bands[1].active = false;
        bands.bands[2].active = false;

        struct Case
        {
            float hz;
            float emphasis;
        };
        const Case cases[] = {
            { 100.0f, 1.0f }, { 200.0f, 0.22f }, { 1000.0f, 0.22f }, { 30000.0f, 0.22f }, { 10.0f, 0.22f }
        };

        for (const auto& c : cases)
            EXPECT_FLOAT_EQ (bands.emphasisForFrequency (c.hz), c.emphasis) << c.hz;

        auto floorAlpha = bands;
        floorAlpha.inactiveAlpha = 0.0f;
        EXPECT_FLOAT_EQ (floorAlpha.emphasisForFrequency (1000.0f), 0.04f);

        auto noDim = bands;
        noDim.dimInactiveBands = false;
        EXPECT_EQ (noDim.emphasisForFrequency (1000.0f), 1.0f);

        auto noneActive = bands;
        noneActive.bands[0].active = false;
        EXPECT_EQ (noneActive.emphasisForFrequency (1000.0f), 1.0f);
        const juce::Colour base (0xFF336699);
        EXPECT_EQ (tintForBand (base, noneActive, 1000.0f, FigureLook { FigureStyle::dark }, 1.0f), base);

        // active band: towards the band colour by (0.55 s + 0.45) x overlayAlpha, at most 0.86
        EXPECT_EQ (tintForBand (base, bands, 100.0f, FigureLook { FigureStyle::dark }, 1.0f),
                   base.interpolatedWith (juce::Colour (0xFF4EA3FF), 0.55f));
        auto strong = bands;
        strong.overlayAlpha = 1.0f;
        EXPECT_EQ (tintForBand (base, strong, 100.0f, FigureLook { FigureStyle::dark }, 1.0f),
                   base.interpolatedWith (juce::Colour (0xFF4EA3FF), 0.86f));

        // inactive: towards the dark neutral by 1 - 0.22, alpha x 1.35 x 0.22 = 0.297 -> 76
        const auto dimmed = tintForBand (base, bands, 1000.0f, FigureLook { FigureStyle::dark }, 1.0f);
        EXPECT_EQ (dimmed.getAlpha(), 76);
        EXPECT_EQ (dimmed.withAlpha ((juce::uint8) 255), base.interpolatedWith (juce::Colour (0xFF101820), 0.78f));

        // inactive alpha 0 dims colours only to the 0.08 floor: alpha factor 0.18 -> 46
        EXPECT_EQ (tintForBand (base, floorAlpha, 1000.0f, FigureLook { FigureStyle::light }, 1.0f).getAlpha(), 46);
        EXPECT_EQ (tintForBand (base, noDim, 1000.0f, FigureLook { FigureStyle::dark }, 1.0f), base);

        // neutral colour: level clamps at 0.34 of the way, depth darkens
        EXPECT_EQ (outOfBandCellColour (FigureLook { FigureStyle::dark }, 5.0f, 0.0f),
                   outOfBandCellColour (FigureLook { FigureStyle::dark }, 50.0f, 0.0f));
        EXPECT_EQ (outOfBandCellColour (FigureLook { FigureStyle::light }, 0.0f, 0.0f),
                   juce::Colour (0xFFE8EDF3).interpolatedWith (juce::Colour (0xFF6B7280), 0.08f));
        EXPECT_LT (outOfBandCellColour (FigureLook { FigureStyle::dark }, 0.5f, 1.0f).getBrightness(),
                   outOfBandCellColour (FigureLook { FigureStyle::dark }, 0.5f, 0.0f).getBrightness());
    }

    TEST (TerrainGeometry, GridSizesAndTopFrequencies)
    {
        struct Case
        {
            int w, h, n, m;
        };
        const Case cases[] = { { 0, 0, 48, 56 },
                               { 1536, 512, 96, 102 },
                               { 300, 512, 48, 102 },
                               { 400, 200, 57, 56 },
                               { 700, 1000, 96, 118 } };

        for (const auto& c : cases)
        {
            const auto grid = terrainGridSize (c.w, c.h);
            EXPECT_EQ (grid.x, c.n) << c.w << "x" << c.h;
            EXPECT_EQ (grid.y, c.m) << c.w << "x" << c.h;
        }

        SpatialHeatmap heatmap;
        heatmap.maxFrequencyHz = 0.0f;
        EXPECT_EQ (terrainTopFrequency (heatmap), 24000.0f);
        heatmap.maxFrequencyHz = 800.0f;
        EXPECT_EQ (terrainTopFrequency (heatmap), 1000.0f);
        heatmap.maxFrequencyHz = 20000.0f;
        EXPECT_EQ (terrainTopFrequency (heatmap), 20000.0f);

        // the image's top row holds bin 511 of a 1024-point FFT
        heatmap.image = juce::Image (juce::Image::ARGB, 4, 512, true);
        heatmap.fftSize = 1024;
        EXPECT_FLOAT_EQ (heatmapImageTopFrequency (heatmap, 48000.0), 511.0f * 48000.0f / 1024.0f);
        EXPECT_FLOAT_EQ (heatmapImageTopFrequency (heatmap, 0.0), 20000.0f);
    }

    // The terrain places image rows by the asset's own sample rate: a 10 kHz tone at 48 kHz is found
    // at 10 kHz on the axis, not at the 12 kHz a 0..topHz reading of the image would give.
    TEST (TerrainGeometry, FrequencyAxisFollowsTheSampleRate)
    {
        const auto tone = generateSine (10000.0, 48000.0, 1.0, -6.0, 0.0, false);
        const auto& heatmap = tone.spatialHeatmap;
        ASSERT_TRUE (heatmap.valid);
        ASSERT_EQ (heatmap.maxFrequencyHz, 20000.0f);

        const auto imageTop = heatmapImageTopFrequency (heatmap, tone.sampleRate);
        const auto atTenKilohertz = sampleHeatmapEnergy (heatmap, 0.5f, 10000.0f / imageTop, {});
        const auto atTwelveKilohertz = sampleHeatmapEnergy (heatmap, 0.5f, 12000.0f / imageTop, {});
        const auto readAsTopHz = sampleHeatmapEnergy (heatmap, 0.5f, 10000.0f / heatmap.maxFrequencyHz, {});

        EXPECT_GT (atTenKilohertz, 0.6f);
        EXPECT_LT (atTwelveKilohertz, 0.5f * atTenKilohertz);
        EXPECT_LT (readAsTopHz, 0.5f * atTenKilohertz);
    }

} // namespace
} // namespace veldranix::audio_doctor
