/*
 * Renders the legend, terrain, risk-mark and detail-panel drawings into small off-screen images
 * and judges them by counting or sampling pixels. drawOn gives every check a fresh black canvas,
 * and untouched or countPixelsNear then tells whether and where something was painted. Most tests
 * pair a case that must draw with one that differs in a single input, such as width, source count
 * or band focus, so a failure points at that input. The last test runs a table of drawings over
 * awkward areas, cameras and data and checks how far their pixels stray.
 */
#include "FigureTestAssets.h"

#include "audio_doctor/figures/CriticalBandTerrain.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/ImpressionPlane.h"
#include "audio_doctor/figures/LayerFitFigure.h"
#include "audio_doctor/figures/SpatialFigures.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/figures/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace veldranix::audio_doctor
{
namespace
{

    // Opaque black on an RGB image survives filling unchanged, which is what lets untouched
    // compare with a tolerance of 0. Expected colours of translucent shapes are computed by
    // blending over this same colour.
    const juce::Colour paper (0xFF000000);

    // The callback runs after the fill and before the image is returned, so any pixel that differs
    // from paper was painted by the callback. Each call owns its own image, hence nothing carries
    // over between cases.
    juce::Image drawOn (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (paper);
        draw (g);
        return image;
    }

    // Counts pixels equal to paper and expects all of them. A drawing that painted nothing but
    // pure black would also pass as untouched, so use it only for drawings with visible colours.
    bool untouched (const juce::Image& image)
    {
        return test::countPixelsNear (image, image.getBounds(), paper, 0) == image.getWidth() * image.getHeight();
    }

    // Four bands in a 300 px legend: chips of (292 - 30) / 4 = 65.5 px, each led by a 30 px swatch.
    TEST (SpatialFigureDrawing, BandLegendChipsAndLimits)
    {
        BandHighlightSettings bands;
        bands.enabled = true;
        const juce::uint32 colours[4] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00 };

        for (int i = 0; i < 4; ++i)
            bands.bands.push_back (
                { "b" + juce::String (i), "B", 100.0f * (float) (i + 1), 100.0f * (float) (i + 2), colours[i], true });

        const auto image = drawOn (300, 40,
                                   [&] (juce::Graphics& g) {
            drawBandHighlightLegend (g, { 0, 0, 300, 40 }, bands, FigureLook { FigureStyle::dark });
        });

        for (int i = 0; i < 4; ++i)
        {
            // A chip of 65.5 px plus a 10 px gap gives the step of 75.5 px, after a 4 px margin.
            // Chip 1 therefore starts at 79.5 and its swatch ends at 109.5.
            const auto chipX = 4.0f + (float) i * 75.5f;
            const auto expected = paper.interpolatedWith (juce::Colour (colours[i]), 0.95f);
            // The sampled block stays inside the swatch to avoid half-covered edge pixels: for
            // chip 1 it starts at ceil(79.5) + 1 = 81 and ends before 108. All 378 pixels must
            // match.
            EXPECT_EQ (test::countPixelsNear (image, { (int) std::ceil (chipX) + 1, 12, 27, 14 }, expected, 3), 27 * 14)
                << i;
            // For chip 1 this looks at columns 76 and 77, inside the gap from 69.5 to 79.5. For
            // chip 0 it looks at columns 1 and 2 of the left margin.
            EXPECT_EQ (test::countPixelsNear (image, { (int) chipX - 3, 12, 2, 14 }, paper, 0), 28)
                << i; // the gap before it
        }

        // too small, disabled or without bands: nothing
        EXPECT_TRUE (untouched (drawOn (219, 40,
                                        [&] (juce::Graphics& g) {
            drawBandHighlightLegend (g, { 0, 0, 219, 40 }, bands, FigureLook { FigureStyle::dark });
        })));
        EXPECT_TRUE (untouched (drawOn (300, 23,
                                        [&] (juce::Graphics& g) {
            drawBandHighlightLegend (g, { 0, 0, 300, 23 }, bands, FigureLook { FigureStyle::dark });
        })));
        // The size goes back to the 300 x 40 that drew four chips above, so only the flag can
        // explain an empty image.
        bands.enabled = false;
        EXPECT_TRUE (untouched (drawOn (300, 40,
                                        [&] (juce::Graphics& g) {
            drawBandHighlightLegend (g, { 0, 0, 300, 40 }, bands, FigureLook { FigureStyle::dark });
        })));
    }

    TEST (SpatialFigureDrawing, ColourKeyNeedsRoom)
    {
        // Each refusal shortens one side of the 600 x 60 key drawn below and leaves enough room on
        // the other, so the height and width limits are tested separately.
        EXPECT_TRUE (untouched (drawOn (600, 41,
                                        [] (juce::Graphics& g) {
            drawImpressionColourKey (g, { 0, 0, 600, 41 }, FigureLook { FigureStyle::dark });
        })));
        EXPECT_TRUE (untouched (drawOn (279, 60,
                                        [] (juce::Graphics& g) {
            drawImpressionColourKey (g, { 0, 0, 279, 60 }, FigureLook { FigureStyle::dark });
        })));

        const auto key = drawOn (600, 60,
                                 [] (juce::Graphics& g) {
            drawImpressionColourKey (g, { 0, 0, 600, 60 }, FigureLook { FigureStyle::dark });
        });
        // the bar runs from cyan at the left through yellow to pink at the right (alpha 242)
        EXPECT_EQ (test::countPixelsNear (key, { 1, 12, 1, 1 },
                                          paper.interpolatedWith (juce::Colour (0xFF22D3EE), 242.0f / 255.0f), 2),
                   1);
        // The right end is checked only loosely, with strong red and little green. That is enough
        // to tell pink from both the yellow middle and the cyan start, without fixing the exact
        // gradient step at this pixel.
        EXPECT_GT (key.getPixelAt (598, 12).getRed(), 200);
        EXPECT_LT (key.getPixelAt (598, 12).getGreen(), 80);
    }

    // A heatmap without an image: every cell is skipped, but the box and its lines are drawn.
    TEST (SpatialFigureDrawing, TerrainWithoutImageDrawsItsFrame)
    {
        // The image member is left unset on purpose, while valid and a duration of 2 s let the
        // drawing get past a plain validity check.
        SpatialHeatmap heatmap;
        heatmap.valid = true;
        heatmap.durationSeconds = 2.0;
        const auto image = drawOn (800, 500,
                                   [&] (juce::Graphics& g)
                                   {
            drawTerrainSurface (g, { 50, 20, 700, 400 }, heatmap, 48000.0, 2.0f, FigureLook { FigureStyle::dark },
                                diagonal, false, {}, {}, {}, 0.0f, 1.0f, true, false);
        });
        EXPECT_FALSE (untouched (image));

        // the base corner of the box at (0, 0) is drawn in the edge colour
        const auto corner = projectTerrainPoint ({ 50, 20, 700, 400 }, 0.0f, 0.0f, 0.0f, diagonal);
        // Samples 20 px to the right of the projected corner, along the edge and away from the
        // joint. Paper has brightness 0, so anything above 0.2 must have been drawn.
        EXPECT_GT (image.getPixelAt ((int) corner.x + 20, (int) corner.y).getBrightness(), 0.2f);
    }

    // Builds one high-risk cell around 1 kHz lasting a second. Only the source count varies, so
    // callers can compare results that are otherwise identical.
    LayerFitResult riskyResult (int sources)
    {
        LayerFitResult result;
        result.summary.valid = true;
        result.summary.sourceCount = sources;
        LayerFitCell cell;
        cell.timeStartSeconds = 0.0f;
        cell.timeEndSeconds = 1.0f;
        cell.frequencyLowHz = 900.0f;
        cell.frequencyHighHz = 1100.0f;
        cell.energyDensityStem1Db = -10.0f;
        cell.maskingRiskIndex = 0.9f;
        result.cells.push_back (cell);
        return result;
    }

    TEST (LayerFitDrawing, FinsNeedTwoSourcesAndFocus)
    {
        const juce::Rectangle<float> plot (20, 20, 700, 400);
        // The level range in dB encloses the cell's -10 dB density, so the mark's height is not
        // decided by a value outside the scale.
        const std::pair<float, float> range (-82.0f, -7.0f);
        BandHighlightSettings none;

        auto fins = [&] (const LayerFitResult& result, const BandHighlightSettings& bands)
        {
            return drawOn (760, 460,
                           [&] (juce::Graphics& g) {
                drawBandTerrainRiskMarks (g, plot, result, FigureLook { FigureStyle::dark }, diagonal, false, range,
                                          bands);
            });
        };

        EXPECT_TRUE (untouched (fins (riskyResult (1), none)));
        EXPECT_FALSE (untouched (fins (riskyResult (2), none)));

        // With the first two default bands inactive, only the high band from 2000 Hz is in focus.
        // The cell ends at 1100 Hz and does not overlap it, so the marks that two sources produced
        // above must vanish.
        auto high = defaultBandHighlight();
        high.enabled = true;
        high.bands[0].active = false;
        high.bands[1].active = false; // the 1 kHz cell is out of focus
        EXPECT_TRUE (untouched (fins (riskyResult (2), high)));
    }

    TEST (LayerFitDrawing, DetailPanelShowsTheKeyAboveWidth960)
    {
        auto result = riskyResult (2);
        result.settings.figureType = "critical_band_crystal";
        const FigureSnapshot snapshot;

        // Captures result by reference, so the change of figureType further down takes effect in
        // later calls without rebuilding the lambda.
        auto panel = [&] (int width)
        {
            return drawOn (width, 188,
                           [&] (juce::Graphics& g) {
                drawLayerFitDetailPanel (g, { 0, 0, (float) width, 188 }, result, snapshot, {},
                                         FigureLook { FigureStyle::dark });
            });
        };

        // the key's box (0x85070C12 over black) takes the right-hand 520 px; its left padding is bare box
        const auto boxColour = paper.interpolatedWith (juce::Colour (0xFF070C12), (float) 0x85 / 255.0f);
        const auto narrow = panel (960), wide = panel (961);
        // The key's left edge is at 961 - 520 = 441, so this strip covers columns 444 to 451 and
        // holds 8 x 40 = 320 pixels. Moved 12 px left it covers 432 to 439, just outside the key.
        const juce::Rectangle<int> padding (961 - 520 + 3, 100, 8, 40);
        EXPECT_EQ (test::countPixelsNear (wide, padding, boxColour, 2), 320);
        EXPECT_EQ (test::countPixelsNear (narrow, padding, boxColour, 2), 0);
        EXPECT_EQ (test::countPixelsNear (wide, padding.translated (-12, 0), boxColour, 2), 0); // left of the key

        // 0.4 x 1400 = 560 px wide; the stored key is tested case-sensitively, so upper case shows none
        const juce::Rectangle<int> widePadding (1400 - 560 + 3, 100, 8, 40);
        // At 961 px, 0.4 of the width would be only about 384 px, and the 520 px applied. At 1400
        // px the share is the larger figure, so the strip starts at 843.
        EXPECT_EQ (test::countPixelsNear (panel (1400), widePadding, boxColour, 2), 320);
        result.settings.figureType = "CRITICAL_BAND_CRYSTAL";
        EXPECT_EQ (test::countPixelsNear (panel (1400), widePadding, boxColour, 2), 0);
    }

    TEST (LayerFitDrawing, OneSourceWarnsInTheWarningColour)
    {
        const FigureSnapshot snapshot;

        auto secondLine = [&] (int sources)
        {
            auto result = riskyResult (sources);
            const auto image = drawOn (1200, 188,
                                       [&] (juce::Graphics& g) {
                drawLayerFitDetailPanel (g, { 0, 0, 1200, 188 }, result, snapshot, {},
                                         FigureLook { FigureStyle::dark });
            });
            // The strip spans rows 40 to 73 across the full width, where the second text line
            // sits. A tolerance of 40 accepts antialiased glyph edges that have partly blended
            // with the background.
            return test::countPixelsNear (image, { 0, 40, 1200, 34 }, juce::Colour (0xFFFFD166), 40);
        };

        // Text coverage varies with the font, so the warning needs only a generous minimum, while
        // its absence with two sources can be checked exactly.
        EXPECT_GT (secondLine (1), 200);
        EXPECT_EQ (secondLine (2), 0);
    }

    // Degenerate areas and data (an empty heatmap with a NaN level, a cell of a negative band with its times reversed)
    // draw nothing harmful: no crash, no hang, nothing far from the area asked for.
    TEST (Figure3dRobustness, DegenerateAreasAndData)
    {
        SpatialHeatmap tiny;
        tiny.valid = true;
        tiny.durationSeconds = 0.0;
        tiny.maxFrequencyHz = -5.0f;
        // One red pixel gives the cell a colour to pick up, so its NaN level reaches the geometry
        // instead of the cell being skipped for lack of an image.
        tiny.image = juce::Image (juce::Image::ARGB, 1, 1, true);
        tiny.image.setPixelAt (0, 0, juce::Colours::red);
        SpatialHeatmapCell cell;
        cell.timeEndSeconds = 0.0f;
        cell.energyDb = std::numeric_limits<float>::quiet_NaN();
        tiny.cells.push_back (cell);

        Asset asset;
        asset.spatialHeatmap = tiny;
        // The series stores a pointer to asset, which must therefore outlive every drawing in the
        // table below.
        const FigureSeries series { &asset, "tiny", juce::Colours::red, 0 };

        LayerFitResult result;
        result.summary.valid = true;
        result.summary.sourceCount = 3;
        LayerFitCell odd;
        odd.bandIndex = -3;
        odd.timeStartSeconds = 5.0f;
        odd.timeEndSeconds = 4.0f;
        result.cells.push_back (odd);

        using Drawing = std::function<void (juce::Graphics&, juce::Rectangle<float>, int camera)>;
        const auto dark = FigureLook { FigureStyle::dark }, light = FigureLook { FigureStyle::light };
        const std::vector<std::pair<const char*, Drawing>> drawings {
            { "terrain surface", [&] (juce::Graphics& g, juce::Rectangle<float> area, int camera)
              {
            drawTerrainSurface (g, area, tiny, 48000.0, 0.0f, dark, camera, true, { true, 5.0f, 5.0f }, {}, {}, 2.0f,
                                9.0f, true, true);
             } },
            { "terrain panel", [&] (juce::Graphics& g, juce::Rectangle<float> area, int camera)
              { drawTerrainPanel (g, area, series, 0.0f, light, camera, false, {}, {}); } },
            { "impression panel", [&] (juce::Graphics& g, juce::Rectangle<float> area, int camera)
              { drawImpressionPanel (g, area, series, dark, 7, 3.0f, 2.0f, 1.0f, camera, {}, {}); } },
            { "band terrain", [&] (juce::Graphics& g, juce::Rectangle<float> area, int camera)
              { drawCriticalBandTerrainPanel (g, area, result, { series }, false, "t", dark, camera, true, {}); } },
            { "band terrain with bounce", [&] (juce::Graphics& g, juce::Rectangle<float> area, int camera)
              { drawCriticalBandTerrainPanel (g, area, result, { series }, true, "t", light, camera, false, {}); } },
            { "spatial metrics",
              [&] (juce::Graphics& g, juce::Rectangle<float> area, int) {
            drawSpatialMetrics (g, area, { series, series, series }, dark);
             } },
            { "detail panel", [&] (juce::Graphics& g, juce::Rectangle<float> area, int)
              { drawLayerFitDetailPanel (g, area, result, FigureSnapshot(), { series }, light); } },
            };

        // Each drawing on its own, in the middle of a canvas with room around it: the frame labels of a terrain may sit
        // beside its area, but nothing is drawn farther from it than a label is wide (a cell stretched by a NaN level or
        // a reversed time would be), and the drawings without labels of their own draw nothing in an empty area.
        constexpr int reach = 160;
        // An empty area, one of 3 x 2 px and a normal one. For the last, the reach of 160 px
        // extends to x 80..700 and y 40..560, which still leaves a border on the 780 x 620 canvas
        // where stray pixels would show.
        const juce::Rectangle<float> areas[] = { { 240, 200, 0, 0 }, { 240, 200, 3, 2 }, { 240, 200, 300, 200 } };

        for (const auto& area : areas)
        {
            for (const auto& [name, draw] : drawings)
            {
                // The camera is a plain int, so negative and very large numbers are passed as well
                // as small ones.
                for (int camera : { -4, 0, 1, 2, 3, 4, 99 })
                {
                    // Three areas, seven drawings and seven cameras make 147 images. The trace
                    // names the combination in any failure.
                    SCOPED_TRACE (juce::String (name) + " in " + area.toString() + ", camera " + juce::String (camera));
                    const auto image = drawOn (780, 620, [&] (juce::Graphics& g) { draw (g, area, camera); });
                    const auto near = area.getSmallestIntegerContainer().expanded (reach);
                    const auto drawnNear =
                        near.getWidth() * near.getHeight() - test::countPixelsNear (image, near, paper, 0);
                    const auto drawnAnywhere = image.getWidth() * image.getHeight()
                                               - test::countPixelsNear (image, image.getBounds(), paper, 0);
                    // The near rectangle lies wholly inside the canvas, so the two counts are
                    // equal exactly when no pixel was painted outside it.
                    EXPECT_EQ (drawnAnywhere, drawnNear);

                    // The exemption goes by the entry's name: the four with "terrain" in it may
                    // label an empty area. Renaming an entry can change which check it gets.
                    const auto labelled = juce::String (name).contains ("terrain");

                    if (area.isEmpty() && ! labelled)
                    {
                        EXPECT_TRUE (untouched (image));
                    }
                }
            }
        }
    }

} // namespace
} // namespace veldranix::audio_doctor
