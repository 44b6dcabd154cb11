#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureTextLog.h"

#include "FigureTestAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace veldranix::audio_doctor;

TEST (ChartKit, PlotAreaInsetsAndFlooring)
{
    const auto plot = chartPlotArea ({ 10.0f, 20.0f, 800.0f, 400.0f });
    EXPECT_FLOAT_EQ (plot.getX(), 114.0f);
    EXPECT_FLOAT_EQ (plot.getY(), 72.0f);
    EXPECT_FLOAT_EQ (plot.getWidth(), 800.0f - 104.0f - 28.0f);
    EXPECT_FLOAT_EQ (plot.getHeight(), 400.0f - 52.0f - 56.0f);

    const auto tiny = chartPlotArea ({ 0.0f, 0.0f, 100.0f, 80.0f });
    EXPECT_FLOAT_EQ (tiny.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (tiny.getHeight(), 0.0f);
}

TEST (ChartKit, AxisMappings)
{
    const juce::Rectangle<float> plot (100.0f, 50.0f, 600.0f, 300.0f);

    EXPECT_FLOAT_EQ (frequencyToPlotX (20.0f, plot), 100.0f);
    EXPECT_FLOAT_EQ (frequencyToPlotX (20000.0f, plot), 700.0f);
    EXPECT_FLOAT_EQ (frequencyToPlotX (10.0f, plot), 100.0f);       // left edge
    EXPECT_FLOAT_EQ (frequencyToPlotX (30000.0f, plot), 700.0f);    // right edge
    EXPECT_NEAR (frequencyToPlotX (632.456f, plot), 400.0f, 0.05f); // geometric middle

    EXPECT_FLOAT_EQ (timeToPlotX (1.0f, plot, 2.0f), 400.0f);
    EXPECT_FLOAT_EQ (timeToPlotX (5.0f, plot, 2.0f), 700.0f);
    EXPECT_FLOAT_EQ (timeToPlotX (0.0005f, plot, 0.0f), 400.0f); // T floored at 0.001

    EXPECT_FLOAT_EQ (valueToPlotY (0.0f, plot, -90.0f, 0.0f), 50.0f);
    EXPECT_FLOAT_EQ (valueToPlotY (-90.0f, plot, -90.0f, 0.0f), 350.0f);
    EXPECT_FLOAT_EQ (valueToPlotY (-200.0f, plot, -90.0f, 0.0f), 350.0f); // below yMin: bottom edge
    EXPECT_FLOAT_EQ (valueToPlotY (30.0f, plot, -20.0f, 80.0f), 200.0f);
}

TEST (ChartKit, MaxCurveTimeOverNonNullSources)
{
    Asset a, b;
    a.peakEnvelope = { { 0.0f, -10.0f }, { 1.5f, -20.0f } };
    b.peakEnvelope = { { 0.0f, -10.0f }, { 2.5f, -20.0f } };
    b.rmsEnvelope = { { 0.0f, -10.0f }, { 0.5f, -20.0f } };

    FigureSnapshot s;
    EXPECT_FLOAT_EQ (maxCurveTime (s, FigureCurve::peakEnvelope), 0.001f);

    s.displayAssets = { &a, nullptr, &b };
    EXPECT_FLOAT_EQ (maxCurveTime (s, FigureCurve::peakEnvelope), 2.5f);
    EXPECT_FLOAT_EQ (maxCurveTime (s, FigureCurve::rmsEnvelope), 0.5f);
    EXPECT_FLOAT_EQ (maxCurveTime (s, FigureCurve::energyDecay), 0.001f);
}

namespace
{
juce::Image drawInto (int w, int h, std::function<void (juce::Graphics&)> paint)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    paint (g);
    return image;
}
} // namespace

TEST (ChartKit, CurveDrawsAtItsMappedPositions)
{
    const juce::Rectangle<float> plot (20.0f, 20.0f, 300.0f, 200.0f);
    const std::vector<CurvePoint> flat { { 20.0f, -45.0f }, { 20000.0f, -45.0f } };

    const auto image = drawInto (340, 240,
                                 [&] (juce::Graphics& g)
                                 { drawCurve (g, plot, flat, juce::Colours::white, true, 0.0f, -90.0f, 0.0f, 4.0f); });

    // -45 of -90..0 lies in the middle: rows 118..121 are white, rows above and below are not.
    EXPECT_EQ (image.getPixelAt (170, 119), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (image.getPixelAt (170, 120), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (image.getPixelAt (170, 114), juce::Colour (0xFF000000));
    EXPECT_EQ (image.getPixelAt (170, 125), juce::Colour (0xFF000000));

    // a single point is a path with one vertex: nothing visible
    const auto single = drawInto (340, 240,
                                  [&] (juce::Graphics& g) {
        drawCurve (g, plot, { { 1000.0f, -20.0f } }, juce::Colours::white, true, 0.0f, -90.0f, 0.0f, 4.0f);
    });
    EXPECT_EQ (test::countPixelsNear (single, single.getBounds(), juce::Colours::black, 0), 340 * 240);
}

TEST (ChartKit, FrameOfATinyAreaDrawsNoGridButKeepsLabels)
{
    const auto look = FigureLook { FigureStyle::dark };
    const auto image = drawInto (400, 300,
                                 [&] (juce::Graphics& g) {
        drawChartFrame (g, { 150.0f, 100.0f, 100.0f, 80.0f }, "T", "Hz", "dB", look, true, 0.0f, -90.0f, 0.0f);
    });

    // the plot at (254, 156) has no size; the y-axis name and the frequency tick labels still
    // reach outside the panel
    int inkOutsidePanel = 0;

    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (! juce::Rectangle<int> (149, 99, 102, 82).contains (x, y)
                && image.getPixelAt (x, y) != juce::Colour (0xFF000000))
                ++inkOutsidePanel;

    EXPECT_GT (inkOutsidePanel, 50);
}

TEST (ChartKit, HarmonicMarkersLabelOnlyTheFirstSixAndGuidesStopAtFourteen)
{
    const auto look = FigureLook { FigureStyle::dark };
    Asset source;

    for (int h = 1; h <= 20; ++h)
    {
        SpectrumPeak p;
        p.frequencyHz = 100.0f * (float) h;
        p.expectedHz = 100.0f * (float) h;
        p.dB = -30.0f;
        p.harmonicNumber = h;
        p.nearHarmonic = true;
        source.harmonicPeaks.push_back (p);
    }

    FigureSnapshot s;
    s.displayAssets = { &source, nullptr, nullptr };
    const juce::Rectangle<float> plot (40.0f, 60.0f, 1600.0f, 400.0f);
    const auto marker = look.palette().series[0]; // a marker keeps its source's colour

    FigureTextLog log;
    const auto image =
        drawInto (1700, 520, [&] (juce::Graphics& g) { drawHarmonicGuides (g, plot, s, look, -90.0f, 0.0f); });

    const auto y = (int) valueToPlotY (-30.0f, plot, -90.0f, 0.0f);

    // every marker's 8 px core has the marker colour
    for (int h = 1; h <= 20; ++h)
    {
        const auto x = (int) frequencyToPlotX (100.0f * (float) h, plot);
        EXPECT_GT (test::countPixelsNear (image, { x - 2, y - 2, 5, 5 }, marker, 10), 5) << "H" << h;
    }

    // label boxes only beside the first six markers (the boxes' fill is not black)
    const auto labelRow = y;
    const auto boxInk = [&] (int h, int offset = 20)
    {
        const auto x = (int) frequencyToPlotX (100.0f * (float) h, plot);
        return image.getPixelAt (x + offset, labelRow) != juce::Colour (0xFF000000);
    };

    EXPECT_TRUE (boxInk (1));
    EXPECT_FALSE (boxInk (20));

    // At one level, labels of harmonics close together move up out of each other's way: all six
    // are printed, inside the plot, and no two of them (nor a guide's label) overlap.
    std::vector<juce::Rectangle<float>> boxes;

    for (const auto& text : log.texts)
        boxes.push_back (text.box);

    EXPECT_EQ (std::count_if (log.texts.begin(), log.texts.end(), [] (const auto& e) { return e.text.contains (" "); }),
               6);

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_TRUE (plot.contains (boxes[i])) << log.texts[i].text;

        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE (boxes[i].reduced (0.0f, 2.0f).intersects (boxes[j].reduced (0.0f, 2.0f)))
                << log.texts[i].text << " / " << log.texts[j].text;
    }

    // guide lines: present at H14, absent at H15 (checked at the bottom of the plot)
    const auto guideAt = [&] (int h)
    {
        const auto x = (int) frequencyToPlotX (100.0f * (float) h, plot);
        return image.getPixelAt (x, (int) plot.getBottom() - 3) != juce::Colour (0xFF000000);
    };

    EXPECT_TRUE (guideAt (14));
    EXPECT_FALSE (guideAt (15));
}

// The value axis of a spectrum with a tone (-90 .. +40 dB) keeps at least three labels where its plot is tall enough
// for them 20 px apart; the usual steps stay as they were.
TEST (ChartKit, ValueTicksGiveThreeLabelsWhereThePlotAllows)
{
    const auto labels = [] (float lo, float hi, float step)
    { return (int) (std::floor (hi / step + 0.001f) - std::ceil (lo / step - 0.001f)) + 1; };
    const struct
    {
        float lo, hi, plotHeight, step;
    } cases[] = {
        { -90.0f, 40.0f, 120.0f, 25.0f }, // rounded up to 50 it would label only -50 and 0
        { -90.0f, 40.0f, 100.0f, 50.0f }, // 25 would set labels 19 px apart
        { -90.0f, 0.0f, 300.0f, 20.0f },  // six intervals: as before
        { -80.0f, 0.0f, 200.0f, 20.0f },  { -90.0f, 40.0f, 40.0f, 100.0f }, // too short for three labels 20 px apart
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plotHeight);
        const auto step = valueTickStep (c.lo, c.hi, c.plotHeight);
        EXPECT_FLOAT_EQ (step, c.step);
        if (c.plotHeight >= 120.0f)
        {
            EXPECT_GE (labels (c.lo, c.hi, step), 3);
        }
    }
}
