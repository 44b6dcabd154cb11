/*
 * Renders figures from snapshots and checks the resulting pixels, along with the layout, title,
 * text and saving functions behind them. The usual path is to fill a FigureSnapshot, draw it
 * through render or renderFigureImage, and then compare whole images or count pixels of a palette
 * colour inside a rectangle. Those rectangles come from the same layout functions the renderer is
 * tested against, so a geometry change moves the drawing and the expectation together. Snapshots
 * refer to their assets by pointer, so an asset must outlive the drawing that uses it. Two tests
 * also write PNG files into the figure output folder.
 */
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/ComboFigures.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/MetricStrips.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SignalGenerator.h"

#include "FigureTestAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace veldranix::audio_doctor;

namespace
{
// Starts from a null image on each call, so the result has pixels of its own and no earlier
// drawing can leak into it. Tests about drawing in place or about threads call renderFigureImage
// directly, because there the state of the target image matters.
juce::Image render (const FigureSnapshot& s, FigureStyle style, int w = 1200, int h = 800)
{
    juce::Image image;
    renderFigureImage (image, s, style, w, h);
    return image;
}

// Pairs a style with the colour expected at the bare edge of its figures. The name goes into
// failure messages and into the file names of the sample PNGs, so it has to stay usable in a file
// name.
struct StyleCase
{
    const char* name;
    FigureStyle style;
    juce::uint32 background;
};

// The colours are written as ARGB with a full alpha of 0xFF, since they are compared with ==
// against pixels read from RGB images, which are opaque.
const StyleCase styleCases[] = {
    { "light", FigureStyle::light, 0xFFF4F7FB },
    { "academic", FigureStyle::academic, 0xFFF7F8FA },
    { "dark", FigureStyle::dark, 0xFF05070B },
    { "uidark", FigureStyle::uiDark, 0xFF0C1118 },
};

// Columns (x) and mean rows of the pixels of one colour inside an area.
struct ColourTrace
{
    // Storing the sum and the count keeps the mean exact until it is read: matches at rows 10, 11
    // and 12 are stored as (33, 3) and give 11. Columns without a match have no entry, so the size
    // of the map is the number of columns the colour reaches.
    std::map<int, std::pair<double, int>> columns; // x -> (sum of y, count)

    // Returns -1 for a column without a match, a value no mean row inside an image can take. The
    // lookup uses find because operator[] would insert an empty entry and then divide zero by
    // zero.
    double meanY (int x) const
    {
        auto it = columns.find (x);
        return it == columns.end() ? -1.0 : it->second.first / it->second.second;
    }
};

// Scans the area column by column; the right and bottom edges are exclusive. The tolerance applies
// to each channel separately and is inclusive: with 20, a channel wanted at 100 matches from 80 to
// 120. This lets antialiased edge pixels count as part of a curve.
ColourTrace traceColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    ColourTrace trace;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto c = image.getPixelAt (x, y);

            if (std::abs ((int) c.getRed() - colour.getRed()) <= tolerance
                && std::abs ((int) c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs ((int) c.getBlue() - colour.getBlue()) <= tolerance)
            {
                // The first match in a column creates the entry as (0, 0), so no separate
                // initialisation is needed.
                auto& column = trace.columns[x];
                column.first += y;
                ++column.second;
            }
        }

    return trace;
}
} // namespace

// A request below the minimum is raised to 640 x 420 on both sides, while 1800 x 900 passes
// through unchanged.
TEST (FigureRenderer, ImageSizes)
{
    FigureSnapshot s;
    const auto small = render (s, FigureStyle::dark, 100, 100);
    EXPECT_EQ (small.getWidth(), 640);
    EXPECT_EQ (small.getHeight(), 420);
    EXPECT_EQ (small.getFormat(), juce::Image::RGB);

    const auto large = render (s, FigureStyle::light, 1800, 900);
    EXPECT_EQ (large.getWidth(), 1800);
    EXPECT_EQ (large.getHeight(), 900);
}

// The limits apply to each side on its own: 2^30 x 500 becomes 8192 x 500, with the height
// untouched. Without the cap this request would need about 1.6 TB at three bytes per pixel.
TEST (FigureRenderer, OversizedRequestsAreCapped)
{
    FigureSnapshot s;
    s.kind = reverbSpace;
    const auto image = render (s, FigureStyle::light, 1 << 30, 500);
    EXPECT_EQ (image.getWidth(), 8192);
    EXPECT_EQ (image.getHeight(), 500);

    // Negative sides are treated like sides that are too small and give the minimum size.
    const auto negative = render (s, FigureStyle::light, -5, -1);
    EXPECT_EQ (negative.getWidth(), 640);
    EXPECT_EQ (negative.getHeight(), 420);
}

// Both probes lie outside the title and the panels. The second one, (799, 599), is the very last
// pixel of an 800 x 600 image, so a fill that stops one row or column short is caught.
TEST (FigureRenderer, BackgroundOfEachStyle)
{
    FigureSnapshot s;

    for (const auto& c : styleCases)
    {
        const auto image = render (s, c.style, 800, 600);
        EXPECT_EQ (image.getPixelAt (3, 3), juce::Colour (c.background)) << c.name;
        EXPECT_EQ (image.getPixelAt (799, 599), juce::Colour (c.background)) << c.name;
    }
}

// Covers the rules that turn internal names into titles. CamelCase and snake_case are split into
// words, 2_5D becomes 2.5D, and some names gain the layer fit prefix. Spelling matters:
// dodecahedron_crystal gets the prefix but DodecahedronCrystal does not. Free text such as "My
// figure 2" and the empty string come back unchanged.
TEST (FigureRenderer, DisplayTitles)
{
    const std::pair<const char*, const char*> cases[] = {
        { "DodecahedronCrystal", "Dodecahedron Crystal" },
        { "dodecahedron_crystal", "Layer Fit / Fusion - Dodecahedron Crystal" },
        { "critical_band_crystal", "Layer Fit / Fusion - Critical Band Crystal" },
        { "layer_fit_fusion", "Layer Fit / Fusion" },
        { "ReverbSpace2_5D", "Reverb / Space 2.5D" },
        { "GroupDelay", "Group Delay" },
        { "SpectrumOverlay", "Spectrum Overlay" },
        { "CriticalBandCrystal", "Layer Fit / Fusion - Critical Band Crystal" },
        { "LayerFitSpatialImage", "Layer Fit / Fusion - Spatial Image" },
        { "reverb_space", "Reverb Space" },
        { "spectrum", "Spectrum" },
        { "Thesis Figure - spatial_heatmap", "Thesis Figure - Spatial Heatmap" },
        { "Thesis Figure - cst", "Thesis Figure - CST" },
        { "My figure 2", "My figure 2" },
        { "SpectrogramABC2_5D", "Spectrogram A/B/C 2.5D" },
        { "SpatialTerrain", "Spatial Terrain" },
        { "SpatialImage", "Spatial Image" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (figureDisplayTitle (c.first).toStdString(), std::string (c.second)) << c.first;
}

// The two values next to the valid range are tried: -1 and figureKindCount, which is one past the
// last kind. Only the kind changes between renders, so title and data cannot cause a difference.
TEST (FigureRenderer, OutOfRangeKindsDrawTheSpectrumOverlay)
{
    auto s = test::makeRichSnapshot (spectrumOverlay);
    const auto overlay = render (s, FigureStyle::dark);

    for (int kind : { figureKindCount, -1 })
    {
        s.kind = kind;
        EXPECT_TRUE (test::samePixels (render (s, FigureStyle::dark), overlay)) << kind;
    }
}

TEST (FigureRenderer, EveryKindHasItsOwnDrawingPrintLayoutAndImageRule)
{
    // every value of FigureKind draws a figure no other kind draws, has a print layout and shows analysis images
    // unless it is one of the single charts; the values next to the kinds have neither a drawing nor a layout of
    // their own
    const int singleCharts[] = { spectrumOverlay,  transientEnvelope, groupDelay,    reverbSpace,
                                 dynamicsResponse, layeringSpectrum,  harmonicFusion };
    // Keeps each image drawn so far, so that a new kind is compared with all the kinds before it
    // and each pair is checked once.
    std::vector<juce::Image> drawn;

    for (int kind = 0; kind < figureKindCount; ++kind)
    {
        // The same title is set for each kind, so a difference has to come from the figure itself.
        // For spectrumOverlay and harmonicFusion that difference is just the chart title inside
        // the panel.
        auto s = test::makeRichSnapshot (kind);
        s.title = "Figure";
        const auto image = render (s, FigureStyle::light, 900, 600);
        for (const auto& other : drawn)
            EXPECT_FALSE (test::samePixels (image, other)) << "kind " << kind;
        drawn.push_back (image);

        EXPECT_TRUE (figureHasPrintLayout (s)) << kind;
        const bool singleChart =
            std::find (std::begin (singleCharts), std::end (singleCharts), kind) != std::end (singleCharts);
        EXPECT_EQ (figureShowsAnalysisImages (kind), ! singleChart) << kind;
    }

    // This asks for the layout rule alone, not for a drawing: an unknown kind still draws the
    // spectrum overlay, yet it reports no print layout.
    for (int kind : { -1, figureKindCount })
    {
        FigureSnapshot s;
        s.kind = kind;
        EXPECT_FALSE (figureHasPrintLayout (s)) << kind;
    }
}

TEST (FigureRenderer, EachStyleDrawsAFigureOfItsOwn)
{
    // the style the caller names is the style drawn: no two of the four draw the same figure
    const auto s = test::makeRichSnapshot (spectrumOverlay);

    for (const auto& a : styleCases)
        for (const auto& b : styleCases)
        {
            // Compares addresses to skip a style paired with itself. The remaining 4 x 3 = 12
            // ordered pairs must differ.
            if (&a != &b)
            {
                EXPECT_FALSE (test::samePixels (render (s, a.style, 900, 600), render (s, b.style, 900, 600)))
                    << a.name << " " << b.name;
            }
        }
}

// uiDark counts as a dark style as well, so isDark is true for two styles, while isUiDark and
// isAcademic are true for one each.
TEST (FigureRenderer, LookOfEachStyle)
{
    struct Case
    {
        FigureStyle style;
        bool dark, uiDark, academic;
    };
    const Case cases[] = {
        { FigureStyle::light, false, false, false },
        { FigureStyle::academic, false, false, true },
        { FigureStyle::dark, true, false, false },
        { FigureStyle::uiDark, true, true, false },
    };

    for (const auto& c : cases)
    {
        const FigureLook look { c.style };
        EXPECT_EQ (look.isDark(), c.dark);
        EXPECT_EQ (look.isUiDark(), c.uiDark);
        EXPECT_EQ (look.isAcademic(), c.academic);
        // Compares addresses, not colours: the look must refer to the very palette object that
        // forStyle returns, so a copy with equal colours would fail.
        EXPECT_EQ (&look.palette(), &FigurePalette::forStyle (c.style));
    }
}

// Print is the academic style and thesis figures in any style, for the kinds with a print layout; a print
// layout is 1000 units wide at every image size up to 2:1 (a wider image is laid out 500 units high), while the
// screen layout stays 1800 x 900 scaled by the smaller ratio, never below 0.75.
TEST (FigureRenderer, PrintLayoutKeepsTheTextsShareOfTheWidth)
{
    // The thesis flag is passed on as the snapshot's forPrint. Either that flag or the academic
    // style is enough for print, but the last two rows show that a kind without a print layout
    // stays on the screen layout whichever of them is set.
    struct Case
    {
        int kind;
        bool thesis;
        FigureStyle style;
        bool print;
    };
    const Case cases[] = {
        { spectrumOverlay, false, FigureStyle::academic, true },
        { spectrumOverlay, false, FigureStyle::light, false },
        { spectrumOverlay, false, FigureStyle::dark, false },
        { spectrumOverlay, false, FigureStyle::uiDark, false },
        { spectrumOverlay, true, FigureStyle::dark, true },
        { transientEnvelope, true, FigureStyle::light, true },
        { harmonicFusion, false, FigureStyle::academic, true },
        { layeringSpectrum, true, FigureStyle::dark, true },
        { spectrogramABC, true, FigureStyle::academic, true },
        { groupDelay, false, FigureStyle::academic, true },
        { dynamicsResponse, true, FigureStyle::dark, true },
        { reverbSpace, false, FigureStyle::academic, true },
        { dynamicsApparentDucking, true, FigureStyle::light, true },
        { reverbSpaceCombo, true, FigureStyle::academic, true },
        { spatialEnergyTerrain, true, FigureStyle::dark, true },
        { layerFitFusion, false, FigureStyle::academic, true },
        { figureKindCount, false, FigureStyle::academic, false },
        { -1, true, FigureStyle::dark, false },
    };

    for (const auto& c : cases)
    {
        FigureSnapshot s;
        s.kind = c.kind;
        s.forPrint = c.thesis;
        EXPECT_EQ (figureIsForPrint (s, c.style), c.print) << c.kind << " " << c.thesis << " " << (int) c.style;
    }

    // Worked for 3840 x 1080: the screen scale is the smaller of 3840 / 1800 = 2.13 and 1080 / 900
    // = 1.2, so 1.2; the print scale is the smaller of 3840 / 1000 = 3.84 and 1080 / 500 = 2.16,
    // so 2.16. At 900 x 1600 the screen ratio of 0.5 is lifted to 0.75, but print keeps 0.9
    // because that floor does not apply there.
    struct Size
    {
        int w, h;
        float screen, print;
    };
    const Size sizes[] = { { 1280, 720, 0.75f, 1.28f },       { 1800, 900, 1.0f, 1.8f },   { 1800, 1050, 1.0f, 1.8f },
                           { 3840, 2160, 2.1333333f, 3.84f }, { 3840, 1080, 1.2f, 2.16f }, { 900, 1600, 0.75f, 0.9f } };

    for (const auto& size : sizes)
    {
        EXPECT_NEAR (figureLayoutScale (size.w, size.h), size.screen, 1.0e-4f) << size.w << "x" << size.h;
        EXPECT_NEAR (figureLayoutScale (size.w, size.h, true), size.print, 1.0e-4f) << size.w << "x" << size.h;
    }

    // 8 pt on a page 16 cm wide is 1.76 % of the width as an em; the face sets its lines 1.16 em high
    EXPECT_NEAR (figurePrintTextHeight (8.0f) * FigureText::emPerHeight(), 1000.0f * 8.0f / 453.54f, 0.05f);
    // The check before this one multiplies by the same function, so it would still pass if both
    // factors were off in opposite directions. Pinning the ratio near 0.859 rules that out.
    EXPECT_NEAR (FigureText::emPerHeight(), 1.0f / 1.164f, 0.03f);
}

TEST (FigureRenderer, RendersOnTwoThreadsAtOnceMatchSequentialRenders)
{
    // a light academic render and a UI-dark render side by side: neither may take the other's colours
    const auto a = test::makeRichSnapshot (groupDelayCombo);
    const auto b = test::makeRichSnapshot (cstSpectrogram);
    // The reference images are drawn one after the other before a thread starts, so they cannot be
    // affected by the concurrency being tested.
    const auto expectedA = render (a, FigureStyle::academic, 1000, 700);
    const auto expectedB = render (b, FigureStyle::uiDark, 1000, 700);

    // An overlap in time is a matter of chance, so the pair is run three times to make a shared
    // colour or cache more likely to show.
    for (int round = 0; round < 3; ++round)
    {
        juce::Image imageA, imageB;
        // Each thread writes to an image of its own and only reads its const snapshot. Both are
        // joined before the images are compared, as the lambdas hold references to locals of this
        // loop body.
        std::thread first ([&] { renderFigureImage (imageA, a, FigureStyle::academic, 1000, 700); });
        std::thread second ([&] { renderFigureImage (imageB, b, FigureStyle::uiDark, 1000, 700); });
        first.join();
        second.join();

        EXPECT_TRUE (test::samePixels (imageA, expectedA)) << round;
        EXPECT_TRUE (test::samePixels (imageB, expectedB)) << round;
    }
}

// Draws the same snapshot twice into separate images. Other tests here compare images pixel by
// pixel and depend on this: a random or time-based element in a drawing would break them too.
TEST (FigureRenderer, SameSnapshotSamePixels)
{
    for (int kind = 0; kind <= 14; ++kind)
    {
        const auto s = test::makeRichSnapshot (kind);
        EXPECT_TRUE (
            test::samePixels (render (s, FigureStyle::dark, 1000, 700), render (s, FigureStyle::dark, 1000, 700)))
            << "kind " << kind;
    }

    const auto s = test::makeRichSnapshot (spectrogramABC);
    EXPECT_TRUE (
        test::samePixels (render (s, FigureStyle::academic, 1000, 700), render (s, FigureStyle::academic, 1000, 700)));
}

// The snapshot has no assets, so what is left is the title and the empty panel. In a 900 x 600
// image the panel rectangle keeps 28 pixels to the sides and the bottom: 28 + 844 = 872 and 74 +
// 498 = 572.
TEST (FigureRenderer, EmptySnapshotShowsTitleAndFrame)
{
    for (int kind = 0; kind <= 11; ++kind)
    {
        FigureSnapshot s;
        s.kind = kind;
        const auto image = render (s, FigureStyle::dark, 900, 600);
        const auto& palette = FigurePalette::forStyle (FigureStyle::dark);

        // Text is antialiased, so the title is counted with a tolerance of 40. The panel fill in
        // the next check is flat and must match exactly.
        EXPECT_GT (test::countPixelsNear (image, { 28, 28, 844, 42 }, palette.ink, 40), 200) << kind;         // title
        EXPECT_GT (test::countPixelsNear (image, { 28, 74, 844, 498 }, palette.panelFill, 0), 10000) << kind; // panel
    }
}

TEST (FigureRenderer, UnanalysedAssetsDrawEmptyFigures)
{
    // assets that were never analysed: no curves, no images, default statistics
    const Asset blank;
    // Unlike blank, this asset does go through analyse, on two channels of 4800 zero samples, so
    // its results come from digital silence instead of from defaults.
    Asset silent;
    silent.buffer.setSize (2, 4800);
    silent.buffer.clear();
    silent.analyse();

    for (int kind = 0; kind <= 14; ++kind)
    {
        FigureSnapshot s;
        s.kind = kind;
        // The slots mix both assets, and the stem list ends in a null pointer. What is tested is
        // that each kind gets through the drawing with such input; the width check merely confirms
        // that an image came back.
        s.displayAssets = { &blank, &silent, &blank };
        s.stemAssets = { &silent, &blank, nullptr };

        for (bool dark : { false, true })
        {
            const auto image = render (s, dark ? FigureStyle::dark : FigureStyle::light, 800, 600);
            EXPECT_EQ (image.getWidth(), 800) << kind;
        }
    }
}

TEST (FigureRenderer, SineSpectrumPeaksAtOneKilohertz)
{
    const auto& assets = test::FigureTestAssets::get();
    // Works on a copy, because the shared test assets must keep their harmonic peaks for the other
    // tests and for the second half of this one.
    auto sine = assets.sine1k;
    sine.harmonicPeaks.clear(); // markers would cover the curve's top

    FigureSnapshot s;
    s.kind = spectrumOverlay;
    s.displayAssets = { &sine, nullptr, nullptr };

    const auto image = render (s, FigureStyle::dark, 1800, 1100);
    // At 1800 x 1100 the screen scale is min(1800 / 1800, 1100 / 900) = 1, so layout units equal
    // pixels and no conversion is needed. At another size the area would have to be divided by the
    // scale first.
    const auto area = figureContentArea (1800, 1100);
    // The metric strip takes the bottom of the content area, so the chart is what remains above
    // it.
    const auto chart = area.withHeight (area.getHeight() - metricStripHeight (s, false));
    const auto plot = chartPlotArea (chart);

    // the topmost pixel of the series colour marks the peak
    const auto colour = FigurePalette::forStyle (FigureStyle::dark).series[0];
    // The starting row is larger than any image row, so the first match replaces it. If the colour
    // is missing, topX stays at -1 and the frequency check below fails.
    int topY = 1 << 30, topX = -1;

    for (int x = (int) plot.getX(); x < (int) plot.getRight(); ++x)
        for (int y = (int) plot.getY(); y < (int) plot.getBottom(); ++y)
        {
            const auto c = image.getPixelAt (x, y);

            if (std::abs ((int) c.getRed() - colour.getRed()) < 30
                && std::abs ((int) c.getGreen() - colour.getGreen()) < 30
                && std::abs ((int) c.getBlue() - colour.getBlue()) < 30)
            {
                // The strict comparison keeps the leftmost column when several share the top row.
                // A flat top a few pixels wide therefore reads slightly to the left, which the
                // tolerance of 4 pixels allows for.
                if (y < topY)
                {
                    topY = y;
                    topX = x;
                }
                // Rows are scanned from the top, so the first match is the highest one in this
                // column and the rest can be skipped.
                break;
            }
        }

    const auto expectedX = frequencyToPlotX (1000.0f, plot);
    EXPECT_NEAR ((float) topX, expectedX, 4.0f);

    // the peak level (about -6 dB + 54 dB offset of the analysis, clamped at 0) is near the top
    EXPECT_LT ((float) topY, plot.getY() + plot.getHeight() * 0.25f);

    // with its harmonic peaks the fundamental's marker sits at 1 kHz too
    ASSERT_FALSE (assets.sine1k.harmonicPeaks.empty());
    s.displayAssets = { &assets.sine1k, nullptr, nullptr };
    const auto marked = render (s, FigureStyle::dark, 1800, 1100);
    const auto marker = FigurePalette::forStyle (FigureStyle::dark).series[0]; // the source's colour
    const auto& h1 = assets.sine1k.harmonicPeaks.front();
    // Markers need room above their peak, so the value axis is widened when they are shown. The
    // expected row must be computed with that widened range; with the plain -90 to 0 range the box
    // would be looked for at the wrong height.
    const auto range =
        withHarmonicMarkerHeadroom (s, chartValueRange (s, FigureCurve::spectrum, -90.0f, 0.0f), plot.getHeight());
    const auto mx = (int) frequencyToPlotX (h1.frequencyHz, plot);
    const auto my = (int) valueToPlotY (h1.dB, plot, range.getStart(), range.getEnd());
    EXPECT_NEAR (h1.frequencyHz, 1000.0f, 15.0f);
    EXPECT_NEAR ((float) mx, expectedX, 3.0f);
    // The box is 7 x 7 pixels centred on the marker, 49 in all, and at least 9 of them must have
    // the marker's colour. This leaves room for the rounding of the centre to whole pixels.
    EXPECT_GT (test::countPixelsNear (marked, { mx - 3, my - 3, 7, 7 }, marker, 12), 8);
}

TEST (FigureRenderer, DelayedCopyGroupDelaySitsAtItsDelay)
{
    // white noise and the same noise 10 ms later: a flat 10 ms group delay
    const auto noise = generateNoise (false, 48000.0, 4.0, -12.0, 7, false);
    // 480 samples at 48000 Hz are exactly 10 ms.
    auto late = test::delayedCopy (noise, 480, 1.0f);
    late.analyse();
    // The group delay describes late relative to noise, so it needs both buffers and is filled in
    // after analyse has handled late on its own.
    late.groupDelay = computeGroupDelay (noise.buffer, late.buffer, noise.sampleRate);
    ASSERT_GT (late.groupDelay.size(), 500u);

    FigureSnapshot s;
    s.kind = groupDelay;
    s.displayAssets = { &noise, &late, nullptr };
    s.displayLabels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String() };

    const auto image = render (s, FigureStyle::dark, 1800, 1100);
    const auto area = figureContentArea (1800, 1100);
    const auto chart = area.withHeight (area.getHeight() - metricStripHeight (s, true));
    const auto plot = chartPlotArea (chart);
    // The axis runs from -20 to 80 ms, so 10 ms lies 30 units up from the bottom of a 100-unit
    // range, at 70 % of the plot's height from the top.
    const auto expectedY = valueToPlotY (10.0f, plot, -20.0f, 80.0f);

    const auto colour = FigurePalette::forStyle (FigureStyle::dark).series[1];
    const auto trace = traceColour (image, plot.toNearestInt(), colour, 20);

    // the estimate scatters around the delay from bin to bin: the curve's median row lies at 10 ms
    std::vector<double> rows;

    for (const auto& column : trace.columns)
        rows.push_back (column.second.first / column.second.second);

    // Requires the curve to reach more than 90 % of the plot's columns. It also guarantees that
    // rows is not empty before the middle element is read.
    ASSERT_GT (rows.size(), (size_t) (plot.getWidth() * 0.9f));
    // Puts just the middle element in its sorted place, which is all a median needs. The median is
    // used because a few scattered bins would pull a mean away from the delay.
    std::nth_element (rows.begin(), rows.begin() + (long) rows.size() / 2, rows.end());
    // The axis spans 100 ms, so this is the height of one millisecond; the median may be off by
    // half of that.
    const auto pixelsPerMs = plot.getHeight() / 100.0f;
    EXPECT_NEAR (rows[rows.size() / 2], expectedY, 0.5 * pixelsPerMs);

    // and every plotted point lies on the curve
    for (size_t i = 0; i < late.groupDelay.size(); i += 37)
    {
        const auto& p = late.groupDelay[i];
        const auto x = (int) frequencyToPlotX (p.x, plot);
        const auto y = (int) valueToPlotY (p.y, plot, -20.0f, 80.0f);
        EXPECT_GT (test::countPixelsNear (image, { x - 2, y - 2, 5, 5 }, colour, 20), 0) << p.x << " Hz";
    }

    // The text shows one decimal, so the average has to round to 10.0 ms. The last argument is the
    // source the delay is measured against.
    EXPECT_TRUE (sourceMetricDetailText (&late, "WET A", 1, &noise).startsWith ("GD avg 10.0 ms"));
}

// The colour follows the slot of a source, while the strip row follows the sources present. With
// the first two slots empty, the third source keeps series colour index 2 but moves up to the
// first row.
TEST (FigureRenderer, OnlyThirdSourceUsesSeriesThreeAndTheFirstStripRow)
{
    const auto& assets = test::FigureTestAssets::get();
    FigureSnapshot s;
    s.kind = transientEnvelope;
    s.displayAssets = { nullptr, nullptr, &assets.dry };

    const auto image = render (s, FigureStyle::light, 1200, 800);
    const auto& palette = FigurePalette::forStyle (FigureStyle::light);
    // 1200 / 1800 = 0.667 is the smaller ratio and is raised to the minimum of 0.75. The content
    // area comes in pixels, so it is divided by the scale, laid out in units and multiplied back
    // for the pixel checks.
    const auto scale = figureLayoutScale (1200, 800); // the layout is drawn scaled to the image
    const auto area = figureContentArea (1200, 800) / scale;
    const auto stripHeight = metricStripHeight (s, false);
    const auto chart = area.withHeight (area.getHeight() - stripHeight);
    const auto plot = (chartPlotArea (chart) * scale).toNearestInt();

    EXPECT_GT (test::countPixelsNear (image, plot, palette.series[2], 8), 500);
    EXPECT_EQ (test::countPixelsNear (image, plot, palette.series[0], 8), 0);
    EXPECT_EQ (test::countPixelsNear (image, plot, palette.series[1], 8), 0);

    // the swatch of the first strip row (5 units padding, 14 wide) has series colour 3
    const auto stripY = area.getBottom() - stripHeight;
    // The swatch covers units 5 to 19 across, so 12 is its middle. Probing the middle allows an
    // exact colour comparison, since antialiasing affects just the edges.
    EXPECT_EQ (image.getPixelAt ((int) ((area.getX() + 12.0f) * scale), (int) ((stripY + 19.0f) * scale)),
               palette.series[2]);
}

TEST (FigureRenderer, HarmonicFusionDiffersFromSpectrumOverlayOnlyInTitles)
{
    // The title is fixed to the same text for both kinds, so the title above the panel cannot
    // differ and the chart title is what remains.
    auto s = test::makeRichSnapshot (spectrumOverlay);
    s.title = "X";
    const auto overlay = render (s, FigureStyle::dark, 1200, 800);
    s.kind = harmonicFusion;
    const auto fusion = render (s, FigureStyle::dark, 1200, 800);

    const auto area = figureContentArea (1200, 800);
    // The top 42 pixel rows of the content area hold the chart title, and each differing pixel
    // must fall inside them.
    const juce::Rectangle<int> chartTitle ((int) area.getX(), (int) area.getY(), (int) area.getWidth(), 42);
    int differing = 0, outsideTitle = 0;

    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x)
            if (overlay.getPixelAt (x, y) != fusion.getPixelAt (x, y))
            {
                ++differing;

                if (! chartTitle.contains (x, y))
                    ++outsideTitle;
            }

    // Makes sure the titles really differ; two identical images would pass the second check
    // without proving anything.
    EXPECT_GT (differing, 100);
    EXPECT_EQ (outsideTitle, 0);
}

TEST (FigureRenderer, DuckingWithOneSourceKeepsZeroLineAndNote)
{
    const auto& assets = test::FigureTestAssets::get();
    FigureSnapshot s;
    s.kind = dynamicsApparentDucking;
    s.displayAssets = { &assets.dry, nullptr, nullptr };

    const auto image = render (s, FigureStyle::light, 1400, 1000);
    const auto scale = figureLayoutScale (1400, 1000); // the layout is drawn scaled to the image
    const auto area = figureContentArea (1400, 1000) / scale;
    // The arguments must be the ones the ducking figure is drawn with: a 38-unit header, a
    // 138-unit strip, a 14-unit gap and equal halves. If the figure's layout changes, these
    // numbers have to follow, or the probes below land in the wrong place.
    const auto layout = ComboLayout::compute (area, 38.0f, 138.0f, 14.0f, 0.5f);
    const auto plot = chartPlotArea (layout.lower) * scale;
    // The ducking axis is symmetric about zero, so the zero line lies halfway down the plot.
    const auto zeroY = (int) (plot.getY() + plot.getHeight() / 2.0f);
    const auto& palette = FigurePalette::forStyle (FigureStyle::light);

    // the zero line is drawn over the plot (not the plot fill colour there)
    EXPECT_NE (image.getPixelAt ((int) plot.getCentreX() + 7, zeroY), palette.plotFill);
    // With one source there is nothing to compare it with, so no curve in the second or third
    // series colour may appear.
    EXPECT_EQ (test::countPixelsNear (image, plot.toNearestInt(), palette.series[1], 8), 0);
    EXPECT_EQ (test::countPixelsNear (image, plot.toNearestInt(), palette.series[2], 8), 0);

    // the note on the lower view's title row, right-aligned
    const auto lower = layout.lower * scale;
    // Covers the right half of the lower view's title row less 86 units, 24 units high. The sizes
    // are in layout units and so are scaled by 1400 / 1800 = 0.778.
    const juce::Rectangle<int> note ((int) lower.getCentreX(), (int) (lower.getY() + 12.0f * scale),
                                     (int) (lower.getWidth() / 2 - 86.0f * scale), (int) (24.0f * scale));
    EXPECT_GT (test::countPixelsNear (image, note, palette.secondaryText, 50), 100);
}

TEST (ComboLayoutTest, SpectrogramAbcOfA640By400Area)
{
    Asset a;
    FigureSnapshot s;
    s.displayAssets = { &a, nullptr, nullptr };

    // 38 + 14 = 52 is below the lower limit, so the strip gets 112 units.
    const auto stripValue = juce::jlimit (112.0f, 150.0f, 38.0f + 14.0f);
    // The area is inset by 44 at the sides and 22 at top and bottom, which leaves 552 x 356. The
    // strip ends at 378 and starts at 266; less the gap of 8 and the header ending at 62, the
    // chart region is 258 - 62 = 196 high.
    const auto l = ComboLayout::compute ({ 0.0f, 0.0f, 640.0f, 400.0f }, 40.0f, stripValue, 8.0f, 1.0f);

    EXPECT_FLOAT_EQ (l.header.getY(), 22.0f);
    EXPECT_FLOAT_EQ (l.header.getHeight(), 40.0f);
    EXPECT_FLOAT_EQ (l.header.getX(), 44.0f);
    EXPECT_FLOAT_EQ (l.header.getWidth(), 552.0f);
    EXPECT_FLOAT_EQ (l.strip.getHeight(), 112.0f);
    EXPECT_FLOAT_EQ (l.strip.getBottom(), 22.0f + 356.0f);
    EXPECT_FLOAT_EQ (l.chartRegion.getY(), 62.0f);
    EXPECT_FLOAT_EQ (l.chartRegion.getHeight(), 196.0f);

    // a combo with a share: 0.42 of the region on top, an 18 px gap, the rest below
    const auto gd = ComboLayout::compute ({ 0.0f, 0.0f, 1000.0f, 900.0f }, 38.0f, 150.0f, 14.0f, 0.42f);
    // 900 - 44 - 38 - 150 - 14 = 654. The upper view gets 0.42 x 654 = 274.68, and after the
    // 18-unit gap the lower view keeps 361.32.
    const auto a0 = 900.0f - 44.0f - 38.0f - 150.0f - 14.0f;
    EXPECT_FLOAT_EQ (gd.chartRegion.getHeight(), a0);
    EXPECT_FLOAT_EQ (gd.upper.getHeight(), 0.42f * a0);
    EXPECT_FLOAT_EQ (gd.lower.getY(), gd.upper.getBottom() + 18.0f);
    EXPECT_FLOAT_EQ (gd.lower.getBottom(), gd.chartRegion.getBottom());
}

// For print the two views of a combo stand side by side over the whole area, the note line and the strip below them;
// the ducking note is drawn on that line.
TEST (ComboLayoutTest, ForPrintTheViewsStandSideBySide)
{
    // Here the area is used without an inset. It ends at 74 + 394 = 468, so the strip starts at
    // 334 and the note ends at 330. Across, two views and a gap of 16 share 944 units: 464 each,
    // with the lower view starting at 508.
    const auto l = ComboLayout::computeForPrint ({ 28.0f, 74.0f, 944.0f, 394.0f }, 134.0f, 24.0f);

    EXPECT_TRUE (l.header.isEmpty());
    EXPECT_FLOAT_EQ (l.strip.getBottom(), 74.0f + 394.0f);
    EXPECT_FLOAT_EQ (l.strip.getHeight(), 134.0f);
    EXPECT_FLOAT_EQ (l.note.getBottom(), l.strip.getY() - 4.0f);
    EXPECT_FLOAT_EQ (l.chartRegion.getBottom(), l.note.getY() - 4.0f);
    EXPECT_FLOAT_EQ (l.upper.getY(), 74.0f);
    EXPECT_FLOAT_EQ (l.upper.getHeight(), l.lower.getHeight());
    EXPECT_FLOAT_EQ (l.upper.getWidth(), l.lower.getWidth());
    EXPECT_FLOAT_EQ (l.lower.getRight(), 28.0f + 944.0f);
    EXPECT_FLOAT_EQ (l.lower.getX(), l.upper.getRight() + 16.0f);

    const auto& assets = test::FigureTestAssets::get();
    FigureSnapshot s;
    s.kind = dynamicsApparentDucking;
    s.displayAssets = { &assets.dry, nullptr, nullptr };
    s.forPrint = true;

    // 1800 x 1050 gives a print scale of min(1.8, 2.1) = 1.8. The print flag must go to the scale
    // and to the content area alike, otherwise the note would be looked for in the screen layout.
    const auto image = render (s, FigureStyle::light, 1800, 1050);
    const auto scale = figureLayoutScale (1800, 1050, true);
    const auto area = figureContentArea (1800, 1050, true) / scale;
    const auto layout = ComboLayout::computeForPrint (area, detailedRowHeight (true) + 2.0f, 24.0f);
    const auto& palette = FigurePalette::forStyle (FigureStyle::light);

    EXPECT_GT (test::countPixelsNear (image, (layout.note * scale).toNearestInt(), palette.secondaryText, 50), 100);
    // With the views side by side their plots must start at the same height, or the two charts
    // would look shifted against each other.
    EXPECT_NEAR (chartPlotArea (layout.upper).getY(), chartPlotArea (layout.lower).getY(), 0.01f);
}

TEST (FigureTextTest, ChineseGlyphsAreDrawnAsDistinctShapes)
{
    // Stops the test when the font is not installed, as the glyph checks below would then fail for
    // a reason that has nothing to do with the drawing.
    ASSERT_TRUE (FigureText::hasCjkTypeface()) << "install fonts-wqy-microhei (scripts/setup)";
    EXPECT_TRUE (FigureText::isCjkCharacter (0x77AC)); // 瞬
    EXPECT_FALSE (FigureText::isCjkCharacter ('A'));

    // Draws white on black at a height of 40 into a small image, so the pixels that are not near
    // black can be counted as ink.
    const auto drawGlyph = [] (const juce::String& text, bool bold)
    {
        juce::Image image (juce::Image::RGB, 80, 60, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        FigureText::draw (g, text, juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 60.0f), 40.0f, bold,
                          juce::Justification::centred);
        return image;
    };

    const auto shun = drawGlyph (juce::String (juce::CharPointer_UTF8 ("\xe7\x9e\xac")), false); // 瞬
    const auto tai = drawGlyph (juce::String (juce::CharPointer_UTF8 ("\xe6\x80\x81")), false);  // 态
    const auto shunBold = drawGlyph (juce::String (juce::CharPointer_UTF8 ("\xe7\x9e\xac")), true);

    // Counts ink as the 4800 pixels of the image less those near black. Faint antialiased edges
    // within 30 of black do not count.
    const auto ink = [] (const juce::Image& image)
    { return 80 * 60 - test::countPixelsNear (image, image.getBounds(), juce::Colours::black, 30); };
    EXPECT_GT (ink (shun), 150);
    EXPECT_GT (ink (tai), 100);
    EXPECT_GT (ink (shunBold), ink (shun));

    // Two missing-glyph boxes would both have enough ink to pass the counts above, so the two
    // characters must also differ from each other.
    int differing = 0;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (shun.getPixelAt (x, y) != tai.getPixelAt (x, y))
                ++differing;

    EXPECT_GT (differing, 100);

    // mixed runs keep their order: Latin, then Chinese, then Latin again
    EXPECT_GT (FigureText::width (juce::String (juce::CharPointer_UTF8 ("A \xe7\x9e\xac B")), 20.0f, false),
               FigureText::width ("A B", 20.0f, false) + 10.0f);
}

TEST (FigureSaving, WritesReplacesAndFailsCleanly)
{
    const auto folder = test::figureOutputFolder().getChildFile ("save_tests");
    // Removes what an earlier run left behind, because the final check compares the complete list
    // of names in this folder.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    auto s = test::makeRichSnapshot (transientEnvelope);
    const auto target = folder.getChildFile ("figure.png");

    // an existing file is replaced by the complete PNG
    ASSERT_TRUE (target.replaceWithText ("not a png"));
    ASSERT_TRUE (saveFigurePng (target, s, FigureStyle::dark, 900, 600));

    auto loaded = juce::PNGImageFormat::loadFrom (target);
    ASSERT_TRUE (loaded.isValid());
    juce::Image expected;
    renderFigureImage (expected, s, FigureStyle::dark, 900, 600);
    // PNG is lossless, so the loaded pixels must match exactly. The conversion brings the loaded
    // image to RGB first, as the loader may choose another format.
    EXPECT_TRUE (test::samePixels (loaded.convertedToFormat (juce::Image::RGB), expected));

    // a missing folder: false and nothing written
    const auto missing = folder.getChildFile ("no_such_folder").getChildFile ("figure.png");
    // Saving must not create the missing parent folder, so both the file and the folder are
    // checked.
    EXPECT_FALSE (saveFigurePng (missing, s, FigureStyle::light, 900, 600));
    EXPECT_FALSE (missing.exists());
    EXPECT_FALSE (missing.getParentDirectory().exists());

    // a target that is a folder: false, the folder stays
    const auto dirTarget = folder.getChildFile ("occupied.png");
    ASSERT_TRUE (dirTarget.createDirectory());
    EXPECT_FALSE (saveFigurePng (dirTarget, s, FigureStyle::light, 900, 600));
    EXPECT_TRUE (dirTarget.isDirectory());

    // no temporary files are left behind
    juce::StringArray names;

    // Two listings are needed: this one skips hidden files, and the next one picks up the names
    // starting with a dot, which a temporary file might use. Neither descends into subfolders.
    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileName());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    // A directory listing has no fixed order, so the names are sorted before they are compared as
    // one string.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (",").toStdString(), "figure.png,occupied.png");
}

TEST (FigureSamples, EveryKindInEveryStyle)
{
    // PNGs for review: every kind in the dark and light styles, a few in academic and UI dark.
    const auto folder = test::figureOutputFolder();
    // This list and the titles below are indexed by the value of the kind, so a new kind needs an
    // entry in both, in the order of the enum, and a higher loop limit.
    const char* kindNames[] = { "00_spectrum_overlay",       "01_transient_envelope", "02_group_delay",
                                "03_spectrogram_abc",        "04_reverb_space",       "05_dynamics_response",
                                "06_layering_spectrum",      "07_cst_spectrogram",    "08_harmonic_fusion",
                                "09_group_delay_combo",      "10_reverb_space_combo", "11_dynamics_apparent_ducking",
                                "12_spatial_energy_terrain", "13_spatial_impression", "14_layer_fit_fusion" };
    const char* titles[] = { "SpectrumOverlay", "TransientEnvelope", "GroupDelay",       "SpectrogramABC",
                             "ReverbSpace",     "DynamicsResponse",  "LayeringSpectrum", "CSTSpectrogram",
                             "HarmonicFusion",  "GroupDelayCombo",   "ReverbSpaceCombo", "DynamicsApparentDucking",
                             "SpatialTerrain",  "SpatialImage",      "layer_fit_fusion" };

    for (int kind = 0; kind <= 14; ++kind)
    {
        auto s = test::makeRichSnapshot (kind);
        s.title = titles[kind];

        for (const auto& style : styleCases)
        {
            const bool mainStyle = style.style == FigureStyle::light || style.style == FigureStyle::dark;

            // Gives 15 kinds x 2 main styles plus 4 kinds x 2 other styles, 38 files in total.
            if (! mainStyle && kind != 0 && kind != 3 && kind != 9 && kind != 11)
                continue;

            juce::Image image;
            renderFigureImage (image, s, style.style, 1800, 1100);

            const auto file = folder.getChildFile (juce::String (kindNames[kind]) + "_" + style.name + ".png");
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            // JUCE opens an existing file for appending. Going back to the start and truncating
            // drops the old content, so the new PNG replaces the one from an earlier run.
            out.setPosition (0);
            out.truncate();
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
    }

    // a bilingual title at the minimum size
    FigureSnapshot bilingual = test::makeRichSnapshot (transientEnvelope);
    // The bytes are UTF-8 and need the explicit pointer type, because a juce::String made from a
    // plain char pointer expects ASCII.
    bilingual.title = juce::String (juce::CharPointer_UTF8 (
        "\xe7\x9e\xac\xe6\x80\x81\xe5\x8c\x85\xe7\xbb\x9c\xe5\xaf\xb9\xe6\xaf\x94 / Transient Envelope"));
    bilingual.displayLabels[0] = juce::String (juce::CharPointer_UTF8 ("\xe5\xb9\xb2\xe5\xa3\xb0 DRY A"));
    EXPECT_TRUE (
        saveFigurePng (folder.getChildFile ("bilingual_title_light.png"), bilingual, FigureStyle::light, 640, 420));
    EXPECT_TRUE (
        saveFigurePng (folder.getChildFile ("bilingual_title_dark.png"), bilingual, FigureStyle::dark, 1400, 900));
}

TEST (FigureRenderer, AnImageDrawnAgainInPlaceHoldsWhatANewImageWould)
{
    // Every kind drawn in turn into one image, the style alternating: each must equal a new image.
    juce::Image canvas;
    // Fills the canvas with a figure in another style first, so that even the first kind is drawn
    // over old pixels. A drawing that leaves a spot uncovered then shows up as a difference.
    renderFigureImage (canvas, test::makeRichSnapshot (spectrogramABC), FigureStyle::uiDark, 1000, 700);
    // A raw pointer does not raise the reference count of the pixels. Keeping a juce::Image here
    // instead would make them shared, and the renderer would then move to new pixels.
    const auto* pixels = canvas.getPixelData();

    for (int kind = 0; kind <= 14; ++kind)
    {
        const auto s = test::makeRichSnapshot (kind);
        const auto style = kind % 2 == 0 ? FigureStyle::dark : FigureStyle::academic;
        renderFigureImage (canvas, s, style, 1000, 700);
        EXPECT_EQ (canvas.getPixelData(), pixels) << "kind " << kind; // drawn where it was
        EXPECT_TRUE (test::samePixels (canvas, render (s, style, 1000, 700))) << "kind " << kind;
    }

    // An image whose pixels another image shares is left as it is: the drawing gets new pixels.
    const auto held = canvas;
    // Copying a juce::Image, as held does, shares its pixels, while createCopy duplicates them.
    // This deep copy is therefore the record of what held must still show afterwards.
    const auto heldBefore = held.createCopy();
    renderFigureImage (canvas, test::makeRichSnapshot (groupDelay), FigureStyle::light, 1000, 700);
    EXPECT_NE (canvas.getPixelData(), held.getPixelData());
    EXPECT_TRUE (test::samePixels (held, heldBefore));
    EXPECT_TRUE (
        test::samePixels (canvas, render (test::makeRichSnapshot (groupDelay), FigureStyle::light, 1000, 700)));

    // Another size gets an image of that size.
    renderFigureImage (canvas, test::makeRichSnapshot (groupDelay), FigureStyle::light, 1280, 720);
    EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));
    EXPECT_TRUE (
        test::samePixels (canvas, render (test::makeRichSnapshot (groupDelay), FigureStyle::light, 1280, 720)));
}

TEST (FigureRenderer, ANewLargeImageHoldsWhatTheFrameworksOwnImageDrawnInPlaceHolds)
{
    // A figure of a few megabytes gets pixels of its own (large pages); the same figure drawn into
    // an image the framework made (kept and drawn in place) must have the same bytes in every
    // style, and the new image must copy, convert and clip like any other.
    const int kinds[] = { spectrumOverlay, spectrogramABC, spatialEnergyTerrain, layerFitFusion };
    for (const auto kind : kinds)
    {
        for (const auto style : { FigureStyle::dark, FigureStyle::academic, FigureStyle::uiDark })
        {
            const auto s = test::makeRichSnapshot (kind);

            // 1800 x 900 pixels at three bytes each are about 4.9 MB. The image already has the
            // requested size and format and is not shared, which is what lets it be drawn in
            // place.
            juce::Image framework (juce::Image::RGB, 1800, 900, true, juce::SoftwareImageType());
            const auto* frameworkPixels = framework.getPixelData();
            renderFigureImage (framework, s, style, 1800, 900);
            // Without this check the renderer could have replaced the pixels, and the comparison
            // below would be between two images made in the same way.
            ASSERT_EQ (framework.getPixelData(), frameworkPixels) << "kind " << kind;

            juce::Image fresh;
            renderFigureImage (fresh, s, style, 1800, 900);
            ASSERT_EQ (fresh.getBounds(), framework.getBounds());
            EXPECT_EQ (fresh.getFormat(), juce::Image::RGB);
            EXPECT_TRUE (test::samePixels (fresh, framework)) << "kind " << kind << " style " << (int) style;
            EXPECT_TRUE (test::samePixels (fresh.createCopy(), framework)) << "kind " << kind;
            EXPECT_TRUE (test::samePixels (
                fresh.convertedToFormat (juce::Image::ARGB).convertedToFormat (juce::Image::RGB), framework))
                << "kind " << kind;

            // Ends exactly at 1800 and 900, so it covers the last row and the last column, where a
            // wrong line stride or buffer size would show.
            const auto corner = juce::Rectangle<int> (1700, 800, 100, 100);
            EXPECT_TRUE (test::samePixels (fresh.getClippedImage (corner).createCopy(),
                                           framework.getClippedImage (corner).createCopy()))
                << "kind " << kind;
        }
    }
}

TEST (FigureRenderer, KindsShowingNoAnalysisImageDrawAlikeFromSourcesAnalysedWithoutThem)
{
    const auto& assets = test::FigureTestAssets::get();
    // Copies, because analysing again overwrites their results and the shared assets must keep
    // their images.
    std::array<Asset, 3> imageless { assets.dry, assets.wetA, assets.wetB };
    {
        // Takes effect until the end of this block, so just these three analyses leave out the
        // images and later ones are not affected.
        const Asset::ImagelessScope scope;
        for (auto& asset : imageless)
            asset.analyse();
    }
    // Proves that the scope worked. If the images were still there, the comparisons below would be
    // between equal inputs.
    ASSERT_TRUE (imageless[0].spectrograms[0].isNull() && imageless[0].spatialHeatmap.image.isNull());

    int kindsWithoutImages = 0;
    for (int kind = spectrumOverlay; kind <= layerFitFusion; ++kind)
    {
        if (figureShowsAnalysisImages (kind))
            continue;

        ++kindsWithoutImages;
        const auto withImages = test::makeRichSnapshot (kind);
        auto without = withImages;
        // The order has to be the one makeRichSnapshot uses for its display assets, since colours
        // and labels follow the slot. The rest of the snapshot stays the same.
        without.displayAssets = { &imageless[0], &imageless[1], &imageless[2] };
        for (const auto& style : styleCases)
            EXPECT_TRUE (test::samePixels (render (withImages, style.style, 1200, 800),
                                           render (without, style.style, 1200, 800)))
                << "kind " << kind << ", " << style.name;
    }
    // Guards against a loop that skipped each kind and so compared nothing.
    EXPECT_GT (kindsWithoutImages, 0);
}
