/*
 * Pins down what a figure gets when its caller sets nothing, how band highlighting turns a
 * frequency into a drawing strength, and how terrain camera values map to text and back. The first
 * two tests compare defaults one by one, so changing a default means changing its expectation
 * here. The emphasis test keeps one settings object and alters it step by step, so each
 * expectation depends on the changes made above it.
 */
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/TerrainCamera.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (FigureSnapshotTest, Defaults)
{
    const FigureSnapshot s;

    for (auto* a : s.displayAssets)
        EXPECT_EQ (a, nullptr);

    for (const auto& p : s.pluginInfo)
    {
        EXPECT_FALSE (p.loaded);
        EXPECT_TRUE (p.parameters.empty());
    }

    EXPECT_EQ (s.kind, spectrumOverlay);
    EXPECT_EQ (s.title, "spectrum");
    EXPECT_EQ (s.displayLabels[0], "Dry");
    EXPECT_EQ (s.displayLabels[1], "Wet A");
    EXPECT_EQ (s.displayLabels[2], "Wet B");
    EXPECT_TRUE (s.processingNote.isEmpty());
    EXPECT_EQ (s.terrainCamera, diagonal);
    EXPECT_FALSE (s.terrainTimeReversed);
    EXPECT_FLOAT_EQ (s.yaw, -0.68f);
    EXPECT_FLOAT_EQ (s.pitch, 0.54f);
    EXPECT_EQ (s.timeWindow, full);
    EXPECT_FLOAT_EQ (s.timePositionSeconds, -1.0f);
    EXPECT_FLOAT_EQ (s.windowStartSeconds, -1.0f);
    EXPECT_FLOAT_EQ (s.windowEndSeconds, -1.0f);
    EXPECT_TRUE (s.sharedScale);
    EXPECT_FALSE (s.bandHighlight.enabled);
    EXPECT_TRUE (s.bandHighlight.dimInactiveBands);
    EXPECT_FLOAT_EQ (s.bandHighlight.inactiveAlpha, 0.22f);
    EXPECT_FLOAT_EQ (s.bandHighlight.overlayAlpha, 0.55f);
    // A new snapshot carries no bands at all; the three standard ones come from
    // defaultBandHighlight(), tested below.
    EXPECT_TRUE (s.bandHighlight.bands.empty());
    EXPECT_EQ (s.layerFit.figureType, "critical_band_terrain");
    EXPECT_EQ (s.stemLabels[2], "Stem 3");
    EXPECT_EQ (s.bounceAsset, nullptr);
    EXPECT_EQ (s.bounceLabel, "Auto Bounce Selected Stems");
    EXPECT_TRUE (s.autoBounce);
    EXPECT_EQ (s.layerFitFigure, "critical_band_terrain");
}

TEST (BandHighlight, DefaultBands)
{
    const auto d = defaultBandHighlight();
    EXPECT_FALSE (d.enabled);
    EXPECT_TRUE (d.dimInactiveBands);
    EXPECT_FLOAT_EQ (d.inactiveAlpha, 0.22f);
    EXPECT_FLOAT_EQ (d.overlayAlpha, 0.55f);
    // An assertion, since the loop below indexes three bands and would read past the end of a
    // shorter list.
    ASSERT_EQ (d.bands.size(), 3u);

    // Neighbouring bands share an edge: 200 Hz ends low and starts mid, 2000 Hz ends mid and
    // starts high.
    const struct
    {
        const char* key;
        const char* label;
        float lo, hi;
        juce::uint32 colour;
    } expected[] = {
        { "low", "Low", 20.0f, 200.0f, 0xFF4EA3FF },
        { "mid", "Mid", 200.0f, 2000.0f, 0xFFF3C64E },
        { "high", "High", 2000.0f, 20000.0f, 0xFFF05A7E },
    };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (d.bands[i].band, expected[i].key);
        EXPECT_EQ (d.bands[i].label, expected[i].label);
        EXPECT_FLOAT_EQ (d.bands[i].minHz, expected[i].lo);
        EXPECT_FLOAT_EQ (d.bands[i].maxHz, expected[i].hi);
        EXPECT_EQ (d.bands[i].colour, expected[i].colour);
        EXPECT_TRUE (d.bands[i].active);
    }

    // Enabled is set first to show that the overload taking a reference overwrites what the caller
    // had there.
    BandHighlightSettings out;
    out.enabled = true;
    defaultBandHighlight (out);
    EXPECT_FALSE (out.enabled);
    EXPECT_EQ (out.bands.size(), 3u);
}

TEST (BandHighlight, Emphasis)
{
    auto b = defaultBandHighlight();
    // False although all three bands are active, because highlighting as a whole is off.
    EXPECT_FALSE (b.hasActiveBand());
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (100.0f), 1.0f); // highlighting off

    b.enabled = true;
    b.bands[0].active = false; // only mid and high
    EXPECT_TRUE (b.hasActiveBand());
    // 100 Hz lies in the low band (20 to 200 Hz), now inactive, so it gets inactiveAlpha.
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (100.0f), 0.22f);
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (200.0f), 1.0f);    // 200 belongs to mid (upper edge exclusive)
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (20000.0f), 0.22f); // outside every band
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (10.0f), 0.22f);

    // Dimming has a floor: an alpha of 0 still gives 0.04, so inactive content never vanishes.
    b.inactiveAlpha = 0.0f;
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (100.0f), 0.04f);

    b.dimInactiveBands = false;
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (100.0f), 1.0f);

    // With no band active there is nothing to stand out, so emphasis returns to 1 even with
    // highlighting and dimming on.
    for (auto& band : b.bands)
        band.active = false;

    b.dimInactiveBands = true;
    EXPECT_FALSE (b.hasActiveBand());
    EXPECT_FLOAT_EQ (b.emphasisForFrequency (100.0f), 1.0f);
}

TEST (TerrainCameraTokens, RoundTripAndParsing)
{
    const std::pair<int, const char*> tokens[] = { { frontHigh, "front_high" },
                                                   { frontLow, "front_low" },
                                                   { diagonal, "diagonal" },
                                                   { sideLow, "side_low" },
                                                   { sideHigh, "side_high" } };

    for (const auto& t : tokens)
    {
        EXPECT_EQ (terrainCameraToken (t.first), t.second);
        EXPECT_EQ ((int) parseTerrainCamera (t.second), t.first);
    }

    // Numbers outside the five cameras fall back to diagonal, the snapshot's default.
    EXPECT_EQ (terrainCameraToken (7), "diagonal");
    EXPECT_EQ (terrainCameraToken (-1), "diagonal");
    // Parsing ignores case and outer spaces and takes a hyphen or space for the underscore.
    // Unknown text gives diagonal; "sideways" shows that a matching beginning is not enough.
    EXPECT_EQ (parseTerrainCamera ("  Front-High "), frontHigh);
    EXPECT_EQ (parseTerrainCamera ("SIDE LOW"), sideLow);
    EXPECT_EQ (parseTerrainCamera ("sideways"), diagonal);
    EXPECT_EQ (parseTerrainCamera (""), diagonal);
}
