/*
 * Tests a three-band level meter both by its fill numbers and by the pixels it paints. Tests that
 * build a meter stop its timer and call timerCallback by hand, so the number of smoothing steps is
 * exact. Band levels come either from writing the processor's dB values directly or from feeding
 * it a signal block before each tick. The pixel tests find the vessels through columnsFor, which
 * works out the layout on its own and so has to change along with the component's layout.
 */
#include <gtest/gtest.h>

#include "metering/views/Band3Component.h"
#include "tests/metering/views/ViewsBTestHelpers.h"

#include <cmath>

namespace
{
using namespace viewsb;

bool isRedLiquid (juce::Colour c) { return isReddish (c, 60); }
// The blue limit keeps white background (blue 255) from counting as yellow.
bool isYellowLiquid (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 170; }
// The required lead of 80 over red rules out white, grey and yellow, where red is about as strong
// as green.
bool isEmeraldLiquid (juce::Colour c) { return (int) c.getGreen() > (int) c.getRed() + 80 && c.getGreen() > 150; }

/** The three vessel columns of a meter of the given size. */
struct Columns
{
    float left, top, width, gap, vesselHeight;
    juce::Rectangle<int> column (int k) const
    {
        return juce::Rectangle<float> (left + (float) k * (width + gap), top, width, vesselHeight).toNearestInt();
    }
};

// Margins, label height and gap scale with the size but are clamped. For 300 x 200 the margins are
// 18 and 12, leaving 264 x 176; the gap is 10.56, the label strip 21.12, so a column is 80.96 wide
// and 154.88 high.
Columns columnsFor (float w, float h)
{
    const float my = juce::jmin (h * 0.06f, 25.0f), mx = juce::jmin (w * 0.06f, 20.0f);
    const float ih = h - 2 * my, iw = w - 2 * mx;
    const float lh = juce::jlimit (16.0f, 28.0f, ih * 0.12f);
    const float g = juce::jlimit (8.0f, 20.0f, iw * 0.04f);
    return { mx, my, (iw - 2 * g) / 3, g, ih - lh };
}

void tick (Band3Component& meter, int count)
{
    for (int i = 0; i < count; ++i)
        meter.timerCallback();
}
} // namespace

TEST (Band3, FillMapping)
{
    struct Case
    {
        float db, fill;
    };
    // The expected fill is the square root of the level's position between -60 and 0 dB, clamped
    // at both ends: -15 dB gives sqrt(45 / 60) = 0.86603.
    const Case cases[] = { { -90.0f, 0.0f },     { -60.0f, 0.0f }, { -30.0f, 0.70711f },
                           { -15.0f, 0.86603f }, { 0.0f, 1.0f },   { 6.0f, 1.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (Band3Component::fillForLevel (c.db), c.fill, 1.0e-5f) << c.db;
}

TEST (Band3, FillsRiseAQuarterOfTheWayPerTickAndSnapToEmpty)
{
    auto processor = reusedProcessor();
    Band3Component meter (*processor);
    meter.stopTimer();

    processor->lowBandDb = -30.0f;
    processor->midBandDb = 0.0f;
    processor->highBandDb = -60.0f;

    meter.timerCallback();
    EXPECT_NEAR (meter.getFillLevel (0), 0.70711f * 0.25f, 1.0e-5f);
    EXPECT_NEAR (meter.getFillLevel (1), 0.25f, 1.0e-6f);
    EXPECT_EQ (meter.getFillLevel (2), 0.0f);

    // Together with the tick above this makes 15. What is still missing shrinks to 0.75 of itself
    // per tick, so the fill is 0.70711 * (1 - 0.75^15) = 0.6977 here and 0.70002 one tick later.
    tick (meter, 14);
    EXPECT_LT (meter.getFillLevel (0), 0.70f);
    meter.timerCallback();
    EXPECT_GE (meter.getFillLevel (0), 0.70f) << "0.70 (99 %) after 16 ticks";
    EXPECT_LT (meter.getFillLevel (0), 0.70711f);

    // Silence: the fills fall and snap to exactly 0 instead of leaving a sliver of liquid.
    processor->lowBandDb = -90.0f;
    processor->midBandDb = -90.0f;
    int ticks = 0;
    // The cap of 100 ends the loop if the fill never reaches 0. From 0.98998, 18 ticks leave
    // 0.0056, and the 19th would give 0.0042, which is below 0.005 and becomes 0.
    while (meter.getFillLevel (1) > 0.0f && ticks < 100)
    {
        const float before = meter.getFillLevel (1);
        meter.timerCallback();
        ++ticks;
        if (meter.getFillLevel (1) > 0.0f)
            ASSERT_GE (meter.getFillLevel (1), 0.005f);
        else
            EXPECT_LT (before * 0.75f, 0.005f);
    }
    EXPECT_EQ (meter.getFillLevel (1), 0.0f);
    // The low band started lower, at 0.70002, and so empties one tick before the middle band; it
    // needs no loop of its own.
    EXPECT_EQ (meter.getFillLevel (0), 0.0f);
}

TEST (Band3, RealSignalsFillTheirOwnBand)
{
    struct Case
    {
        const char* name;
        StereoSignal signal;
        int fullBand;
    };
    const Case cases[] = {
        { "100 Hz", sine (100.0, 0.5f, 0.5f), 0 },
        { "800 Hz", sine (800.0, 0.5f, 0.5f), 1 },
        { "8 kHz", sine (8000.0, 0.5f, 0.5f), 2 },
    };

    for (const auto& c : cases)
    {
        auto processor = reusedProcessor();
        Band3Component meter (*processor);
        meter.stopTimer();
        meter.setSize (300, 200);

        for (int t = 0; t < 40; ++t)
        {
            // The start position advances by one block length per tick, so the signal runs on
            // without a jump in phase.
            feed (*processor, c.signal, 768, t * 768);
            meter.timerCallback();
        }

        for (int b = 0; b < 3; ++b)
        {
            // The other bands need only stay 0.1 lower, not empty, because the square root lifts
            // weak levels: -48 dB already fills sqrt(12 / 60) = 0.447.
            if (b == c.fullBand)
                EXPECT_GT (meter.getFillLevel (b), 0.85f) << c.name << " band " << b;
            else
                EXPECT_LT (meter.getFillLevel (b), meter.getFillLevel (c.fullBand) - 0.1f) << c.name << " band " << b;
        }

        // On screen: the band's own vessel holds the most liquid.
        const auto image = paintComponent (meter);
        const auto cols = columnsFor (300.0f, 200.0f);
        const int counts[3] = { countPixels (image, cols.column (0), isRedLiquid),
                                countPixels (image, cols.column (1), isYellowLiquid),
                                countPixels (image, cols.column (2), isEmeraldLiquid) };
        EXPECT_GT (counts[c.fullBand], 800) << c.name;
    }
}

TEST (Band3, WhiteNoiseFillsTheWiderBandsHigher)
{
    // White noise carries energy in proportion to bandwidth: 0-250 Hz about -30 dB, 250-2000 Hz about -22 dB and
    // 2-24 kHz about -11 dB for this level, so all three vessels hold liquid, HIGH the most and LOW the least.
    auto processor = reusedProcessor();
    Band3Component meter (*processor);
    meter.stopTimer();

    const auto hiss = noise (0.5f);
    for (int t = 0; t < 40; ++t)
    {
        feed (*processor, hiss, 768, t * 768);
        meter.timerCallback();
    }

    EXPECT_NEAR (meter.getFillLevel (0), Band3Component::fillForLevel (-30.6f), 0.05f);
    EXPECT_NEAR (meter.getFillLevel (1), Band3Component::fillForLevel (-22.3f), 0.05f);
    EXPECT_NEAR (meter.getFillLevel (2), Band3Component::fillForLevel (-11.1f), 0.05f);
    // The order needs its own check: the expected fills 0.70 and 0.793 are so close that their
    // tolerances of 0.05 overlap.
    EXPECT_LT (meter.getFillLevel (0), meter.getFillLevel (1));
    EXPECT_LT (meter.getFillLevel (1), meter.getFillLevel (2));
}

TEST (Band3, BeakerLiquidHeightMatchesTheFill)
{
    auto processor = reusedProcessor();
    Band3Component meter (*processor);
    meter.stopTimer();
    meter.setSize (300, 240);

    processor->midBandDb = -30.0f;
    // After 80 ticks the remaining distance is 0.75^80 of the start, so the fill has settled
    // before the height is measured.
    tick (meter, 80);
    ASSERT_NEAR (meter.getFillLevel (1), 0.70711f, 1.0e-4f);

    const auto cols = columnsFor (300.0f, 240.0f);
    const auto column = cols.column (1).toFloat();
    // The beaker is 0.38 of the column wide, centred, and takes the lower 0.9 of its height. Here
    // the column is 81 x 186 with its bottom at 200, so the beaker starts at y = 32.6 and the
    // liquid surface is expected at 200 - 0.70711 * 167.4 = 81.6.
    const float c = 0.38f * column.getWidth();
    const float a = column.getCentreX() - c / 2;
    const float e = 0.9f * column.getHeight();
    const float b = column.getBottom() - e;
    const int x = (int) (a + 0.3f * c); // left of the graduation marks

    const auto image = paintComponent (meter);
    // Stays -1 when the downward scan meets no yellow, which the assertion after the loop reports.
    int top = -1;
    for (int y = (int) b; y < (int) column.getBottom(); ++y)
        if (isYellowLiquid (image.getPixelAt (x, y)))
        {
            top = y;
            break;
        }

    ASSERT_GE (top, 0);
    EXPECT_NEAR ((float) top, b + e - 0.70711f * e, 2.0f);
}

TEST (Band3, EmptyMeterShowsCleanGlassAndTinySizesDrawNothing)
{
    auto processor = reusedProcessor();
    Band3Component meter (*processor);
    meter.stopTimer();
    meter.setSize (300, 200);
    tick (meter, 5);

    const auto image = paintComponent (meter);
    const juce::Rectangle<int> all (0, 0, 300, 200);
    EXPECT_EQ (countPixels (image, all, isRedLiquid), 0);
    EXPECT_EQ (countPixels (image, all, isYellowLiquid), 0);
    EXPECT_EQ (countPixels (image, all, isEmeraldLiquid), 0);

    // Dark pixels prove that something was painted; a blank image would also pass the three zero
    // counts above.
    auto isInk = [] (juce::Colour c) { return c.getBrightness() < 0.5f; };
    EXPECT_GT (countPixels (image, all, isInk), 20) << "labels";

    // Inner height below 30 or inner width below 60: nothing at all.
    for (const auto size : { juce::Point<int> (300, 33), juce::Point<int> (63, 200) })
    {
        // Each size fails just one limit: 300 x 33 leaves an inner height of 29.04, and 63 x 200
        // an inner width of 55.44.
        meter.setSize (size.x, size.y);
        const auto small = paintComponent (meter);
        EXPECT_EQ (countPixels (small, small.getBounds(), [] (juce::Colour c) { return c != juce::Colours::white; }), 0)
            << size.x << " x " << size.y;
    }
}

TEST (Band3, LabelsAreRenderedOncePerSize)
{
    auto processor = reusedProcessor();
    Band3Component meter (*processor);
    meter.stopTimer();
    meter.setSize (300, 200);

    paintComponent (meter);
    paintComponent (meter);
    EXPECT_EQ (meter.getLabelRenderCount(), 1);

    // Only the height changes, so labels cached by width alone would fail here.
    meter.setSize (300, 260);
    paintComponent (meter);
    EXPECT_EQ (meter.getLabelRenderCount(), 2);
}

TEST (Band3, HeldMouseButtonSkipsEveryOtherTick)
{
    auto processor = reusedProcessor();
    Band3Component meter (*processor);
    meter.stopTimer();
    // The target fill is sqrt(54 / 60) = 0.949. Five steps still leave about a quarter of the way
    // to go, so each update visibly changes the fill and counting changes counts updates.
    processor->lowBandDb = -6.0f;

    ScopedMouseButtonHeld held;
    int updates = 0;

    for (int t = 0; t < 10; ++t)
    {
        const float before = meter.getFillLevel (0);
        meter.timerCallback();
        updates += meter.getFillLevel (0) != before ? 1 : 0;
    }

    EXPECT_EQ (updates, 5);
}

TEST (Band3, CardPictures)
{
    for (const auto& size : cardSizes)
    {
        auto processor = reusedProcessor();
        // Bass-heavy mix: a loud 80 Hz tone, a quieter 1 kHz tone and a little hiss.
        const auto mix =
            [bass = sine (80.0, 0.5f, 0.5f), tone = sine (1000.0, 0.08f, 0.08f), hiss = noise (0.02f)] (juce::int64 n)
        {
            const auto a = bass (n), b = tone (n), c = hiss (n);
            return std::make_pair (a.first + b.first + c.first, a.second + b.second + c.second);
        };

        auto meter = std::make_unique<Band3Component> (*processor);
        meter->stopTimer();
        // The meter is moved into the call, which leaves the local pointer null; the callback
        // therefore reaches it through the component it is given.
        saveMeterCard (std::move (meter), "3-BAND", ThemeColours::violet, 160, size.width,
                       juce::String ("band3_card_") + size.suffix + ".png",
                       [&] (juce::Component& c)
                       {
            for (int t = 0; t < 40; ++t)
            {
                feed (*processor, mix, 768, t * 768);
                static_cast<Band3Component&> (c).timerCallback();
            }
        });
    }
}
