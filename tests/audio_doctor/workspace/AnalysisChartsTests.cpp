// The workspace's own charts: grid ticks and labels of zoomed views, time extents, and what each chart draws
// (or the message it shows) for the display sources it is given.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/workspace/state/AnalysisAreaLayout.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/LightSpectrogramImages.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
Asset generated (const char* type, double seconds, double frequencyHz = 1000.0)
{
    GeneratedSignalSpec spec;
    spec.type = type;
    spec.seconds = seconds;
    spec.frequencyHz = frequencyHz;
    return generateSignal (spec);
}

Asset withEnvelope (std::vector<CurvePoint> envelope, double duration)
{
    Asset a;
    a.peakEnvelope = std::move (envelope);
    a.stats.durationSeconds = duration;
    return a;
}

juce::StringArray tickLabels (float lo, float hi)
{
    AnalysisViewZoom zoom;
    zoom.setFrequencyView (lo, hi);
    juce::StringArray labels;
    for (auto f : AnalysisCharts::frequencyGridTicks (zoom.getFrequencyView()))
        labels.add (AnalysisCharts::frequencyGridLabel (f));
    return labels;
}

float shareOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0, total = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2, ++total)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return total > 0 ? (float) n / (float) total : 0.0f;
}

/** How many pixels of a region differ clearly from the colour at its top-left corner. */
int markedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto base = image.getPixelAt (area.getX(), area.getY());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += (std::abs ((int) c.getRed() - (int) base.getRed())
                  + std::abs ((int) c.getGreen() - (int) base.getGreen())
                  + std::abs ((int) c.getBlue() - (int) base.getBlue()))
                         > 60
                     ? 1
                     : 0;
        }
    return n;
}
} // namespace

TEST (AnalysisCharts, FrequencyGridOfAZoomedView)
{
    EXPECT_EQ (tickLabels (20.0f, 20000.0f),
               juce::StringArray ({ "20", "50", "100", "200", "500", "1.0k", "2.0k", "5.0k", "10k", "20k" }));
    EXPECT_EQ (tickLabels (200.0f, 2000.0f), juce::StringArray ({ "200", "500", "1.0k", "2.0k" }));
    EXPECT_EQ (tickLabels (3000.0f, 9000.0f), juce::StringArray ({ "5.0k" }));
    EXPECT_EQ (tickLabels (600.0f, 900.0f), juce::StringArray());
}

TEST (AnalysisCharts, TimeGridLabels)
{
    EXPECT_EQ (AnalysisCharts::timeGridLabels (0.0f, 4.0f), juce::StringArray ({ "1.0s", "2.0s", "3.0s" }));
    EXPECT_EQ (AnalysisCharts::timeGridLabels (0.0f, 1.5f), juce::StringArray ({ "0.38s", "0.75s", "1.12s" }));
    EXPECT_EQ (AnalysisCharts::timeGridLabels (1.0f, 7.0f),
               juce::StringArray ({ "2.0s", "3.0s", "4.0s", "5.0s", "6.0s" }));
    EXPECT_TRUE (AnalysisCharts::timeGridLabels (2.0f, 2.0f).isEmpty());
}

TEST (AnalysisCharts, TimeExtents)
{
    // The last point louder than -78.5 dB, plus 8 %, never beyond the longest source.
    const auto a = withEnvelope ({ { 0.0f, -6.0f }, { 0.5f, -40.0f }, { 1.0f, -79.0f } }, 2.0);
    const auto quiet = withEnvelope ({ { 0.0f, -80.0f }, { 1.0f, -90.0f } }, 1.5); // the duration counts
    const auto empty = withEnvelope ({}, 3.0);                                     // counts 0

    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &a, nullptr, nullptr }), 0.54f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &a, &quiet, nullptr }), 1.62f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &quiet, nullptr, nullptr }), 1.5f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &empty, nullptr, nullptr }), 0.001f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ nullptr, nullptr, nullptr }), 0.001f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getLongestDisplayDuration ({ &a, &quiet, &empty }), 3.0f);

    Asset tail;
    tail.stats.durationSeconds = 4.0;
    tail.reverbSpace.valid = true;
    tail.reverbSpace.tailEndSeconds = 2.5f;
    Asset decay;
    decay.stats.durationSeconds = 4.0;
    decay.energyDecay = { { 0.0f, 0.0f }, { 1.0f, -60.0f } };
    EXPECT_FLOAT_EQ (AnalysisCharts::getReverbTimeExtent ({ &tail, nullptr, nullptr }), 2.7f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getReverbTimeExtent ({ &decay, nullptr, nullptr }), 1.08f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getReverbTimeExtent ({ &empty, nullptr, nullptr }), 3.0f);
}

TEST (AnalysisCharts, EachChartDrawsItsDataOrItsMessage)
{
    const auto sine = generated ("sine", 1.0);
    const auto noise = generated ("pink_noise", 0.5);
    Asset wet = noise;
    wet.groupDelay = { { 100.0f, 10.0f }, { 1000.0f, 20.0f }, { 10000.0f, 30.0f } };

    struct Case
    {
        AnalysisView view;
        std::array<const Asset*, 3> assets;
        bool expectMessage;
    };
    const Case cases[] = {
        { AnalysisView::spectrum, { &sine, &noise, nullptr }, false },
        { AnalysisView::envelope, { &sine, nullptr, &noise }, false },
        { AnalysisView::groupDelay, { &sine, &noise, nullptr }, true }, // no curve at position 2 or 3
        { AnalysisView::groupDelay, { &sine, &wet, nullptr }, false },
        { AnalysisView::spectrogram, { nullptr, &noise, nullptr }, true }, // position 1 empty
        { AnalysisView::spectrogram, { &sine, &noise, &noise }, false },
        { AnalysisView::reverbSpace, { &sine, &noise, nullptr }, false },
        { AnalysisView::dynamics, { nullptr, &noise, nullptr }, true },
        { AnalysisView::dynamics, { &sine, &noise, nullptr }, false },
    };

    LightSpectrogramImages lightImages;
    for (bool light : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ((int) c.view) + (light ? " light" : " dark"));
            AnalysisChartInputs inputs;
            inputs.assets = c.assets;
            inputs.labels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String ("WET B") };
            inputs.theme = light ? WorkspaceTheme::light : WorkspaceTheme::dark;

            const auto layout = AnalysisAreaLayout::compute ({ 0.0f, 0.0f, 1052.0f, 600.0f }, c.view);
            juce::Image image (juce::Image::ARGB, 1052, 600, true);
            {
                juce::Graphics g (image);
                AnalysisCharts (inputs, &lightImages).paintChart (g, c.view, layout.plot);
            }

            // The message panel is a near-black fill over the whole plot in both themes; on the light theme's
            // pale plot it stands out.
            if (light)
            {
                EXPECT_EQ (shareOf (image, layout.plot.toNearestInt(), juce::Colour (0xFF0A0D13u)) > 0.8f,
                           c.expectMessage);
            }
            EXPECT_GT (markedPixels (image, layout.plot.toNearestInt().reduced (4)), 200);
        }

    // Spectrogram panels are coloured once per image (and in the light theme per tint), not on every paint:
    // three images in each theme.
    EXPECT_EQ (lightImages.size(), 6);
}

TEST (AnalysisCharts, ASpectrogramIsColouredOnceForRepaintsWithTheAnalysisPixels)
{
    // An analysis image colours its pixels each time it is read; the workspace keeps one coloured copy.
    const auto noise = generated ("pink_noise", 0.5);
    const auto& analysed = noise.spectrograms[0];
    ASSERT_TRUE (analysed.isValid());

    LightSpectrogramImages images;
    const auto first = images.coloured (analysed);
    const auto again = images.coloured (analysed);
    EXPECT_EQ (first.getPixelData(), again.getPixelData());
    EXPECT_NE (first.getPixelData(), analysed.getPixelData());
    EXPECT_EQ (images.size(), 1);

    ASSERT_EQ (first.getBounds(), analysed.getBounds());
    const juce::Image::BitmapData a (analysed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (first, juce::Image::BitmapData::readOnly);
    int different = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            different += a.getPixelColour (x, y) != b.getPixelColour (x, y) ? 1 : 0;
    EXPECT_EQ (different, 0);
}

TEST (AnalysisCharts, SpectrumPointsOutsideAZoomedViewAreLeftOut)
{
    Asset lowOnly;
    lowOnly.spectrum = { { 20.0f, -10.0f }, { 50.0f, -10.0f }, { 90.0f, -10.0f } };
    lowOnly.stats.durationSeconds = 1.0;

    AnalysisChartInputs inputs;
    inputs.assets = { &lowOnly, nullptr, nullptr };
    inputs.labels = { juce::String ("DRY A"), {}, {} };
    inputs.zoom.setFrequencyView (200.0f, 2000.0f);

    const juce::Rectangle<float> plot (62.0f, 10.0f, 600.0f, 300.0f);
    juce::Image image (juce::Image::ARGB, 700, 360, true);
    {
        juce::Graphics g (image);
        AnalysisCharts (inputs).paintSpectrumChart (g, plot);
    }
    // Nothing of the curve is clamped onto the left edge at the -10 dB line (y = 10 + 300 / 9).
    const auto y = (int) (10.0f + 300.0f * 10.0f / 90.0f);
    for (int x = 64; x < 80; ++x)
        EXPECT_NE (image.getPixelAt (x, y).getRed(), WorkspacePalette::dark().seriesColours[0].getRed()) << x;
}

namespace
{
Asset flatEnvelope (float db, double seconds = 2.0)
{
    Asset a;
    for (int i = 0; i <= 100; ++i)
        a.peakEnvelope.push_back ({ (float) (seconds * i / 100.0), db });
    a.stats.durationSeconds = seconds;
    return a;
}

/** Pixels of the image inside the area that are (nearly) one of the palette's series colours. */
int seriesPixels (const juce::Image& image, juce::Rectangle<int> area, const WorkspacePalette& palette)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            for (auto s : palette.seriesColours)
                if (std::abs ((int) c.getRed() - (int) s.getRed()) + std::abs ((int) c.getGreen() - (int) s.getGreen())
                        + std::abs ((int) c.getBlue() - (int) s.getBlue())
                    < 40)
                {
                    ++n;
                    break;
                }
        }
    return n;
}

juce::Image paintChart (const AnalysisChartInputs& inputs, AnalysisView view, juce::Rectangle<float> plot)
{
    juce::Image image (juce::Image::RGB, 900, 500, true);
    juce::Graphics g (image);
    AnalysisCharts (inputs).paintChart (g, view, plot);
    return image;
}
} // namespace

TEST (AnalysisCharts, NoCurveRunsThroughALegendLabel)
{
    // Flat envelopes at -4.4 and -9 dB run through the rows of the first two legend entries at the top right,
    // the third at -70 dB along the bottom: no corner is free of curves.
    const auto a = flatEnvelope (-4.4f), b = flatEnvelope (-9.0f), c = flatEnvelope (-70.0f);
    const juce::Rectangle<float> plot (62.0f, 10.0f, 800.0f, 400.0f);

    for (auto theme : { WorkspaceTheme::dark, WorkspaceTheme::light })
    {
        SCOPED_TRACE (theme == WorkspaceTheme::dark ? "dark" : "light");
        AnalysisChartInputs inputs;
        inputs.assets = { &a, &b, &c };
        inputs.labels = { juce::String ("DRY A"), juce::String ("DRY B"), juce::String ("DRY C") };
        inputs.theme = theme;
        const auto labelled = paintChart (inputs, AnalysisView::envelope, plot);
        inputs.labels = {};
        const auto unlabelled = paintChart (inputs, AnalysisView::envelope, plot);

        // Where the two differ is where the label glyphs are.
        juce::Rectangle<int> glyphs;
        for (int y = 0; y < labelled.getHeight(); ++y)
            for (int x = 0; x < labelled.getWidth(); ++x)
                if (labelled.getPixelAt (x, y) != unlabelled.getPixelAt (x, y))
                    glyphs = glyphs.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                              : glyphs.getUnion (juce::Rectangle<int> (x, y, 1, 1));
        ASSERT_FALSE (glyphs.isEmpty());
        EXPECT_LT (glyphs.getWidth(), 80) << "the labels stand in one legend";
        EXPECT_EQ (seriesPixels (labelled, glyphs, WorkspacePalette::of (theme)), 0)
            << "a curve runs through the labels in " << glyphs.toString();
    }
}

TEST (AnalysisCharts, TheLegendTakesACornerNoCurveCrosses)
{
    // Steady sources sit near the top: the legend goes to the bottom, and every column of the plot still shows
    // each curve.
    const auto a = flatEnvelope (-3.0f), b = flatEnvelope (-12.0f);
    const juce::Rectangle<float> plot (62.0f, 10.0f, 800.0f, 400.0f);
    AnalysisChartInputs inputs;
    inputs.assets = { &a, &b, nullptr };
    inputs.labels = { juce::String ("DRY A"), juce::String ("DRY B"), juce::String() };
    const auto image = paintChart (inputs, AnalysisView::envelope, plot);
    const auto& palette = WorkspacePalette::dark();

    for (int p = 0; p < 2; ++p)
    {
        const auto y = (int) std::round (plot.getY() + plot.getHeight() * (p == 0 ? 3.0f : 12.0f) / 80.0f);
        for (int x = (int) plot.getX() + 4; x < (int) plot.getRight() - 4; ++x)
        {
            bool seen = false;
            for (int dy = -2; dy <= 2 && ! seen; ++dy)
                seen = image.getPixelAt (x, y + dy) == palette.seriesColours[(size_t) p];
            ASSERT_TRUE (seen) << "curve " << p << " hidden at x = " << x;
        }
    }

    EXPECT_EQ (AnalysisCharts::chooseLegendCorner (plot, 2, { { { 62.0f, 25.0f }, { 862.0f, 25.0f } } }, {}), 2);
    EXPECT_EQ (AnalysisCharts::chooseLegendCorner (plot, 2, {}, {}), 0) << "an empty plot keeps the top right";
}

TEST (AnalysisCharts, TheGroupDelayLegendListsOnlyTheCurvesDrawn)
{
    // Display position 1 is the reference and has no group-delay curve: no swatch of its colour in the legend
    // (the dry reference line carries it, drawn translucent).
    const auto dry = flatEnvelope (-10.0f);
    Asset wet = dry;
    wet.groupDelay = { { 100.0f, 10.0f }, { 1000.0f, 12.0f }, { 10000.0f, 14.0f } };
    const juce::Rectangle<float> plot (62.0f, 10.0f, 800.0f, 400.0f);

    AnalysisChartInputs inputs;
    inputs.assets = { &dry, &wet, &dry }; // position 3 holds a source without a curve as well
    inputs.labels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String ("DRY C") };
    const auto image = paintChart (inputs, AnalysisView::groupDelay, plot);
    const auto& palette = WorkspacePalette::dark();

    int swatches[3] = {};
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            for (int p = 0; p < 3; ++p)
                swatches[p] += image.getPixelAt (x, y) == palette.seriesColours[(size_t) p] ? 1 : 0;
    EXPECT_EQ (swatches[0], 0) << "a swatch for DRY A, which has no curve";
    EXPECT_EQ (swatches[2], 0) << "a swatch for DRY C, which has no curve";
    EXPECT_GT (swatches[1], 100) << "WET A's curve and swatch";
}

// The dry reference line stands at 0 ms on the group-delay axis, wherever the axis's range (widened to hold the
// delays) puts 0: its brightest row in a column clear of curves, labels and legend lies within a pixel of the axis's
// mapping of 0 ms (the row of the 0 grid line), for a family of delays from -300 to 950 ms; where the axis does not
// reach 0 ms no line is drawn across the plot. It stood at a fifth of the plot's height, +5 ms on a -25..125 ms axis.
TEST (AnalysisCharts, TheDryReferenceLineStandsAtZeroMsOnEveryAxis)
{
    const auto dry = flatEnvelope (-10.0f);
    const juce::Rectangle<float> plot (62.0f, 10.0f, 800.0f, 400.0f);
    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("workspace").getChildFile ("group_delay");
    folder.createDirectory();

    struct Case
    {
        float low, high;
    };
    for (const auto c :
         { Case { 10.0f, 60.0f }, Case { -10.0f, 110.0f }, Case { -60.0f, 30.0f }, Case { 5.0f, 950.0f },
           Case { -150.0f, 400.0f }, Case { 20.0f, 180.0f }, Case { -300.0f, -290.0f }, Case { 500.0f, 500.2f } })
        for (auto theme : { WorkspaceTheme::dark, WorkspaceTheme::light })
        {
            const auto name = juce::String (c.low, 1) + "_" + juce::String (c.high, 1)
                              + (theme == WorkspaceTheme::dark ? "_dark" : "_light");
            SCOPED_TRACE (name);
            Asset wet = dry;
            wet.groupDelay = { { 1000.0f, c.low }, { 1500.0f, 0.5f * (c.low + c.high) }, { 2000.0f, c.high } };

            AnalysisChartInputs inputs;
            inputs.assets = { &dry, &wet, nullptr };
            inputs.labels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String() };
            inputs.theme = theme;
            const auto image = paintChart (inputs, AnalysisView::groupDelay, plot);
            if (juce::FileOutputStream out (folder.getChildFile ("reference_" + name + ".png")); out.openedOk())
            {
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (image, out);
            }

            FigureSnapshot sources;
            sources.displayAssets = inputs.assets;
            const auto range = chartValueRange (sources, FigureCurve::groupDelay, -20.0f, 80.0f);
            ASSERT_LE (range.getStart(), c.low);
            ASSERT_GE (range.getEnd(), c.high);

            // a column at 300 Hz: left of the curves (1-2 kHz), right of the reference's label
            const auto x = (int) (plot.getX() + plot.getWidth() * std::log (300.0f / 20.0f) / std::log (1000.0f));
            const auto colour = WorkspacePalette::of (theme).seriesColours[0];
            auto bestRow = -1, bestDistance = 1 << 30;
            for (int y = (int) plot.getY(); y < (int) plot.getBottom(); ++y)
            {
                const auto p = image.getPixelAt (x, y);
                const auto d = std::abs ((int) p.getRed() - (int) colour.getRed())
                               + std::abs ((int) p.getGreen() - (int) colour.getGreen())
                               + std::abs ((int) p.getBlue() - (int) colour.getBlue());
                if (d < bestDistance)
                {
                    bestDistance = d;
                    bestRow = y;
                }
            }

            if (range.contains (0.0f))
            {
                const auto zero = valueToPlotY (0.0f, plot, range.getStart(), range.getEnd());
                EXPECT_LT (bestDistance, 90);
                EXPECT_NEAR ((float) bestRow + 0.5f, zero, 1.5f)
                    << "range " << range.getStart() << ".." << range.getEnd();
            }
            else
            {
                EXPECT_GT (bestDistance, 150) << "a line at row " << bestRow << " on an axis without 0 ms";
            }
        }
}

namespace
{
/** An asset whose three spectrograms are plain green images, of that length. */
Asset greenSpectrograms (double seconds)
{
    Asset a;
    a.sampleRate = 48000.0;
    a.stats.durationSeconds = seconds;
    for (auto& image : a.spectrograms)
    {
        image = juce::Image (juce::Image::RGB, 64, 32, false);
        image.clear (image.getBounds(), juce::Colour (0xFF00FF00));
    }
    a.energyDecay = { { 0.0f, 0.0f }, { (float) seconds, -60.0f } };
    return a;
}

/** The share of the plot's width that a row of green pixels spans, on a row through the middle of each panel. */
std::vector<float> greenShares (const juce::Image& image, juce::Rectangle<float> area, int panels)
{
    std::vector<float> shares;
    const auto rects = juce::Rectangle<int> (area.toNearestInt());
    const auto height = (float) rects.getHeight() / (float) panels;
    for (int p = 0; p < panels; ++p)
    {
        const auto y = (int) ((float) rects.getY() + height * ((float) p + 0.6f));
        int green = 0;
        for (int x = rects.getX(); x < rects.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            green += c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60 ? 1 : 0;
        }
        shares.push_back ((float) green / (float) rects.getWidth());
    }
    return shares;
}
} // namespace

TEST (AnalysisCharts, SpectrogramPanelsOfFarApartLengthsEachSpanTheirOwnLength)
{
    // Lengths within a factor of eight share one time axis from the left edge (half a second beside two spans a
    // quarter); a 2 s source beside an hour (or beside 30 s) spans its own length across the panel, and says so.
    struct Case
    {
        double first, second;
        float firstShare, secondShare;
    };
    const Case cases[] = { { 0.5, 2.0, 0.25f, 1.0f },
                           { 2.0, 16.0, 0.125f, 1.0f },
                           { 2.0, 3600.0, 1.0f, 1.0f },
                           { 2.0, 30.0, 1.0f, 1.0f },
                           { 3600.0, 2.0, 1.0f, 1.0f } };
    const juce::Rectangle<float> plot (62.0f, 10.0f, 800.0f, 400.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " s beside " + juce::String (c.second) + " s");
        const auto a = greenSpectrograms (c.first), b = greenSpectrograms (c.second);
        AnalysisChartInputs inputs;
        inputs.assets = { &a, &b, nullptr };
        inputs.labels = { juce::String ("DRY A"), juce::String ("DRY B"), juce::String() };
        const auto image = paintChart (inputs, AnalysisView::spectrogram, plot);
        const auto shares = greenShares (image, plot, 2);
        EXPECT_NEAR (shares[0], c.firstShare, 0.03f);
        EXPECT_NEAR (shares[1], c.secondShare, 0.03f);
    }

    // The Reverb chart's tail panels alike.
    const auto a = greenSpectrograms (2.0), b = greenSpectrograms (3600.0);
    AnalysisChartInputs inputs;
    inputs.assets = { &a, &b, nullptr };
    inputs.labels = { juce::String ("DRY A"), juce::String ("DRY B"), juce::String() };
    const auto image = paintChart (inputs, AnalysisView::reverbSpace, plot);
    auto panels = plot;
    panels.removeFromTop (plot.getHeight() * 0.44f + 34.0f);
    for (auto share : greenShares (image, panels, 2))
        EXPECT_NEAR (share, 1.0f, 0.03f);

    EXPECT_EQ (AnalysisCharts::panelSpanText (2.0), "0-2.00 s");
    EXPECT_EQ (AnalysisCharts::panelSpanText (45.5), "0-45.5 s");
    EXPECT_EQ (AnalysisCharts::panelSpanText (3600.0), "0-3600 s");
}

// The Reverb chart's decay curves: lengths within a factor of eight share one time axis (2 s beside 10 s spans a
// fifth of it); a 2 s decay beside an hour's is drawn on a chart of its own length beside the hour's, each curve
// across its own chart rather than the 2 s one squeezed against the left edge.
TEST (AnalysisCharts, DecayCurvesOfFarApartLengthsAreEachDrawnOnTheirOwnTimeAxis)
{
    const juce::Rectangle<float> plot (62.0f, 10.0f, 800.0f, 400.0f);
    const auto decayArea = plot.withHeight (plot.getHeight() * 0.44f).toNearestInt();
    const auto& colours = WorkspacePalette::of (WorkspaceTheme::dark).seriesColours;

    // The leftmost and rightmost x where that colour is drawn in the decay chart, in all its rows or in its lower
    // half only (where each curve ends, at -60 dB, and no legend at the top hides it).
    const auto columnsOf = [&] (const juce::Image& image, juce::Colour colour, bool lowerHalf)
    {
        juce::Range<int> found;
        bool any = false;
        for (int y = lowerHalf ? decayArea.getCentreY() : decayArea.getY(); y < decayArea.getBottom(); ++y)
            for (int x = decayArea.getX(); x < decayArea.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto distance = std::abs (c.getRed() - colour.getRed())
                                      + std::abs (c.getGreen() - colour.getGreen())
                                      + std::abs (c.getBlue() - colour.getBlue());
                if (distance < 40)
                {
                    found = any ? found.getUnionWith (juce::Range<int> (x, x + 1)) : juce::Range<int> (x, x + 1);
                    any = true;
                }
            }
        return found;
    };

    struct Case
    {
        double first, second;
        bool shared;
    };
    for (const auto& c : { Case { 2.0, 10.0, true }, Case { 2.0, 3600.0, false }, Case { 3600.0, 2.0, false } })
    {
        SCOPED_TRACE (juce::String (c.first) + " s beside " + juce::String (c.second) + " s");
        const auto a = greenSpectrograms (c.first), b = greenSpectrograms (c.second);
        AnalysisChartInputs inputs;
        inputs.assets = { &a, &b, nullptr };
        inputs.labels = { juce::String ("DRY A"), juce::String ("DRY B"), juce::String() };
        EXPECT_EQ (AnalysisCharts::decayCurvesShareTimeAxis (inputs.assets), c.shared);

        const auto image = paintChart (inputs, AnalysisView::reverbSpace, plot);
        const auto firstEnd = (float) columnsOf (image, colours[0], true).getEnd();
        const auto secondEnd = (float) columnsOf (image, colours[1], true).getEnd();
        if (c.shared)
        {
            // one axis as long as the longer source: the 2 s curve ends a fifth of the way across
            EXPECT_NEAR (firstEnd, plot.getX() + 0.2f * plot.getWidth(), 6.0f);
            EXPECT_NEAR (secondEnd, plot.getRight(), 4.0f);
            continue;
        }

        // side by side, each ending at the right edge of its own half, and nothing of either in the other's half
        const auto half = (plot.getWidth() - 52.0f) / 2.0f;
        EXPECT_NEAR (firstEnd, plot.getX() + half, 4.0f);
        EXPECT_NEAR (secondEnd, plot.getRight(), 4.0f);
        EXPECT_LT ((float) columnsOf (image, colours[0], false).getEnd(), plot.getX() + half + 2.0f);
        EXPECT_GT ((float) columnsOf (image, colours[1], false).getStart(), plot.getX() + half + 50.0f);
    }
}
