/*
 * Drives a spectrum meter by hand and checks its axis mapping, its easing, its painted curve and
 * its cached grid. Frames of 2048 magnitudes reach the meter through the processor's
 * spectrumFrames queue, either pushed directly or produced from audio given to feed(). A test that
 * builds a meter stops its timer first, so the explicit timerCallback() calls set how far the
 * display has eased. Results are then read from getDisplayFrame() or from the pixels of a painted
 * image, which need setSize() beforehand. Expected positions come from the meter's own static xOf,
 * yOf and levelOfMagnitude, which the first test pins to fixed numbers.
 */
#include <gtest/gtest.h>

#include "metering/views/SpectrumAnalyzerComponent.h"
#include "tests/metering/views/ViewsBTestHelpers.h"

#include <vector>

namespace
{
using namespace viewsb;

// One value in each bin lets a test read whichever bin it likes, and draws as a level curve.
std::vector<float> constantFrame (float value) { return std::vector<float> (2048, value); }

// Returns void because ASSERT_TRUE needs it. A failed push leaves this helper only; the calling
// test carries on.
void pushFrame (FrameQueue& queue, const std::vector<float>& frame)
{
    // The queue takes a size in bytes: 2048 floats are 8192.
    ASSERT_TRUE (queue.push (frame.data(), frame.size() * sizeof (float)));
}

// Strong red with limited green and blue; white fails on green and blue, dark pixels fail on red.
bool isCurveStroke (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() < 150; }

/** Topmost curve-stroke pixel of the image above the label band, or (-1, -1). */
juce::Point<int> topmostStroke (const juce::Image& image)
{
    // Maps the pixels once for the whole scan instead of once per pixel read.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    // Rows run on the outside, so the first hit is the highest one, and the leftmost within its
    // row. The margins skip the 2 px frame and the 24 rows at the bottom.
    for (int y = 2; y < image.getHeight() - 24; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            if (isCurveStroke (data.getPixelColour (x, y)))
                return { x, y };

    return { -1, -1 };
}
} // namespace

TEST (SpectrumAnalyzer, AxesMapDecadesAndDecibels)
{
    // The arguments are frequency, left edge and width, so 20 kHz lands at 10 + 300 = 310.
    EXPECT_FLOAT_EQ (SpectrumAnalyzerComponent::xOf (20.0f, 10.0f, 300.0f), 10.0f);
    EXPECT_NEAR (SpectrumAnalyzerComponent::xOf (20000.0f, 10.0f, 300.0f), 310.0f, 1.0e-3f);
    EXPECT_NEAR (SpectrumAnalyzerComponent::xOf (632.456f, 0.0f, 300.0f), 150.0f, 1.0e-2f); // geometric middle

    // The axis runs from -100 dB at the bottom to 32.5 dB at the top, 132.5 dB in all. 0 dB
    // therefore lies 32.5 / 132.5 = 0.2453 of the height from the top.
    EXPECT_FLOAT_EQ (SpectrumAnalyzerComponent::yOf (-100.0f, 0.0f, 200.0f), 200.0f);
    EXPECT_NEAR (SpectrumAnalyzerComponent::yOf (0.0f, 0.0f, 200.0f), 200.0f * 0.2453f, 0.01f);
    EXPECT_NEAR (SpectrumAnalyzerComponent::yOf (32.5f, 0.0f, 200.0f), 0.0f, 1.0e-3f);

    // a full-scale sine puts 4096 / 2 into its bin through the window that sums to 4096
    EXPECT_FLOAT_EQ (SpectrumAnalyzerComponent::levelOfMagnitude (2048.0f), 0.0f);
    // 0.02048 / 2048 is 1e-5, exactly -100 dB. Zero and negative magnitudes, which have no
    // logarithm, must give the same floor instead of NaN or infinity.
    EXPECT_FLOAT_EQ (SpectrumAnalyzerComponent::levelOfMagnitude (0.02048f), -100.0f);
    EXPECT_FLOAT_EQ (SpectrumAnalyzerComponent::levelOfMagnitude (0.0f), -100.0f);
    EXPECT_FLOAT_EQ (SpectrumAnalyzerComponent::levelOfMagnitude (-1.0f), -100.0f);
    EXPECT_NEAR (SpectrumAnalyzerComponent::levelOfMagnitude (204.8f), -20.0f, 1.0e-4f);
}

TEST (SpectrumAnalyzer, BinPositionsFollowTheSampleRateAtResize)
{
    auto processor = reusedProcessor();
    SpectrumAnalyzerComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (300, 200);

    const auto& binX = meter.getBinPositions();
    ASSERT_EQ (binX.size(), 2048u);
    // Bin 0 is 0 Hz, which has no finite place on a logarithmic axis.
    EXPECT_TRUE (std::isinf (binX[0]));
    // Bin 1 of 48 kHz is 11.72 Hz: left of the plot. 1 kHz lies between bins 85 and 86.
    EXPECT_LT (binX[1], 0.0f);
    // 1000 Hz / 11.72 Hz per bin is 85.3, hence the neighbours 85 and 86.
    const float x1k = SpectrumAnalyzerComponent::xOf (1000.0f, 0.0f, 300.0f);
    EXPECT_LT (binX[85], x1k);
    EXPECT_GT (binX[86], x1k);
}

TEST (SpectrumAnalyzer, DrainKeepsOnlyTheNewestFrameAndEasesTowardIt)
{
    auto processor = reusedProcessor();
    SpectrumAnalyzerComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (300, 200);

    EXPECT_FALSE (meter.hasFrameData());
    meter.timerCallback();
    EXPECT_FALSE (meter.hasFrameData()) << "an empty queue brings no data";

    // Three different values tell the possible drains apart. Easing once toward the newest gives
    // 0.35 x 2000 = 700, while easing through each frame in turn would give about 962.
    pushFrame (processor->spectrumFrames, constantFrame (1000.0f));
    pushFrame (processor->spectrumFrames, constantFrame (500.0f));
    pushFrame (processor->spectrumFrames, constantFrame (2000.0f));
    meter.timerCallback();

    EXPECT_TRUE (meter.hasFrameData());
    EXPECT_EQ (processor->spectrumFrames.getNumReady(), 0) << "the drain empties the queue";
    EXPECT_FLOAT_EQ (meter.getDisplayFrame()[0], 700.0f); // 35 % toward the newest (2000)
    EXPECT_FLOAT_EQ (meter.getDisplayFrame()[2047], 700.0f);

    // No new frame: the display keeps easing toward the last one.
    meter.timerCallback();
    // 700 + 0.35 x 1300 = 1155: the target is remembered after the queue has run empty.
    EXPECT_FLOAT_EQ (meter.getDisplayFrame()[10], 700.0f + (2000.0f - 700.0f) * 0.35f);
    EXPECT_TRUE (meter.hasFrameData());

    // Each tick leaves 65 % of the gap, so 80 ticks shrink it far below the tolerance.
    for (int i = 0; i < 80; ++i)
        meter.timerCallback();

    EXPECT_NEAR (meter.getDisplayFrame()[100], 2000.0f, 0.01f);
}

TEST (SpectrumAnalyzer, HeldMouseButtonSkipsEveryOtherTick)
{
    auto processor = reusedProcessor();
    SpectrumAnalyzerComponent meter (*processor);
    meter.stopTimer();
    pushFrame (processor->spectrumFrames, constantFrame (1000.0f));

    // Must stay in scope for the whole loop, as the ticks are only halved while the button counts
    // as held.
    ScopedMouseButtonHeld held;
    int updates = 0;

    for (int tick = 0; tick < 6; ++tick)
    {
        // One frame is enough to make each update visible: the value goes 0, 350, 577.5, 725.4 and
        // is still well short of 1000, so an unchanged bin means a skipped tick.
        const float before = meter.getDisplayFrame()[5];
        meter.timerCallback();
        updates += meter.getDisplayFrame()[5] != before ? 1 : 0;
    }

    EXPECT_EQ (updates, 3);
}

TEST (SpectrumAnalyzer, SinePeaksAtItsFrequencyOnScreen)
{
    // 1030 Hz is bin 87.89 at 48 kHz, between the curve points' nominal bins 81 and 89: the tone must not get lost.
    // (Not 1 kHz itself: the grid's highlighted 1 kHz line is drawn over the tip of the curve there.)
    for (const double frequency : { 1030.0, 5000.0, 150.0 })
    {
        auto processor = reusedProcessor();
        SpectrumAnalyzerComponent meter (*processor);
        meter.stopTimer();
        meter.setSize (400, 220);

        // Half a second of tone, several times the 4096-sample analysis window, so the newest
        // frame holds nothing but the sine.
        feed (*processor, sine (frequency, 0.5f, 0.5f), 24000);
        for (int i = 0; i < 40; ++i)
            meter.timerCallback();

        const float* frame = meter.getDisplayFrame();
        // The comparison below is strict, so of two equal bins the lower one wins.
        int peakBin = 0;
        for (int i = 1; i < 2048; ++i)
            if (frame[i] > frame[peakBin])
                peakBin = i;
        // Half a bin of tolerance asks for the nearest bin: 1030 Hz is 87.89, so only 88 passes.
        EXPECT_NEAR (peakBin, frequency * 4096.0 / sampleRate, 0.5) << frequency;
        // A -6 dBFS sine: its strongest bin reads -6 dB, less up to 1.4 dB between bins.
        EXPECT_NEAR (SpectrumAnalyzerComponent::levelOfMagnitude (frame[peakBin]), -6.7f, 0.8f) << frequency;

        // On screen the curve's highest point is the tone, at its frequency and level.
        const auto top = topmostStroke (paintComponent (meter));
        // topmostStroke() reports a missing curve as (-1, -1), which would make the position
        // checks below meaningless.
        ASSERT_GE (top.x, 0) << "no curve drawn";
        EXPECT_NEAR ((float) top.x, SpectrumAnalyzerComponent::xOf ((float) frequency, 0.0f, 400.0f), 3.0f)
            << frequency;
        // The expected row uses the magnitude from peakOfBin rather than the raw bin, since a tone
        // between two bins reads low in both. At 220 px one pixel is about 0.6 dB, so 3 px allow
        // roughly 1.8 dB.
        EXPECT_NEAR (
            (float) top.y,
            SpectrumAnalyzerComponent::yOf (SpectrumAnalyzerComponent::levelOfMagnitude (
                                                SpectrumAnalyzerComponent::peakOfBin (frame, 2048, peakBin).magnitude),
                                            0.0f, 220.0f),
            3.0f)
            << frequency;
    }
}

TEST (SpectrumAnalyzer, FullScaleBinLiesOnTheZeroDecibelLine)
{
    auto processor = reusedProcessor();
    SpectrumAnalyzerComponent meter (*processor);
    meter.stopTimer();
    // 212 px over 132.5 dB is 1.6 px per dB, which puts the 0 dB line at 32.5 x 1.6 = 52.
    meter.setSize (400, 212);

    // 2048 in each bin is 0 dB across the plot, so the curve is flat and one column is enough to
    // judge it.
    pushFrame (processor->spectrumFrames, constantFrame (2048.0f));
    for (int i = 0; i < 80; ++i)
        meter.timerCallback();

    const auto image = paintComponent (meter);
    const int zeroDbRow = (int) SpectrumAnalyzerComponent::yOf (0.0f, 0.0f, 212.0f);
    const int column = (int) SpectrumAnalyzerComponent::xOf (3000.0f, 0.0f, 400.0f);

    // Collects the first and last stroke rows of the column; the stroke has to reach the 0 dB row
    // from above and extend down to at least the row before it.
    int strokeTop = -1, strokeBottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (isCurveStroke (image.getPixelAt (column, y)))
        {
            if (strokeTop < 0)
                strokeTop = y;
            strokeBottom = y;
        }

    ASSERT_GE (strokeTop, 0);
    EXPECT_LE (strokeTop, zeroDbRow);
    EXPECT_GE (strokeBottom, zeroDbRow - 1);
}

// Sines made by sox at three levels and frequencies (on a bin and nearly half a bin off, twice) peak
// at their level in dBFS on the grid, read from the painted curve; the grid says that its levels are dBFS.
TEST (SpectrumAnalyzer, SineReadsItsLevelInDbfsOnTheGrid)
{
    struct Case
    {
        double frequency;
        float levelDbfs;
    };
    // With 11.72 Hz per bin these are bins 16, 87.47 and 619.52.
    const Case cases[] = { { 187.5, -6.0f }, { 1025.0, -20.0f }, { 7260.0, -40.0f } };
    ScopedTempFolder scratch ("veldranix_spectrum_card");
    // A tall plot gives fine level steps: 0.8 x 700 / 106 = 5.3 px per dB, so the 0.5 dB tolerance
    // below is about 2.6 px.
    const int width = 1000, height = 700;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        const auto file = scratch.folder.getChildFile ("tone.f32");
        juce::ChildProcess sox;
        // Writes one second of headerless mono 32-bit float at 48 kHz, so the file can be read as
        // a plain float array. The test fails here if sox cannot be started.
        ASSERT_TRUE (sox.start (juce::StringArray { "sox",
                                                    "-R",
                                                    "-n",
                                                    "-r",
                                                    "48000",
                                                    "-c",
                                                    "1",
                                                    "-e",
                                                    "floating-point",
                                                    "-b",
                                                    "32",
                                                    "-t",
                                                    "raw",
                                                    file.getFullPathName(),
                                                    "synth",
                                                    "1",
                                                    "sine",
                                                    juce::String (c.frequency),
                                                    "vol",
                                                    juce::String (c.levelDbfs) + "dB" }));
        // The exit code and the file mean something only once the process has ended.
        sox.waitForProcessToFinish (30000);
        ASSERT_EQ (sox.getExitCode(), 0u) << sox.readAllProcessOutput();
        juce::MemoryBlock raw;
        ASSERT_TRUE (file.loadFileAsData (raw));
        // Points into raw, which therefore has to outlive the feed() call below.
        const auto* samples = static_cast<const float*> (raw.getData());
        const auto count = (int) (raw.getSize() / sizeof (float));
        ASSERT_EQ (count, 48000);

        auto processor = reusedProcessor();
        SpectrumAnalyzerComponent meter (*processor);
        meter.stopTimer();
        meter.setSize (width, height);
        feed (
            *processor,
            [&] (juce::int64 n)
            {
            // The mono sample goes to both channels, and the modulo keeps the index inside the
            // buffer.
            const auto v = samples[n % count];
            return std::make_pair (v, v);
            },
            count);
        for (int i = 0; i < 60; ++i)
            meter.timerCallback();

        const auto image = paintComponent (meter);
        viewsa::expectPaintedText ("0 dBFS", "spectrum grid");

        // the curve's highest point near the tone: the top of the 2 px stroke lies 1 px above the level's row
        const int x0 = (int) SpectrumAnalyzerComponent::xOf ((float) c.frequency, 0.0f, (float) width) - 8;
        int top = -1;
        // Searches 17 columns centred on the tone. The break leaves only the inner loop; the top <
        // 0 condition then ends the outer one.
        for (int y = 2; y < height - 24 && top < 0; ++y)
            for (int x = x0; x < x0 + 17; ++x)
                if (isCurveStroke (image.getPixelAt (x, y)))
                {
                    top = y;
                    break;
                }
        ASSERT_GE (top, 0) << "no curve at the tone";
        // Inverts yOf: the lower 80 % of the height covers the 106 dB from -100 up to 6. For a
        // stroke top at row 276 that is (700 - 277) / 560 x 106 - 100 = -19.9 dB.
        const float shownDb = ((float) height - ((float) top + 1.0f)) / (0.8f * (float) height) * 106.0f - 100.0f;
        EXPECT_NEAR (shownDb, c.levelDbfs, 0.5f);
    }
}

TEST (SpectrumAnalyzer, SilenceLetsTheCurveSinkToTheBottom)
{
    auto processor = reusedProcessor();
    SpectrumAnalyzerComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (400, 220);

    feed (*processor, noise (0.5f), 12000);
    for (int i = 0; i < 10; ++i)
        meter.timerCallback();

    // Ends at row 170 of 220, well above the floor, so a curve resting near the bottom cannot
    // reach it.
    const juce::Rectangle<int> middle (60, 20, 280, 150);
    // Wants red clearly above green and blue above green, which white and grey fail as well.
    auto isFill = [] (juce::Colour c)
    { return c.getRed() > c.getGreen() + 25 && c.getBlue() > c.getGreen(); }; // not the orange grid lines
    EXPECT_GT (countPixels (paintComponent (meter), middle, isFill), 1000) << "noise fills the plot";

    // The last argument continues the sample count where the noise ended.
    feed (*processor, silence(), 12000, 12000); // flushes the 4096-sample analysis window
    for (int i = 0; i < 80; ++i)
        meter.timerCallback();

    // 0.04096 / 2048 is 2e-5, about -94 dB, or 10 px above the bottom of this plot. Bin 0 is left
    // out.
    for (int i = 1; i < 2048; ++i)
        ASSERT_LE (meter.getDisplayFrame()[i], 0.04096f) << "bin " << i;

    EXPECT_EQ (countPixels (paintComponent (meter), middle, isFill), 0) << "no fill once every point is at -100 dB";
}

TEST (SpectrumAnalyzer, NoSampleRateDrawsNoCurveAndTinySizesDrawNoGrid)
{
    // Declared before the meter, so it is destroyed after the meter that refers to it.
    auto unprepared = std::make_unique<VELDRANIXAudioProcessor>(); // never prepared: sample rate 0
    auto& processor = *unprepared;
    SpectrumAnalyzerComponent meter (processor);
    meter.stopTimer();
    meter.setSize (300, 200);

    const std::vector<float> frame (2048, 3000.0f);
    ASSERT_TRUE (processor.spectrumFrames.push (frame.data(), 8192));
    meter.timerCallback();
    // Proves that the meter has data, so the empty plot below comes from the missing sample rate
    // and not from an empty queue.
    ASSERT_TRUE (meter.hasFrameData());

    const auto noCurve = paintComponent (meter);
    // Inside the 2 px frame and above the labels (where the orange 10 kHz line crosses the dark frame).
    EXPECT_EQ (countPixels (noCurve, { 2, 2, 296, 200 - 26 }, isCurveStroke), 0);

    meter.setSize (3, 3);
    // Compared with the count before the tiny paint, since the larger paint above may already have
    // rendered a grid.
    const int before = meter.getGridRenderCount();
    paintComponent (meter);
    EXPECT_EQ (meter.getGridRenderCount(), before);
}

TEST (SpectrumAnalyzer, GridIsRenderedOncePerSize)
{
    auto processor = reusedProcessor();
    SpectrumAnalyzerComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (300, 200);

    // The second paint at the same size has to reuse the grid of the first; a change of width
    // alone must render a new one.
    paintComponent (meter);
    paintComponent (meter);
    EXPECT_EQ (meter.getGridRenderCount(), 1);

    meter.setSize (320, 200);
    paintComponent (meter);
    EXPECT_EQ (meter.getGridRenderCount(), 2);
}

TEST (SpectrumAnalyzer, CardPictures)
{
    auto processor = reusedProcessor();
    // Both generators are moved into the lambda's own captures, so mix can be fed again for each
    // card size.
    const auto mix = [tone = sine (1000.0, 0.3f, 0.3f), hiss = noise (0.05f)] (juce::int64 n)
    {
        const auto a = tone (n), b = hiss (n);
        return std::make_pair (a.first + b.first, a.second + b.second);
    };

    for (const auto& size : cardSizes)
    {
        auto meter = std::make_unique<SpectrumAnalyzerComponent> (*processor);
        // Has to happen before the move below, after which this pointer is empty.
        meter->stopTimer();
        const auto image = saveMeterCard (std::move (meter), "SPECTRUM", ThemeColours::green, 220, size.width,
                                          juce::String ("spectrum_card_") + size.suffix + ".png",
                                          [&] (juce::Component& c)
                                          {
            // Each size has a new meter with an empty display, so audio and ticks are supplied
            // again. The meter arrives as a plain Component, and the cast relies on it being the
            // one handed over.
            feed (*processor, mix, 24000);
            for (int i = 0; i < 30; ++i)
                static_cast<SpectrumAnalyzerComponent&> (c).timerCallback();
        });
        EXPECT_EQ (image.getWidth(), size.width);
        // The picture is 88 px taller than the 220 passed in.
        EXPECT_EQ (image.getHeight(), 220 + 88);
    }
}
