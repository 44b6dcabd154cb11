/*
 * Tests the peak-to-loudness meter by calling its timer callback by hand, with its own timer
 * stopped, so that each test decides how many ticks pass. Some tests write peak and loudness
 * straight into the processor's fields; others push generated audio through the processor with
 * live, which feeds a tick's samples before it calls the callback. A tick reads the processor,
 * moves the smoothed and shown values, stores one history entry and redraws the header image, so
 * size and input must be set before ticking. Results are read back through getters or by counting
 * pixels that match the colour predicates below.
 */
#include <gtest/gtest.h>

#include "metering/views/PsrMeterComponent.h"
#include "tests/metering/views/ViewsBTestHelpers.h"

#include <cmath>

namespace
{
using namespace viewsb;

// White and grey have equal channels and fail both margins, so background and neutral lines do not
// count as band.
bool isTeal (juce::Colour c) { return (int) c.getGreen() > (int) c.getRed() + 60 && c.getBlue() > c.getRed() + 30; }
bool isOrange (juce::Colour c)
{
    // The upper limit on green keeps out yellow and white, the lower one pure red.
    return c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 170 && c.getBlue() < 110;
}
// Colour channels are not premultiplied by alpha, so an almost transparent edge pixel can still
// report full red; the alpha test drops those. No pixel can satisfy both this and isValueTeal.
bool isValueRed (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 150 && c.getGreen() < 110; }
bool isValueTeal (juce::Colour c) { return c.getAlpha() > 100 && (int) c.getGreen() > (int) c.getRed() + 60; }

/** One tick of live input: two whole 512-sample device blocks (the processor publishes the last block's peak),
    then the timer. */
void live (VELDRANIXAudioProcessor& processor, PsrMeterComponent& meter, const StereoSignal& signal, int ticks,
           juce::int64& position)
{
    // The caller's position runs on from one call to the next, so a signal computed from the
    // sample index continues without a jump when a test switches from plain ticking to recording.
    for (int t = 0; t < ticks; ++t)
    {
        feed (processor, signal, 1024, position);
        position += 1024;
        meter.timerCallback();
    }
}

/** Single-sample clicks of 0.9 every 256 samples: every block peaks near full scale while the loudness stays
    low, a peak-to-loudness ratio of about 19 dB. */
StereoSignal pulseTrain()
{
    return [] (juce::int64 n)
    {
        // The click depends on the absolute sample index, so 512 consecutive samples hold exactly
        // two clicks wherever the block starts, and the published block peak is the same at every
        // tick.
        const float v = n % 256 == 0 ? 0.9f : 0.0f;
        return std::make_pair (v, v);
        };
}
} // namespace

TEST (PsrMeter, RatioOfPeakAndShortTermLoudness)
{
    struct Case
    {
        float peak, shortTerm, psr;
    };
    // The floor is tested ahead of the 30 dB limit: -20 over -60 is a difference of 40, yet gives
    // 0 and not 30. The last row, just above the floor on both sides, is computed normally as 0.5.
    const Case cases[] = {
        { -1.0f, -9.0f, 8.0f },                            // the worked example
        { 0.0f, -40.0f, 30.0f },                           // limited to 30 dB
        { -10.0f, -10.0f, 0.0f }, { -10.0f, -5.0f, 0.0f }, // short-term above the peak
        { -60.0f, -20.0f, 0.0f },                          // peak at the floor
        { -20.0f, -60.0f, 0.0f },                          // loudness at the floor
        { -59.0f, -59.5f, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (PsrMeterComponent::computePsr (c.peak, c.shortTerm), c.psr, 1.0e-5f)
            << c.peak << " / " << c.shortTerm;
}

TEST (PsrMeter, ValueTextAndColour)
{
    struct Case
    {
        float shown;
        const char* text;
        bool red;
    };
    // The rows sit on both sides of each threshold. Text starts at 0.1 while red starts above it,
    // so 0.1 shows a number in teal; red ends below 8.0, which is teal again.
    const Case cases[] = {
        { -1.0f, "---", false },  { 0.05f, "---", false },   { 0.1f, "0.1 dB", false },    { 0.2f, "0.2 dB", true },
        { 7.9f, "7.9 dB", true }, { 8.0f, "8.0 dB", false }, { 12.44f, "12.4 dB", false }, { 30.0f, "30.0 dB", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PsrMeterComponent::formatValue (c.shown), juce::String (c.text)) << c.shown;
        EXPECT_EQ (PsrMeterComponent::valueColour (c.shown) == juce::Colour (ThemeColours::red), c.red) << c.shown;
        if (! c.red)
        {
            // Checked apart from the red test so that a third colour would fail as well.
            EXPECT_EQ (PsrMeterComponent::valueColour (c.shown), juce::Colour (ThemeColours::teal)) << c.shown;
        }
    }
}

TEST (PsrMeter, ShownValueSettlesWithHysteresis)
{
    auto processor = reusedProcessor();
    PsrMeterComponent meter (*processor);
    meter.stopTimer();

    // The louder channel counts: -6 minus -18 is 12, where the right channel would give only 10.
    processor->peakLeftDb = -6.0f;
    processor->peakRightDb = -8.0f;
    processor->shortTermLufs = -18.0f; // PSR 12 dB

    meter.timerCallback();
    // One tick covers 4 % of the way from 0 to 12, which is 0.48.
    EXPECT_NEAR (meter.getSlowPsr(), 0.48f, 1.0e-5f);
    EXPECT_NEAR (meter.getDisplayPsr(), 0.48f, 1.0e-5f) << "the first tick takes the smoothed value";

    float previousShown = meter.getDisplayPsr();
    for (int t = 0; t < 400; ++t)
    {
        meter.timerCallback();
        ASSERT_LE (meter.getDisplayPsr(), 12.0f);
        ASSERT_GE (meter.getDisplayPsr(), previousShown) << "approaches from below";
        previousShown = meter.getDisplayPsr();
    }

    // The shown value may rest up to 0.3 dB short of the smoothed one, hence 12 - 0.3 = 11.7 as
    // the lower bound.
    EXPECT_GE (meter.getDisplayPsr(), 11.7f);
    EXPECT_LE (meter.getDisplayPsr(), 12.0f);

    // Small changes of the smoothed value leave the text alone.
    processor->shortTermLufs = -17.95f; // PSR 11.95: always within 0.3 dB of the shown value
    // Wherever in 11.7 to 12.0 the value came to rest, the new target of 11.95 is at most 0.25 dB
    // away, inside the hysteresis.
    const float settled = meter.getDisplayPsr();
    for (int t = 0; t < 200; ++t)
        meter.timerCallback();
    // Exact equality is meant: the shown value must not be touched at all, not merely stay close.
    EXPECT_EQ (meter.getDisplayPsr(), settled);
}

TEST (PsrMeter, HistoryRingHoldsTheRawValuesOldestFirst)
{
    auto processor = reusedProcessor();
    PsrMeterComponent meter (*processor);
    meter.stopTimer();

    processor->peakLeftDb = -3.0f;
    processor->peakRightDb = -3.0f;

    // Five ticks more than the 400 entries the ring holds, so ticks 0 to 4 are overwritten and the
    // write index ends at 5. The oldest entry is then tick 5 and the newest tick 404, with a raw
    // value of 4.
    for (int t = 0; t < 405; ++t)
    {
        processor->shortTermLufs = -3.0f - (float) (t % 25); // raw PSR t % 25
        meter.timerCallback();
    }

    EXPECT_EQ (meter.getHistoryIndex(), 5);
    EXPECT_FLOAT_EQ (meter.getHistoryValue (399), (float) (404 % 25)) << "newest at the right";
    EXPECT_FLOAT_EQ (meter.getHistoryValue (0), (float) (5 % 25)) << "oldest at the left";
    EXPECT_FALSE (meter.getRecordingMark (399));
}

TEST (PsrMeter, RealSignalsGiveTheirRatio)
{
    struct Case
    {
        const char* name;
        StereoSignal signal;
        float low, high;
        bool danger;
    };
    const Case cases[] = {
        // A 1 kHz sine reads its own peak level in LUFS on two channels, 3 dB less on one: PSR 3 dB, in the red.
        { "one-sided sine", sine (1000.0, 0.5f, 0.0f), 2.5f, 3.5f, true },
        { "pulse train", pulseTrain(), 14.0f, 24.0f, false },
    };

    for (const auto& c : cases)
    {
        auto processor = reusedProcessor();
        PsrMeterComponent meter (*processor);
        meter.stopTimer();
        meter.setSize (220, 160);

        // No tick happens here, so the meter first reads the loudness once its window is full and
        // does not smooth in the low ratios of a half-filled one.
        feed (*processor, c.signal, 3 * 48000); // fill the 3 s short-term window
        juce::int64 position = 3 * 48000;
        live (*processor, meter, c.signal, 200, position);

        EXPECT_GE (meter.getDisplayPsr(), c.low) << c.name;
        EXPECT_LE (meter.getDisplayPsr(), c.high) << c.name;

        const auto& header = meter.getHeaderImage();
        ASSERT_TRUE (header.isValid());
        // The value text is looked for in the right half only, which keeps other header drawing
        // out of the count.
        const juce::Rectangle<int> valueBox (header.getWidth() / 2, 0, header.getWidth() / 2, header.getHeight());
        if (c.danger)
        {
            EXPECT_GT (countPixels (header, valueBox, isValueRed), 10) << c.name;
            EXPECT_EQ (countPixels (header, valueBox, isValueTeal), 0) << c.name;
        }
        else
        {
            EXPECT_GT (countPixels (header, valueBox, isValueTeal), 10) << c.name;
            EXPECT_EQ (countPixels (header, valueBox, isValueRed), 0) << c.name;
        }
    }
}

TEST (PsrMeter, SilenceShowsDashesAndCollapsesTheBand)
{
    auto processor = reusedProcessor();
    PsrMeterComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (220, 160);

    juce::int64 position = 0;
    live (*processor, meter, pulseTrain(), 100, position);
    ASSERT_GT (meter.getDisplayPsr(), 5.0f);

    // 400 ticks replace the whole history, so no entry from the clicks is left in the plot when it
    // is painted.
    live (*processor, meter, silence(), 400, position);
    // Hysteresis alone could leave the value resting at 0.2, which would print as "0.2 dB" in red;
    // it has to drop below 0.1 for the dashes.
    EXPECT_LT (meter.getDisplayPsr(), 0.1f);
    EXPECT_EQ (PsrMeterComponent::formatValue (meter.getDisplayPsr()), "---");

    // The band lies on the centre line only.
    const auto image = paintComponent (meter);
    // At 160 px high the header is 19.2, the plot starts at 21.2 and is 138.8 high, so centre is
    // 90. Teal may appear in rows 88 to 92 only, and rows 89 to 91 must hold it.
    const float hh = juce::jlimit (18.0f, 32.0f, 160.0f * 0.12f);
    const float plotY = hh + 2.0f, plotH = 160.0f - plotY;
    const int centre = (int) (plotY + plotH / 2.0f);
    EXPECT_EQ (countPixels (image, { 0, (int) plotY, 220, centre - 2 - (int) plotY }, isTeal), 0);
    EXPECT_EQ (countPixels (image, { 0, centre + 3, 220, 160 - centre - 3 }, isTeal), 0);
    EXPECT_GT (countPixels (image, { 0, centre - 1, 220, 3 }, isTeal), 100);
}

TEST (PsrMeter, RecordedStretchIsOrangeBetweenTwoBoundaries)
{
    auto processor = reusedProcessor();
    PsrMeterComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (420, 160);

    ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("recording.wav");

    juce::int64 position = 0;
    live (*processor, meter, pulseTrain(), 200, position);

    ASSERT_TRUE (processor->recorder.startRecording (file, sampleRate));
    live (*processor, meter, pulseTrain(), 100, position);
    EXPECT_TRUE (meter.getRecordingMark (399));

    const auto whileRecording = paintComponent (meter);
    const juce::Rectangle<int> recMark (420 - 40, 20, 40, 30);
    EXPECT_GT (countPixels (whileRecording, recMark, isOrange), 5) << "the REC mark";

    processor->recorder.stopRecording();
    // This brings the total to 200 + 100 + 100 = 400 ticks, exactly one ring, so a history
    // position equals the tick number.
    live (*processor, meter, pulseTrain(), 100, position);

    // Positions 200..299 of the last 400 ticks were recorded.
    EXPECT_FALSE (meter.getRecordingMark (199));
    EXPECT_TRUE (meter.getRecordingMark (200));
    EXPECT_TRUE (meter.getRecordingMark (299));
    EXPECT_FALSE (meter.getRecordingMark (300));

    const auto image = paintComponent (meter);
    // 400 points span the width with 399 gaps, so position 0 lies at x = 0 and position 399 at x =
    // 420.
    auto xOf = [] (int k) { return (float) k * 420.0f / 399.0f; };
    const juce::Rectangle<int> plot (0, 22, 420, 138);
    // Both areas stay some ticks inside their stretch, so boundary lines and blended edge pixels
    // are not counted.
    const auto recorded =
        juce::Rectangle<int> ((int) xOf (205), plot.getY(), (int) (xOf (295) - xOf (205)), plot.getHeight());
    const auto before =
        juce::Rectangle<int> ((int) xOf (20), plot.getY(), (int) (xOf (180) - xOf (20)), plot.getHeight());

    EXPECT_GT (countPixels (image, recorded, isOrange), 50);
    EXPECT_EQ (countPixels (image, before, isOrange), 0);
    EXPECT_GT (countPixels (image, before, isTeal), 50);
    EXPECT_EQ (countPixels (image, recMark, isOrange), 0) << "no REC mark once stopped";

    // The two boundaries: dark vertical lines reaching the top of the plot, where no band is drawn.
    auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };
    // 200 is the first recorded tick and 300 the first one after it. Their lines fall at x = 210.5
    // and 315.8; the box three pixels wide allows for rounding and antialiasing.
    for (const int k : { 200, 300 })
    {
        const int x = juce::roundToInt (xOf (k));
        EXPECT_GT (countPixels (image, { x - 1, plot.getY(), 3, 6 }, isDark), 3) << k;
    }
}

TEST (PsrMeter, PulseAdvancesAndWraps)
{
    auto processor = reusedProcessor();
    PsrMeterComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (0, 0); // no header work: only the arithmetic

    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.getPulsePhase(), 0.06f);

    // 200 pi / 0.06 = 10472 ticks to the wrap (give or take the single-precision sums).
    int ticks = 1;
    float previous = meter.getPulsePhase();
    // The bound ends the loop if the phase fails to wrap; ticks would then be 11000 and miss the
    // expected count. 200 pi is 100 full turns, so a sine of the phase runs on unbroken across the
    // wrap.
    while (ticks < 11000)
    {
        meter.timerCallback();
        ++ticks;
        if (meter.getPulsePhase() < previous)
            break;
        ASSERT_LE (meter.getPulsePhase(), 628.31854f);
        previous = meter.getPulsePhase();
    }

    EXPECT_NEAR (ticks, 10472, 30);
    // The last phase before the wrap is within one step of 0.06 below 628.3185, so it is above
    // 628.2, and the first one after it is below 0.1.
    EXPECT_GT (previous, 628.2f);
    EXPECT_LT (meter.getPulsePhase(), 0.1f);
}

TEST (PsrMeter, SmallSizes)
{
    auto processor = reusedProcessor();
    PsrMeterComponent meter (*processor);
    meter.stopTimer();

    // One pixel below the smallest height that draws: the picture must stay entirely white.
    meter.setSize (200, 29);
    meter.timerCallback();
    const auto flat = paintComponent (meter);
    EXPECT_EQ (countPixels (flat, flat.getBounds(), [] (juce::Colour c) { return c != juce::Colours::white; }), 0);

    // Widths 9 and 10 bracket the limit for a header image. Each needs its own tick, since
    // resizing alone does not render the header.
    meter.setSize (9, 100);
    meter.timerCallback();
    EXPECT_FALSE (meter.getHeaderImage().isValid());

    meter.setSize (10, 100);
    meter.timerCallback();
    EXPECT_TRUE (meter.getHeaderImage().isValid());
}

TEST (PsrMeter, HeldMouseButtonRecordsEveryOtherTick)
{
    auto processor = reusedProcessor();
    PsrMeterComponent meter (*processor);
    meter.stopTimer();

    ScopedMouseButtonHeld held;
    for (int t = 0; t < 10; ++t)
        meter.timerCallback();

    // Ten ticks leave five entries, so a held button halves the rate at which history is stored.
    EXPECT_EQ (meter.getHistoryIndex(), 5);
}

TEST (PsrMeter, CardPictures)
{
    for (const auto& size : cardSizes)
    {
        auto processor = reusedProcessor();
        ScopedTempFolder temp;
        const auto file = temp.folder.getChildFile ("recording.wav");

        // Clicks on a tone bed that swells and fades: the ratio moves between about 6 and 20 dB.
        const auto music = [] (juce::int64 n)
        {
            const double t = (double) n / sampleRate;
            // The squared sine repeats every 5 s and takes the bed from 0.03 to 0.33. Clicks come
            // every 384 samples, so each 512-sample block has at least one and the peak stays high
            // while the loudness moves.
            const double bed = 0.03 + 0.3 * std::pow (std::sin (juce::MathConstants<double>::pi * t / 5.0), 2.0);
            const double click = n % 384 == 0 ? 0.8 : 0.0;
            const auto v = (float) (bed * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + click);
            return std::make_pair (v, v);
        };

        auto meter = std::make_unique<PsrMeterComponent> (*processor);
        meter->stopTimer();
        saveMeterCard (std::move (meter), "PSR", ThemeColours::teal, 160, size.width,
                       juce::String ("psr_card_") + size.suffix + ".png",
                       [&] (juce::Component& c)
                       {
            auto& psr = static_cast<PsrMeterComponent&> (c);
            juce::int64 position = 0;
            feed (*processor, music, 3 * 48000);
            position = 3 * 48000;
            live (*processor, psr, music, 200, position);
            processor->recorder.startRecording (file, sampleRate);
            live (*processor, psr, music, 120, position);
            processor->recorder.stopRecording();
            live (*processor, psr, music, 60, position);
            processor->recorder.startRecording (file, sampleRate);
            // 200 + 120 + 60 + 65 = 445 ticks put the phase at 26.7, whose sine is about 1. The
            // first 45 entries have left the ring by then, but both recorded stretches are still
            // in it.
            live (*processor, psr, music, 65, position); // ends where the REC mark pulses brightest
        });

        // The callback leaves the second recording running for the picture, so it is stopped here,
        // before temp goes out of scope with the folder being written to.
        processor->recorder.stopRecording();
    }
}
