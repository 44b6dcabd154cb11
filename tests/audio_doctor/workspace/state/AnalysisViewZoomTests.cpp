// The zoom of the analysis views: frequency view limits, key and wheel factors, pans and the time window.

#include "audio_doctor/workspace/state/AnalysisViewZoom.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
float spanFactor (const AnalysisViewZoom& z) { return z.maxFrequencyHz / z.minFrequencyHz; }
} // namespace

TEST (AnalysisViewZoom, FrequencyViewStaysWithinItsLimits)
{
    AnalysisViewZoom zoom;
    EXPECT_EQ (zoom.getFrequencyView().label, "20-20k");
    EXPECT_TRUE (zoom.showsFullFrequencyRange());

    // Zooming in around 1 kHz stops at a span of a factor 1.45, centred on 1 kHz in log terms.
    zoom.setFrequencyView (500.0f, 2000.0f);
    for (int i = 0; i < 40; ++i)
        zoom.zoomFrequencyView (AnalysisViewZoom::wheelZoomIn);
    EXPECT_NEAR (spanFactor (zoom), 1.45f, 1.0e-3f);
    EXPECT_NEAR (std::sqrt (zoom.minFrequencyHz * zoom.maxFrequencyHz), 1000.0f, 0.5f);

    // Zooming out stops at 20 Hz to 20 kHz.
    for (int i = 0; i < 60; ++i)
        zoom.zoomFrequencyView (AnalysisViewZoom::keyZoomFactor);
    EXPECT_FLOAT_EQ (zoom.minFrequencyHz, 20.0f);
    EXPECT_NEAR (zoom.maxFrequencyHz, 20000.0f, 0.01f);

    struct Case
    {
        float lo, hi, expectedLo, expectedHi;
        const char* label;
    };
    const Case cases[] = {
        { 200.0f, 2000.0f, 200.0f, 2000.0f, "200-2.0k" },
        { 2000.0f, 200.0f, 200.0f, 2000.0f, "200-2.0k" },      // ordered
        { 1.0f, 100000.0f, 20.0f, 20000.0f, "20-20k" },        // clamped
        { 20.0f, 21.0f, 20.0f, 29.0f, "20-29" },               // widened to a factor 1.45, then moved up inside
        { 19000.0f, 20000.0f, 13793.1f, 20000.0f, "14k-20k" }, // widened and moved down
        { NAN, 500.0f, 20.0f, 500.0f, "20-500" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        zoom.setFrequencyView (c.lo, c.hi);
        EXPECT_NEAR (zoom.minFrequencyHz, c.expectedLo, c.expectedLo * 1.0e-3f);
        EXPECT_NEAR (zoom.maxFrequencyHz, c.expectedHi, c.expectedHi * 1.0e-3f);
        EXPECT_EQ (zoom.getFrequencyView().label, c.label);
    }
}

TEST (AnalysisViewZoom, KeyZoomOutThenInReturnsToTheRange)
{
    AnalysisViewZoom zoom;
    zoom.setFrequencyView (300.0f, 3000.0f);
    zoom.zoomFrequencyView (AnalysisViewZoom::keyZoomFactor); // "R"
    EXPECT_LT (zoom.minFrequencyHz, 300.0f);
    EXPECT_GT (zoom.maxFrequencyHz, 3000.0f);
    zoom.zoomFrequencyView (1.0f / AnalysisViewZoom::keyZoomFactor); // "T"
    EXPECT_NEAR (zoom.minFrequencyHz, 300.0f, 0.05f);
    EXPECT_NEAR (zoom.maxFrequencyHz, 3000.0f, 0.5f);
}

TEST (AnalysisViewZoom, WheelZoomKeepsTheFrequencyUnderThePointer)
{
    AnalysisViewZoom zoom;
    const float fraction = 0.3f;
    const auto hzAt = [&] (float f)
    {
        return std::pow (10.0f, std::log10 (zoom.minFrequencyHz)
                                    + f * (std::log10 (zoom.maxFrequencyHz) - std::log10 (zoom.minFrequencyHz)));
    };
    const auto anchor = hzAt (fraction);
    for (int i = 0; i < 5; ++i)
    {
        zoom.zoomFrequencyViewAt (fraction, AnalysisViewZoom::wheelZoomIn);
        EXPECT_NEAR (hzAt (fraction), anchor, anchor * 1.0e-3f) << i;
    }
    EXPECT_FALSE (zoom.showsFullFrequencyRange());
}

TEST (AnalysisViewZoom, PanMovesByAShareOfTheSpanAndNotAtTheFullRange)
{
    AnalysisViewZoom zoom;
    zoom.panFrequencyView (true);
    EXPECT_TRUE (zoom.showsFullFrequencyRange());

    zoom.setFrequencyView (200.0f, 2000.0f);
    zoom.panFrequencyView (false);
    EXPECT_NEAR (std::log10 (zoom.minFrequencyHz), std::log10 (200.0f) + 0.18f, 1.0e-4f);
    EXPECT_NEAR (std::log10 (zoom.maxFrequencyHz), std::log10 (2000.0f) + 0.18f, 1.0e-4f);

    // At the low end the view stops there and keeps its span.
    for (int i = 0; i < 30; ++i)
        zoom.panFrequencyView (true);
    EXPECT_FLOAT_EQ (zoom.minFrequencyHz, 20.0f);
    EXPECT_NEAR (spanFactor (zoom), 10.0f, 1.0e-2f);
}

TEST (AnalysisViewZoom, TimeWindowLimits)
{
    struct Case
    {
        float total;
        int steps;
        float fraction;
        float minimumSpan;
    };
    const Case cases[] = {
        { 10.0f, 60, 0.5f, 0.15f }, // 1.5 % of the length
        { 1.0f, 60, 0.9f, 0.04f },  // 0.04 s
        { 1.0f, 60, 0.0f, 0.04f },
        { 0.02f, 10, 0.5f, 0.02f }, // shorter than 0.04 s: the whole length
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.total);
        AnalysisViewZoom zoom;
        EXPECT_EQ (zoom.getTimeZoomRange (c.total), juce::Range<float> (0.0f, c.total));
        for (int i = 0; i < c.steps; ++i)
        {
            zoom.zoomTimeAt (c.fraction, AnalysisViewZoom::wheelZoomIn, c.total);
            const auto r = zoom.getTimeZoomRange (c.total);
            EXPECT_GE (r.getStart(), 0.0f);
            EXPECT_LE (r.getEnd(), c.total);
            EXPECT_GE (r.getLength(), c.minimumSpan * 0.999f);
        }
        EXPECT_NEAR (zoom.getTimeZoomRange (c.total).getLength(), c.minimumSpan, c.minimumSpan * 1.0e-3f);

        for (int i = 0; i < 60; ++i)
            zoom.zoomTimeAt (c.fraction, AnalysisViewZoom::wheelZoomOut, c.total);
        EXPECT_EQ (zoom.getTimeZoomRange (c.total), juce::Range<float> (0.0f, c.total));
    }

    // The time under the pointer keeps its place while there is room.
    AnalysisViewZoom zoom;
    zoom.zoomTimeAt (0.25f, 0.5f, 8.0f);
    EXPECT_EQ (zoom.getTimeZoomRange (8.0f), juce::Range<float> (1.0f, 5.0f));

    // A stored window longer than a shorter chart is read inside that chart.
    EXPECT_EQ (zoom.getTimeZoomRange (3.0f), juce::Range<float> (1.0f, 3.0f));
    zoom.reset();
    EXPECT_EQ (zoom.getTimeZoomRange (3.0f), juce::Range<float> (0.0f, 3.0f));
}
