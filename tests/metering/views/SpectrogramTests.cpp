#include <gtest/gtest.h>

#include "metering/views/SpectrogramComponent.h"
#include "tests/metering/views/ViewsBTestHelpers.h"

#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace viewsb;

std::vector<float> constantFrame (float value) { return std::vector<float> (2048, value); }

float magnitudeForLevel (float db) { return 4096.0f * std::pow (10.0f, db / 20.0f); }

void pushFrames (FrameQueue& queue, const std::vector<float>& frame, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (queue.push (frame.data(), frame.size() * sizeof (float)));
}

/** Drains everything queued, as many passes as needed. */
int drainAll (SpectrogramComponent& meter)
{
    int total = 0;
    for (int drawn = meter.drainPendingFrames(); drawn > 0; drawn = meter.drainPendingFrames())
        total += drawn;
    return total;
}

bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

int rowOfFrequency (float f)
{
    return juce::roundToInt (512.0f * (1.0f - std::log (f / 30.0f) / std::log (20000.0f / 30.0f)));
}
} // namespace

TEST (Spectrogram, RowsSpanThirtyHertzToTwentyKilohertzLogarithmically)
{
    EXPECT_NEAR (SpectrogramComponent::frequencyOfRow (0), 20000.0f, 0.5f);
    EXPECT_NEAR (SpectrogramComponent::frequencyOfRow (512), 30.0f, 0.01f);
    EXPECT_GT (SpectrogramComponent::frequencyOfRow (511), 30.0f);
    EXPECT_NEAR (SpectrogramComponent::frequencyOfRow (256), std::sqrt (30.0f * 20000.0f), 0.5f);

    for (int r = 1; r < 512; ++r)
        ASSERT_LT (SpectrogramComponent::frequencyOfRow (r), SpectrogramComponent::frequencyOfRow (r - 1));
}

TEST (Spectrogram, ColourMap)
{
    struct Case
    {
        float db;
        juce::uint32 argb;
    };
    const Case cases[] = {
        { -120.0f, 0xFFFFFFFF }, { -100.0f, 0xFFFFFFFF }, { -80.0f, 0xFFFFFFFF }, { -45.0f, 0xFFE6335F },
        { -10.0f, 0xFF6E0F28 },  { 0.0f, 0xFF6E0F28 },    { 12.0f, 0xFF6E0F28 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SpectrogramComponent::colourForLevel (c.db).getARGB(), c.argb) << c.db << " dB";

    // Halfway along each leg.
    EXPECT_TRUE (nearColour (SpectrogramComponent::colourForLevel (-62.5f),
                             juce::Colours::white.interpolatedWith (juce::Colour (0xFFE6335F), 0.5f), 1));
    EXPECT_TRUE (nearColour (SpectrogramComponent::colourForLevel (-27.5f),
                             juce::Colour (0xFFE6335F).interpolatedWith (juce::Colour (0xFF6E0F28), 0.5f), 1));
}

TEST (Spectrogram, RowLevelsInterpolateBinsAndClampAtTheLastBin)
{
    std::vector<float> frame (2048, 0.0f);
    frame[2047] = 4096.0f;

    // At 32 kHz the rows above about 16 kHz all read bin 2047 (0 dB), without interpolation.
    EXPECT_FLOAT_EQ (SpectrogramComponent::levelOfRow (frame.data(), 0, 32000.0f), 0.0f);
    EXPECT_FLOAT_EQ (SpectrogramComponent::levelOfRow (frame.data(), 10, 32000.0f), 0.0f);
    // At 48 kHz, 20 kHz is bin 1706.7: silent.
    EXPECT_FLOAT_EQ (SpectrogramComponent::levelOfRow (frame.data(), 0, 48000.0f), -100.0f);

    // Linear interpolation between bins: magnitude = bin index.
    for (int i = 0; i < 2048; ++i)
        frame[(size_t) i] = (float) i;

    const float f = SpectrogramComponent::frequencyOfRow (200);
    const float position = f * 4096.0f / 48000.0f;
    EXPECT_NEAR (SpectrogramComponent::levelOfRow (frame.data(), 200, 48000.0f),
                 20.0f * std::log10 (position / 4096.0f), 1.0e-3f);

    // No usable rate never reads outside the frame.
    EXPECT_FLOAT_EQ (SpectrogramComponent::levelOfRow (frame.data(), 100, 0.0f),
                     20.0f * std::log10 (2047.0f / 4096.0f));
}

TEST (Spectrogram, EachFrameBecomesOneSmoothedColumn)
{
    auto processor = reusedProcessor();
    SpectrogramComponent meter (*processor, false);
    EXPECT_TRUE (meter.getHistoryImageCopy().isNull()) << "the image is made by the first pass";

    pushFrames (processor->spectrogramFrames, constantFrame (magnitudeForLevel (-45.0f)), 1);
    pushFrames (processor->spectrogramFrames, constantFrame (0.0f), 1);
    EXPECT_EQ (meter.drainPendingFrames(), 2);
    EXPECT_EQ (meter.getWriteColumn(), 2);
    EXPECT_EQ (processor->spectrogramFrames.getNumReady(), 0);

    const auto image = meter.getHistoryImageCopy();
    ASSERT_EQ (image.getWidth(), 2048);
    ASSERT_EQ (image.getHeight(), 512);

    // Column 0: the first frame, copied (-45 dB everywhere).
    for (const int row : { 0, 100, 300, 511 })
        EXPECT_EQ (image.getPixelAt (0, row).getARGB(), 0xFFE6335Fu) << row;

    // Column 1: 0.9 x silence + 0.1 x the first frame = -65 dB.
    const auto expected = SpectrogramComponent::colourForLevel (-65.0f);
    EXPECT_TRUE (nearColour (image.getPixelAt (1, 250), expected)) << image.getPixelAt (1, 250).toString();

    // Columns never written stay transparent.
    EXPECT_EQ (image.getPixelAt (2, 250).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2047, 250).getAlpha(), 0);

    EXPECT_EQ (meter.drainPendingFrames(), 0);
}

TEST (Spectrogram, ColumnIndexWrapsAfterTheWholeHistory)
{
    auto processor = reusedProcessor();
    SpectrogramComponent meter (*processor, false);
    const auto frame = constantFrame (1.0f);

    for (int written = 0; written < 2048 + 5;)
    {
        const int n = juce::jmin (200, 2048 + 5 - written);
        pushFrames (processor->spectrogramFrames, frame, n);
        written += drainAll (meter);
    }

    EXPECT_EQ (meter.getWriteColumn(), 5);
}

TEST (Spectrogram, SineShowsAsADarkRowAtItsFrequency)
{
    auto processor = reusedProcessor();
    SpectrogramComponent meter (*processor, false);

    feed (*processor, sine (1000.0, 0.5f, 0.5f), 48000);
    EXPECT_GT (drainAll (meter), 40);

    const auto image = meter.getHistoryImageCopy();
    const int column = meter.getWriteColumn() - 1;
    const auto atTone = image.getPixelAt (column, rowOfFrequency (1000.0f));
    const auto far = image.getPixelAt (column, rowOfFrequency (10000.0f));
    const auto below = image.getPixelAt (column, rowOfFrequency (100.0f));

    EXPECT_LT (atTone.getGreen(), 60) << atTone.toString(); // -12 dB: close to the darkest colour
    EXPECT_GT (far.getGreen(), 200) << far.toString();      // far from the tone: white
    EXPECT_GT (below.getGreen(), 200) << below.toString();
}

TEST (Spectrogram, PaintPlacesTheNewestColumnAtTheRightEdge)
{
    auto processor = reusedProcessor();
    SpectrogramComponent meter (*processor, false);
    meter.setSize (510, 200); // plot 500 x 195 at (5, 5)

    const auto paintedBefore = paintComponent (meter);
    EXPECT_FALSE (isReddish (paintedBefore.getPixelAt (420, 100))) << "no audio yet: only the scale";

    pushFrames (processor->spectrogramFrames, constantFrame (4096.0f), 100); // 0 dB: darkest colour
    drainAll (meter);
    ASSERT_EQ (meter.getWriteColumn(), 100);

    // Columns 1648..2047 (never written, transparent) fill x 5..404, columns 0..99 fill x 405..504.
    const auto painted = paintComponent (meter);
    EXPECT_TRUE (nearColour (painted.getPixelAt (420, 100), juce::Colour (0xFF6E0F28), 4));
    EXPECT_TRUE (nearColour (painted.getPixelAt (406, 100), juce::Colour (0xFF6E0F28), 4));
    EXPECT_EQ (painted.getPixelAt (403, 100).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (painted.getPixelAt (200, 100).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (painted.getPixelAt (2, 100).getARGB(), 0xFFFFFFFFu) << "5 px trimmed at the left";

    // A plot wider than the history: the 2048 columns take the right 2048 px, the rest stays empty.
    meter.setSize (3010, 200);
    const auto wide = paintComponent (meter);
    EXPECT_EQ (wide.getPixelAt (900, 100).getARGB(), 0xFFFFFFFFu);
    EXPECT_TRUE (nearColour (wide.getPixelAt (3005 - 50, 100), juce::Colour (0xFF6E0F28), 4));
}

TEST (Spectrogram, FrequencyScaleNeedsTwentyPixelsOfPlot)
{
    auto processor = reusedProcessor();
    SpectrogramComponent meter (*processor, false);
    auto isInk = [] (juce::Colour c) { return c.getRed() < 160 && c.getGreen() < 160 && c.getBlue() < 170; };

    meter.setSize (200, 24); // plot height 19
    EXPECT_EQ (countPixels (paintComponent (meter), { 0, 0, 200, 24 }, isInk), 0);

    meter.setSize (200, 25); // plot height 20
    EXPECT_GT (countPixels (paintComponent (meter), { 150, 0, 50, 25 }, isInk), 0);

    // The 20 kHz tick lies at y = 6 of the plot (y = 11 in the component), at its right edge.
    meter.setSize (200, 300);
    const auto image = paintComponent (meter);
    EXPECT_TRUE (isInk (image.getPixelAt (193, 11))) << image.getPixelAt (193, 11).toString();
}

TEST (Spectrogram, PassAsksForOneRepaintOnTheMessageThread)
{
    auto processor = reusedProcessor();
    SpectrogramComponent meter (*processor, false);

    pushFrames (processor->spectrogramFrames, constantFrame (100.0f), 3);
    meter.drainPendingFrames();
    EXPECT_EQ (meter.getDeliveredUpdateCount(), 0);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (meter.getDeliveredUpdateCount(), 1);

    meter.drainPendingFrames(); // nothing queued: no repaint asked
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (meter.getDeliveredUpdateCount(), 1);
}

// A spectrogram that is not painted (its card hidden, as with the mascot alone) keeps drawing its history, but asks
// the message thread for one repaint, not one on every pass of its data thread (60 a second with a live input);
// once it is painted, the next pass with new columns asks again.
TEST (Spectrogram, AMeterThatIsNotPaintedAsksForOneRepaintHoweverManyPassesDraw)
{
    auto processor = reusedProcessor();
    SpectrogramComponent meter (*processor, false);
    auto* messages = juce::MessageManager::getInstance();
    drainAll (meter); // what an earlier user of the processor left queued
    messages->runDispatchLoopUntil (5);
    (void) paintComponent (meter);
    const auto before = meter.getDeliveredUpdateCount();
    const auto firstColumn = meter.getWriteColumn();

    constexpr int passes = 30;
    for (int i = 0; i < passes; ++i)
    {
        pushFrames (processor->spectrogramFrames, constantFrame (100.0f + (float) i), 2);
        EXPECT_EQ (meter.drainPendingFrames(), 2);
        messages->runDispatchLoopUntil (5);
    }
    EXPECT_EQ (meter.getWriteColumn(), (firstColumn + 2 * passes) % SpectrogramComponent::historyColumns)
        << "the history is drawn all the same";
    EXPECT_EQ (meter.getDeliveredUpdateCount() - before, 1) << "repaints asked for by " << passes << " passes";

    // Painted: the next pass that draws asks again, once.
    (void) paintComponent (meter);
    for (int i = 0; i < 3; ++i)
    {
        pushFrames (processor->spectrogramFrames, constantFrame (50.0f), 1);
        meter.drainPendingFrames();
        messages->runDispatchLoopUntil (5);
    }
    EXPECT_EQ (meter.getDeliveredUpdateCount() - before, 2);

    // A pass that draws nothing asks nothing, painted or not.
    (void) paintComponent (meter);
    meter.drainPendingFrames();
    messages->runDispatchLoopUntil (5);
    EXPECT_EQ (meter.getDeliveredUpdateCount() - before, 2);
}

TEST (Spectrogram, DataThreadDrainsLiveAudioAndStopsWithTheComponent)
{
    auto processor = reusedProcessor();
    auto meter = std::make_unique<SpectrogramComponent> (*processor);
    ASSERT_TRUE (meter->isDataThreadRunning());

    // The "audio thread": 2 s of a sine in real-time-sized blocks while the message thread runs.
    std::atomic<bool> audioDone { false };
    std::thread audio (
        [&]
        {
        feed (*processor, sine (2000.0, 0.5f, 0.5f), 96000);
        audioDone = true;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while ((! audioDone || processor->spectrogramFrames.getNumReady() > 0 || meter->getDeliveredUpdateCount() == 0)
           && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    audio.join();
    EXPECT_GT (meter->getDeliveredUpdateCount(), 0);
    EXPECT_EQ (processor->spectrogramFrames.getNumReady(), 0);
    EXPECT_GT (meter->getWriteColumn(), 80); // 96000 / 1024 = 93 frames

    // Destroy with frames still queued (the thread is mid-pass or waiting): bounded, and nothing is consumed after.
    const std::vector<float> frame (2048, 50.0f);
    for (int i = 0; i < 200; ++i)
        processor->spectrogramFrames.push (frame.data(), 8192);

    // The thread is waited for (never killed): it ends at its next look at its stop request, not after the queue
    // has been drained (10 s only tell a thread that never looks).
    const auto start = juce::Time::getMillisecondCounterHiRes();
    meter.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (elapsed, 10000.0) << "the thread did not stop at its stop request";

    const auto readIndex = processor->spectrogramFrames.readIndex.load();
    for (int i = 0; i < 20; ++i)
        processor->spectrogramFrames.push (frame.data(), 8192);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60); // a repaint left behind would arrive here
    EXPECT_EQ (processor->spectrogramFrames.readIndex.load(), readIndex);
}

// Destroyed with frames queued, with its thread running or with a repaint asked for and not yet delivered: nothing
// of the component runs after it is gone (no thread drains the queue; the repaint left behind would arrive in the
// dispatch loop after it, where the sanitizer builds see it).
TEST (Spectrogram, DestructionWithARepaintPendingIsSafe)
{
    auto processor = reusedProcessor();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        const bool threaded = round % 2 == 0;
        auto meter = std::make_unique<SpectrogramComponent> (*processor, threaded);
        ASSERT_EQ (meter->isDataThreadRunning(), threaded);
        pushFrames (processor->spectrogramFrames, constantFrame (300.0f), 5);

        if (! threaded)
        {
            ASSERT_EQ (meter->drainPendingFrames(), 5); // leaves an undelivered repaint
            EXPECT_EQ (meter->getDeliveredUpdateCount(), 0);
            EXPECT_EQ (meter->getWriteColumn(), 5);
        }

        meter.reset();
        const auto readIndex = processor->spectrogramFrames.readIndex.load();
        pushFrames (processor->spectrogramFrames, constantFrame (300.0f), 3);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (processor->spectrogramFrames.readIndex.load(), readIndex);
        EXPECT_GE (processor->spectrogramFrames.getNumReady(), 3);

        std::vector<float> sink (2048);
        while (processor->spectrogramFrames.pop (sink.data()))
        {
        } // empty the queue for the next round
    }
}

TEST (Spectrogram, CardPictures)
{
    auto processor = reusedProcessor();

    // A falling then rising logarithmic sweep over light noise, so the picture shows a "V".
    const auto sweep = [hiss = noise (0.01f), phase = std::make_shared<double> (0.0)] (juce::int64 n)
    {
        const double t = (double) n / sampleRate;
        const double seconds = 4.0;
        const double u = std::fmod (t, seconds) / seconds;
        const double position = u < 0.5 ? 1.0 - 2.0 * u : 2.0 * u - 1.0; // 1 -> 0 -> 1
        const double f = 100.0 * std::pow (100.0, position);             // 10 kHz -> 100 Hz -> 10 kHz
        *phase += 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
        const auto s = 0.4f * (float) std::sin (*phase) + hiss (n).first;
        return std::make_pair (s, s);
    };

    for (const auto& size : cardSizes)
    {
        auto meter = std::make_unique<SpectrogramComponent> (*processor, false);
        saveMeterCard (std::move (meter), "SPECTROGRAM", ThemeColours::yellow, 220, size.width,
                       juce::String ("spectrogram_card_") + size.suffix + ".png",
                       [&] (juce::Component& c)
                       {
            auto& spectrogram = static_cast<SpectrogramComponent&> (c);
            for (int chunk = 0; chunk < 4; ++chunk)
            {
                feed (*processor, sweep, 48000, chunk * 48000);
                drainAll (spectrogram);
            }
        });
    }
}
