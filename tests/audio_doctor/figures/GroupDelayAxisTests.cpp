#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/MetricStrips.h"

#include "FigureTestAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
/** Writes a figure under test-output/measures/ for review. */
void writeReviewPng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("measures");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

// The value axis takes the delays where they are: -20 to 80 ms while they lie inside, else a range around them of
// at least 100 ms with room above and below, so that no curve lies along the plot's edge.
TEST (GroupDelayAxis, TheRangeHoldsEveryDelay)
{
    struct Case
    {
        float low, high;
    };
    for (const auto c :
         { Case { 10.0f, 10.0f }, Case { -20.0f, 80.0f }, Case { 150.0f, 150.0f }, Case { 500.0f, 500.2f },
           Case { 900.0f, 900.0f }, Case { 5.0f, 950.0f }, Case { -300.0f, -290.0f } })
    {
        const auto r = groupDelayValueRange (c.low, c.high, -20.0f, 80.0f);
        if (c.low >= -20.0f && c.high <= 80.0f)
        {
            EXPECT_EQ (r, juce::Range<float> (-20.0f, 80.0f));
            continue;
        }
        EXPECT_GE (r.getLength(), 100.0f) << c.low;
        EXPECT_GT (c.low - r.getStart(), 0.03f * r.getLength()) << c.low;
        EXPECT_GT (r.getEnd() - c.high, 0.03f * r.getLength()) << c.high;
    }
}

// A WET 500 ms behind its DRY (noise) draws its curve at 500 ms inside the plot, and its metric line says so; a
// WET with no delay to measure says that in the chart and the line instead of drawing a number.
TEST (GroupDelayAxis, ALongDelayIsDrawnWhereItIsAndAnUnmeasuredOneSaysSo)
{
    const auto noise = generateNoise (false, 48000.0, 2.0, -12.0, 7, false);
    auto late = test::delayedCopy (noise, 24000, 1.0f);
    late.analyse();
    late.groupDelay = computeGroupDelay (noise.buffer, late.buffer, noise.sampleRate);
    ASSERT_TRUE (groupDelayWasMeasured (late.groupDelay));

    FigureSnapshot s;
    s.kind = groupDelay;
    s.displayAssets = { &noise, &late, nullptr };
    s.displayLabels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String() };

    juce::Image image;
    renderFigureImage (image, s, FigureStyle::dark, 1800, 1100);
    writeReviewPng (image, "group_delay_500ms");
    const auto area = figureContentArea (1800, 1100);
    const auto chart = area.withHeight (area.getHeight() - metricStripHeight (s, true));
    const auto plot = chartPlotArea (chart);
    const auto range = chartValueRange (s, FigureCurve::groupDelay, -20.0f, 80.0f);
    ASSERT_TRUE (range.contains (500.0f));
    const auto y = valueToPlotY (500.0f, plot, range.getStart(), range.getEnd());
    EXPECT_GT (y, plot.getY() + 0.1f * plot.getHeight());
    EXPECT_LT (y, plot.getBottom() - 0.1f * plot.getHeight());

    const auto colour = FigurePalette::forStyle (FigureStyle::dark).series[1];
    int found = 0;
    for (float hz : { 100.0f, 1000.0f, 10000.0f })
        if (test::countPixelsNear (image, { (int) frequencyToPlotX (hz, plot) - 2, (int) y - 3, 5, 7 }, colour, 20) > 0)
            ++found;
    EXPECT_EQ (found, 3);
    EXPECT_TRUE (sourceMetricDetailText (&late, "WET A", 1, &noise).startsWith ("GD avg 500.0 ms"))
        << sourceMetricDetailText (&late, "WET A", 1, &noise);

    // independent noise: nothing of the DRY in it
    auto other = generateNoise (false, 48000.0, 2.0, -12.0, 8, false);
    other.groupDelay = computeGroupDelay (noise.buffer, other.buffer, noise.sampleRate);
    ASSERT_FALSE (other.groupDelay.empty());
    EXPECT_FALSE (groupDelayWasMeasured (other.groupDelay));
    EXPECT_EQ (sourceMetricDetailText (&other, "WET A", 1, &noise), groupDelayNotMeasuredText);

    FigureSnapshot unmeasured = s;
    unmeasured.displayAssets = { &noise, &other, nullptr };
    renderFigureImage (image, unmeasured, FigureStyle::academic, 1800, 1100);
    writeReviewPng (image, "group_delay_not_measurable");

    // the reverb figure of sources that do not decay says why their rows have no decay time
    FigureSnapshot reverb = s;
    reverb.kind = reverbSpace;
    reverb.displayAssets = { &noise, &late, nullptr };
    renderFigureImage (image, reverb, FigureStyle::academic, 1800, 1100);
    writeReviewPng (image, "reverb_space_noise");
}
