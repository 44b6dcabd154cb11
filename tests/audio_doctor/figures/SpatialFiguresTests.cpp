/*
 * Checks the 3-D spatial figures in two ways: by calling the helpers for shared scale, legend
 * text, series colours and panel duration directly, and by rendering whole images and examining
 * pixels, printed texts and scene counts. Picture tests start from a snapshot, change settings
 * step by step and compare each result with an image taken earlier, so the order of rendering and
 * changing matters. Series and snapshots hold plain pointers to assets, so a local asset has to
 * outlive the calls that use it. The PNG files written on the way are for viewing; the assertions
 * work on the images in memory.
 */
#include "Figure3dTestSignals.h"
#include "FigureLegibility.h"
#include "FigureTestAssets.h"

#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/SpatialFigures.h"
#include "audio_doctor/figures/TerrainCamera.h"

#include <gtest/gtest.h>

namespace veldranix::audio_doctor
{
namespace
{

    using test::Figure3dAssets;

    // Builds the least a scale test needs: a heatmap marked valid by hand with a chosen dB range
    // and a small cleared image, with no audio analysed.
    Asset assetWithRange (float floorDb, float ceilingDb)
    {
        Asset asset;
        asset.spatialHeatmap.valid = true;
        asset.spatialHeatmap.floorDb = floorDb;
        asset.spatialHeatmap.ceilingDb = ceilingDb;
        asset.spatialHeatmap.image = juce::Image (juce::Image::ARGB, 8, 8, true);
        return asset;
    }

    // The shared scale is the union of the ranges: -80..-10 and -70..0 give -80..0, the floor from
    // one source and the ceiling from the other, so taking either range whole would fail.
    TEST (SpatialFigureParts, SharedScaleRules)
    {
        const auto a = assetWithRange (-80.0f, -10.0f), b = assetWithRange (-70.0f, 0.0f),
                   c = assetWithRange (-50.0f, -49.5f);
        const std::vector<FigureSeries> two { { &a, "a", {}, 0 }, { &b, "b", {}, 1 } };

        const auto shared = sharedTerrainScale (two, true);
        EXPECT_TRUE (shared.valid);
        EXPECT_EQ (shared.floorDb, -80.0f);
        EXPECT_EQ (shared.ceilingDb, 0.0f);

        // Sharing has to be asked for and needs at least two series; otherwise the result is
        // marked not valid.
        EXPECT_FALSE (sharedTerrainScale (two, false).valid);
        EXPECT_FALSE (sharedTerrainScale ({ two[0] }, true).valid);

        const std::vector<FigureSeries> narrow { { &c, "c", {}, 0 }, { &c, "c", {}, 1 } };
        EXPECT_FALSE (sharedTerrainScale (narrow, true).valid); // within 1 dB

        // The range is wider than the other at both ends, so if it leaked in, the floor or the
        // ceiling would show it. Two series with one valid heatmap still give a valid scale: the
        // minimum of two counts the series passed in, not the usable heatmaps.
        auto invalid = assetWithRange (-200.0f, 50.0f);
        invalid.spatialHeatmap.valid = false;
        const std::vector<FigureSeries> withInvalid { two[0], { &invalid, "x", {}, 2 } };
        const auto fromValidOnly = sharedTerrainScale (withInvalid, true); // only the valid heatmap counts
        EXPECT_TRUE (fromValidOnly.valid);
        EXPECT_EQ (fromValidOnly.floorDb, -80.0f);
        EXPECT_EQ (fromValidOnly.ceilingDb, -10.0f);
    }

    // Band edges below 1000 Hz print as whole hertz, higher ones in thousands with a "k".
    // Fractions are cut, not rounded: 999.9 reads 999 and 12400 reads 12k.
    TEST (SpatialFigureParts, SeriesLegendTextsAndColours)
    {
        const auto bands = defaultBandHighlight();
        EXPECT_EQ (bandLegendText (bands.bands[0]), juce::String ("Low 20-200"));
        EXPECT_EQ (bandLegendText (bands.bands[1]), juce::String ("Mid 200-2k"));
        EXPECT_EQ (bandLegendText (bands.bands[2]), juce::String ("High 2k-20k"));
        EXPECT_EQ (bandLegendText ({ "x", "Air", 999.9f, 12400.0f, 0xFFFFFFFF, true }), juce::String ("Air 999-12k"));

        auto snapshot = test::makeSpatialSnapshot (spatialEnergyTerrain);
        // The first slot holds an asset without a heatmap, which must be skipped without moving
        // the others up: the first series returned keeps index 1, its own label and the second
        // colour. A source thus keeps its colour whichever others are drawable.
        Asset noHeatmap;
        snapshot.displayAssets[0] = &noHeatmap;
        snapshot.displayAssets[2] = &Figure3dAssets::get().burstWide;

        const auto check = [&] (FigureStyle style, juce::uint32 second, juce::uint32 third)
        {
            const FigureLook look { style };
            const auto series = spatialFigureSeries (snapshot, look);
            // Guards the indexing below. A failed ASSERT leaves only this lambda, so the remaining
            // styles are still checked.
            ASSERT_EQ (series.size(), 2u);
            EXPECT_EQ (series[0].seriesIndex, 1);
            EXPECT_EQ (series[0].label, snapshot.displayLabels[1]);
            EXPECT_EQ (series[0].colour, juce::Colour (second));
            EXPECT_EQ (series[1].colour, juce::Colour (third));
        };

        check (FigureStyle::dark, 0xFFFFD166, 0xFFE6335F);
        check (FigureStyle::light, 0xFFC26A00, 0xFFC2185B);
        check (FigureStyle::academic, 0xFFE76F00, 0xFFC2185B);
    }

    // Works on a copy because the kind is overwritten: the caller's snapshot stays as it was and
    // can be rendered again, and the kind argument wins over the one it carries.
    juce::Image render (int kind, const FigureSnapshot& source, FigureStyle style, int width = 1800, int height = 1100)
    {
        auto snapshot = source;
        snapshot.kind = kind;
        juce::Image image;
        return renderFigureImage (image, snapshot, style, width, height);
    }

    struct FigureCase
    {
        int kind;
        const char* name;
    };

    const FigureCase figureCases[] = { { spatialEnergyTerrain, "spatial_terrain" },
                                       { spatialImpression, "spatial_impression" } };

    // Every camera preset of both figures, dark and light: pictures for the reviewer. The panels hold
    // drawn surface pixels well above their empty background.
    TEST (SpatialFigurePictures, EveryCameraDarkAndLight)
    {
        for (const auto& figure : figureCases)
        {
            // Walks the presets as integers, so it covers them all only while their values run
            // without gaps from frontHigh to sideHigh.
            for (int camera = frontHigh; camera <= sideHigh; ++camera)
            {
                auto snapshot = test::makeSpatialSnapshot (figure.kind);
                snapshot.terrainCamera = camera;

                for (const bool dark : { true, false })
                {
                    const auto image = render (figure.kind, snapshot, dark ? FigureStyle::dark : FigureStyle::light);
                    test::writeFigure3dPng (image, juce::String (figure.name) + "_" + terrainCameraToken (camera)
                                                       + (dark ? "_dark" : "_light"));

                    // the stereo-width colours (cyan left burst, towards pink for the wide tail) show up
                    const auto body = juce::Rectangle<int> (100, 250, 1600, 600);
                    // The three counts are summed, so one colour alone can pass. 300 of the
                    // 960,000 pixels in the body is a low bar: it shows that a coloured surface
                    // was drawn, not how much of the panel it fills.
                    const auto tinted = test::countPixelsNear (image, body, juce::Colour (0xFF22D3EE), 90)
                                        + test::countPixelsNear (image, body, juce::Colour (0xFFFFD166), 90)
                                        + test::countPixelsNear (image, body, juce::Colour (0xFFE6335F), 90);
                    EXPECT_GT (tinted, 300) << figure.name << " camera " << camera << (dark ? " dark" : " light");
                }
            }
        }
    }

    // The academic and UI-dark styles, the mid band highlighted with a note, the tail window and a third source, a time
    // position with scales of their own, and one source at the renderer's smallest size: each legible with its pictures
    // drawn, and each showing what it was asked for.
    TEST (SpatialFigurePictures, StylesHighlightWindowsAndNotes)
    {
        for (const auto& figure : figureCases)
        {
            auto snapshot = test::makeSpatialSnapshot (figure.kind);
            // Taken before the snapshot is changed: these are the plain pictures that the
            // academic, UI-dark and highlighted versions are compared with further down.
            const auto light = render (figure.kind, snapshot, FigureStyle::light),
                       dark = render (figure.kind, snapshot, FigureStyle::dark);

            // each style in its own colours
            const auto academic =
                test::reviewFigure3d (snapshot, FigureStyle::academic, juce::String (figure.name) + "_academic");
            EXPECT_FALSE (test::samePixels (academic.image, light)) << figure.name;
            const auto uiDark =
                test::reviewFigure3d (snapshot, FigureStyle::uiDark, juce::String (figure.name) + "_uidark");
            EXPECT_FALSE (test::samePixels (uiDark.image, dark)) << figure.name;

            snapshot.bandHighlight = defaultBandHighlight();
            snapshot.bandHighlight.enabled = true;
            // With the outer bands switched off, only the middle one stays in focus.
            snapshot.bandHighlight.bands[0].active = false;
            snapshot.bandHighlight.bands[2].active = false;
            snapshot.processingNote =
                juce::String::fromUTF8 ("处理说明 / processing note: mid band highlighted, tail window");
            snapshot.timeWindow = 3;
            snapshot.terrainTimeReversed = true;
            snapshot.displayAssets[2] = &Figure3dAssets::get().burstWide; // a third source gets a panel of its own
            const juce::StringArray outOfFocus { bandLegendText (snapshot.bandHighlight.bands[0]),
                                                 bandLegendText (snapshot.bandHighlight.bands[2]) };

            for (const bool isDark : { true, false })
            {
                const auto name = juce::String (figure.name) + "_mid_band_tail" + (isDark ? "_dark" : "_light");
                const auto printed =
                    test::reviewFigure3d (snapshot, isDark ? FigureStyle::dark : FigureStyle::light, name, outOfFocus);
                // Both conditions are needed: the match finds the text among those printed, and
                // the elided flag rejects one that was shortened to fit.
                const auto printsWhole = [&] (const juce::String& text)
                {
                    const auto* line = test::findText (printed, [&] (const juce::String& t) { return t == text; });
                    return line != nullptr && ! line->elided;
                };

                EXPECT_EQ (printed.scenes.size(), 3u) << name;
                EXPECT_TRUE (printsWhole (snapshot.processingNote)) << name;
                EXPECT_TRUE (printsWhole (snapshot.displayLabels[2])) << name;
                EXPECT_TRUE (printsWhole (bandLegendText (snapshot.bandHighlight.bands[1]))) << name;
                // Compared with the plain picture of the same style, so the difference comes from
                // the settings and the added source, not from the palette.
                EXPECT_FALSE (test::samePixels (printed.image, isDark ? dark : light)) << name;
            }

            // Rendered before the next two settings change, as the reference for them. They change
            // together, so the comparison shows that the pair has an effect, not which one caused
            // it.
            const auto tail = render (figure.kind, snapshot, FigureStyle::dark);
            snapshot.timePositionSeconds = 0.3f;
            snapshot.sharedScale = false;
            const auto atTime =
                test::reviewFigure3d (snapshot, FigureStyle::dark, juce::String (figure.name) + "_time_0.3s_dark");
            EXPECT_FALSE (test::samePixels (atTime.image, tail)) << figure.name;

            // one source at the renderer's smallest size (below the smallest the program draws legibly): its one panel is
            // drawn and every text stays inside the image
            auto single = test::makeSpatialSnapshot (figure.kind);
            single.displayAssets[1] = nullptr;
            const auto small = test::printFigure (single, FigureStyle::light, 640, 420);
            test::writeFigure3dPng (small.image, juce::String (figure.name) + "_single_small_light");
            EXPECT_EQ (small.image.getBounds(), juce::Rectangle<int> (0, 0, 640, 420));
            EXPECT_EQ (small.scenes.size(), 1u) << figure.name;

            // Other legibility faults are tolerated at this size; only text reaching beyond the
            // image fails.
            for (const auto& fault : test::legibilityFaults (small, 0.0f, 0.0f))
                EXPECT_FALSE (fault.startsWith ("outside the image")) << figure.name << ": " << fault;
        }
    }

    TEST (SpatialFigurePictures, EmptySnapshotShowsItsMessageOnly)
    {
        FigureSnapshot empty;
        // The slot is filled, but with an asset that was never analysed, so the figure has to
        // notice the absent data rather than a null pointer.
        Asset silent;
        empty.displayAssets[0] = &silent;

        for (const auto& figure : figureCases)
        {
            const auto image = render (figure.kind, empty, FigureStyle::dark);
            test::writeFigure3dPng (image, juce::String (figure.name) + "_empty_dark");

            // no metrics strip and no panels: the lower part of the card is plain card fill
            EXPECT_EQ (test::countPixelsNear (image, { 200, 900, 1400, 120 }, juce::Colour (0xFF0A0D13), 2),
                       1400 * 120);
        }
    }

    // Needs exact equality, so nothing random or left over from the first render may reach the
    // second. The tests above that expect two pictures to differ depend on this: otherwise a
    // difference would prove nothing about the setting changed.
    TEST (SpatialFigurePictures, SameInputRendersIdenticallyTwice)
    {
        for (const auto& figure : figureCases)
        {
            auto snapshot = test::makeSpatialSnapshot (figure.kind);
            snapshot.bandHighlight = defaultBandHighlight();
            snapshot.bandHighlight.enabled = true;
            EXPECT_TRUE (test::samePixels (render (figure.kind, snapshot, FigureStyle::dark),
                                           render (figure.kind, snapshot, FigureStyle::dark)));
        }
    }

} // namespace
} // namespace veldranix::audio_doctor

// The terrain panels of the Spatial Energy Terrain share the longest source's time axis while the lengths are within
// a factor of eight (half a second beside two); a 2 s source beside an hour spans its own length on its panel.
TEST (SpatialFigures, TerrainPanelsOfFarApartLengthsEachSpanTheirOwnLength)
{
    // Two source lengths and the axis expected on each one's panel, in seconds.
    struct Case
    {
        double first, second, firstAxis, secondAxis;
    };
    // The ratios are 4, 8, 1800 and 1800 again. Exactly 8 still shares the longer axis, so the
    // limit is inclusive; the last two rows swap the sources to show that their order does not
    // matter.
    for (const auto& c : { Case { 0.5, 2.0, 2.0, 2.0 }, Case { 2.0, 16.0, 16.0, 16.0 },
                           Case { 2.0, 3600.0, 2.0, 3600.0 }, Case { 3600.0, 2.0, 3600.0, 2.0 } })
    {
        SCOPED_TRACE (juce::String (c.first) + " s beside " + juce::String (c.second) + " s");
        veldranix::audio_doctor::Asset a, b;
        // Only the durations are set, with no image and no valid flag, so the axis has to follow
        // from the lengths alone.
        a.spatialHeatmap.durationSeconds = c.first;
        b.spatialHeatmap.durationSeconds = c.second;
        const std::vector<veldranix::audio_doctor::FigureSeries> series { { &a, "A", {}, 0 }, { &b, "B", {}, 1 } };
        EXPECT_FLOAT_EQ (veldranix::audio_doctor::terrainPanelDuration (series, series[0]), (float) c.firstAxis);
        EXPECT_FLOAT_EQ (veldranix::audio_doctor::terrainPanelDuration (series, series[1]), (float) c.secondAxis);
    }
}
