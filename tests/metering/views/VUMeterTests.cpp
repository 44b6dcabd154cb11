#include <gtest/gtest.h>

#include "ViewsATestHelpers.h"

#include "style/ThemeColours.h"
#include "metering/views/VUMeterComponent.h"

using namespace viewsa;

namespace
{
const juce::Colour needleRed { 0xFFFF0000u };
const juce::Colour trailGreen { 0xFF00D084u }, trailAmber { 0xFFF5A623u }, trailViolet { 0xFFB44DFFu };

bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::Image freshPaint (int w, int h, float needle)
{
    VUMeterComponent meter;
    meter.setSize (w, h);
    meter.needle = needle;
    return paintToImage (meter);
}

/** Needle pixels left and right of the pivot, above it. */
std::pair<int, int> needleSides (const juce::Image& image, const VUMeterComponent::Geometry& geo)
{
    const int cx = (int) geo.cx, top = (int) geo.pivotY;
    return { countNear (image, { 0, 0, cx - 3, top }, needleRed, 40),
             countNear (image, { cx + 4, 0, image.getWidth() - cx - 4, top }, needleRed, 40) };
}

/** The owner's 16 ms tick: needle ballistics from the processor's RMS, then a repaint (here: a paint). */
void driveNeedle (VUMeterComponent& meter, const StereoSignal& signal, double seconds, bool paintEachTick = false)
{
    auto& processor = freshProcessor();
    feed (processor, signal, seconds,
          [&]
          {
        const float target = VUMeterComponent::targetForRms (processor.rmsLeftDb.load(), processor.rmsRightDb.load());
        meter.needle = VUMeterComponent::stepNeedle (meter.needle, target);

        if (paintEachTick)
            paintToImage (meter);
    });
}
} // namespace

TEST (VUMeter, NeedleTargetsFromRms)
{
    EXPECT_EQ (VUMeterComponent::targetForRms (-90.0f, -90.0f), 0.0f);
    EXPECT_NEAR (VUMeterComponent::targetForRms (-15.0f, -40.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (VUMeterComponent::targetForRms (-31.5f, -50.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (VUMeterComponent::targetForRms (-18.0f, -18.0f), 30.0f / 33.0f, 1e-6f);
    EXPECT_EQ (VUMeterComponent::targetForRms (0.0f, 0.0f), 1.0f);
    EXPECT_NEAR (VUMeterComponent::stepNeedle (0.0f, 1.0f), 0.054f, 1e-7f);
}

TEST (VUMeter, ScaleMappingAndSanitising)
{
    const auto geo = VUMeterComponent::computeGeometry (180.0f, 120.0f);
    EXPECT_FLOAT_EQ (geo.angleForPosition (0.0f), geo.start);
    EXPECT_FLOAT_EQ (geo.angleForPosition (1.0f), geo.end);
    EXPECT_NEAR (geo.angleForPosition (30.0f / 33.0f), geo.angleForValue (0.0f), 1e-6f);
    EXPECT_FLOAT_EQ (geo.angleForValue (-30.0f), geo.start);
    EXPECT_FLOAT_EQ (geo.angleForValue (3.0f), geo.end);

    EXPECT_EQ (VUMeterComponent::sanitiseNeedle (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (VUMeterComponent::sanitiseNeedle (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (VUMeterComponent::sanitiseNeedle (-2.0f), 0.0f);
    EXPECT_EQ (VUMeterComponent::sanitiseNeedle (7.0f), 1.0f);

    // a NaN needle is drawn exactly as a needle at -30, an out-of-range one at the end stop
    EXPECT_TRUE (
        imagesEqual (freshPaint (180, 120, std::numeric_limits<float>::quiet_NaN()), freshPaint (180, 120, 0.0f)));
    EXPECT_TRUE (imagesEqual (freshPaint (180, 120, 5.0f), freshPaint (180, 120, 1.0f)));
}

TEST (VUMeter, DialGeometryLimits)
{
    struct Case
    {
        float w, h;
        float halfAngle, radius; // radius < 0: not checked
    } cases[] = {
        { 1000.0f, 60.0f, 0.44f * juce::MathConstants<float>::pi, -1.0f },  // wide and low: at most 79.2 degrees
        { 60.0f, 600.0f, juce::MathConstants<float>::twoPi / 7.0f, -1.0f }, // narrow and tall: at least 51.4 degrees
        { 30.0f, 25.0f, 0.44f * juce::MathConstants<float>::pi, 15.0f },    // the radius never drops below 15
    };

    for (const auto& c : cases)
    {
        const auto geo = VUMeterComponent::computeGeometry (c.w, c.h);
        EXPECT_NEAR (geo.halfAngle, c.halfAngle, 1e-5f) << c.w << "x" << c.h;

        if (c.radius > 0)
        {
            EXPECT_EQ (geo.radius, c.radius);
        }
    }

    // the card's default content (180 x 120)
    const auto geo = VUMeterComponent::computeGeometry (180.0f, 120.0f);
    EXPECT_NEAR (geo.pivotY, 120.0f - 3.6f - 14.0f, 1e-4f);
    EXPECT_NEAR (geo.radius, 0.9f * (geo.pivotY - 6.0f), 1e-3f);
    EXPECT_NEAR (geo.halfAngle, std::asin (75.0f / geo.radius), 1e-4f);
}

TEST (VUMeter, TooLowDrawsNothingAndDialIsCached)
{
    EXPECT_TRUE (isFullyTransparent (freshPaint (200, 19, 0.5f)));

    VUMeterComponent meter;
    meter.setSize (180, 120);
    paintToImage (meter);
    paintToImage (meter);
    EXPECT_EQ (meter.getDialRenderCount(), 1);
    meter.setSize (200, 120);
    paintToImage (meter);
    EXPECT_EQ (meter.getDialRenderCount(), 2);
}

TEST (VUMeter, NeedleSideFromRealSignalLevel)
{
    struct Case
    {
        const char* name;
        StereoSignal signal;
        bool right;
    } cases[] = {
        // -18 dBFS RMS reads 0 on the dial, right of the centre
        { "sine_-18dBFS_rms", monoSine (1000.0, -18.0f + 3.0103f), true },
        // -40 dBFS RMS reads -22, left of the centre
        { "sine_-40dBFS_rms", monoSine (1000.0, -40.0f + 3.0103f), false },
        // anti-phase noise around -20 dBFS RMS: each side's RMS drives it, not the sum
        { "antiphase", antiPhaseSine (500.0, -20.0f + 3.0103f), true },
    };

    for (auto& c : cases)
    {
        VUMeterComponent meter;
        meter.setSize (180, 120);
        driveNeedle (meter, c.signal, 2.0);

        const auto geo = VUMeterComponent::computeGeometry (180.0f, 120.0f);
        const auto [left, right] = needleSides (paintToImage (meter), geo);

        if (c.right)
        {
            EXPECT_GT (right, 15) << c.name;
            EXPECT_EQ (left, 0) << c.name;
        }
        else
        {
            EXPECT_GT (left, 15) << c.name;
            EXPECT_EQ (right, 0) << c.name;
        }
    }

    // the -18 dBFS RMS case sits on the 0 mark
    VUMeterComponent meter;
    driveNeedle (meter, monoSine (1000.0, -18.0f + 3.0103f), 2.0);
    EXPECT_NEAR (meter.needle, 30.0f / 33.0f, 0.002f);
}

TEST (VUMeter, TrailNeedsThreePaintsAndMovement)
{
    const int w = 180, h = 120;

    // the first two paints never have a trail, even while the needle moves
    VUMeterComponent meter;
    meter.setSize (w, h);
    meter.needle = 0.0f;
    paintToImage (meter);
    meter.needle = 1.0f;
    EXPECT_TRUE (imagesEqual (paintToImage (meter), freshPaint (w, h, 1.0f)));
    // the third does
    EXPECT_FALSE (imagesEqual (paintToImage (meter), freshPaint (w, h, 1.0f)));

    // a needle that has not moved within the last 12 paints has none
    for (int i = 0; i < 12; ++i)
        paintToImage (meter);
    EXPECT_TRUE (imagesEqual (paintToImage (meter), freshPaint (w, h, 1.0f)));

    // nor one that moves by less than 0.003 rad
    meter.needle = 1.0f - 0.001f;
    EXPECT_TRUE (imagesEqual (paintToImage (meter), freshPaint (w, h, 1.0f - 0.001f)));
}

TEST (VUMeter, FallingTrailColouredByScalePosition)
{
    EXPECT_EQ (VUMeterComponent::trailColourForValue (-20.0f), trailGreen);
    EXPECT_EQ (VUMeterComponent::trailColourForValue (-16.0f), trailAmber);
    EXPECT_EQ (VUMeterComponent::trailColourForValue (-8.1f), trailAmber);
    EXPECT_EQ (VUMeterComponent::trailColourForValue (-8.0f), trailViolet);
    EXPECT_EQ (VUMeterComponent::trailColourForValue (3.0f), trailViolet);

    const int w = 400, h = 260;
    VUMeterComponent meter;
    meter.setSize (w, h);
    meter.needle = 1.0f;

    for (int i = 0; i < 12; ++i)
        paintToImage (meter);

    // falls from +3 to -30 in one step
    meter.needle = 0.0f;
    const auto withTrail = paintToImage (meter);
    const auto plain = freshPaint (w, h, meter.needle);
    const auto geo = VUMeterComponent::computeGeometry ((float) w, (float) h);

    int checked = 0, matching = 0;
    int seen[3] = {};

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const auto p = withTrail.getPixelAt (x, y);

            if (plain.getPixelAt (x, y).getAlpha() != 0 || p.getAlpha() < 8)
                continue;

            const float angle = std::atan2 ((float) x + 0.5f - geo.cx, geo.pivotY - ((float) y + 0.5f));
            const float v = (angle - geo.start) * 33.0f / (geo.end - geo.start) - 30.0f;

            if (std::abs (v + 8.0f) < 2.2f || std::abs (v + 16.0f) < 2.2f)
                continue; // colour changes fall on segment borders (2 dB wide)

            const juce::Colour candidates[] = { trailGreen, trailAmber, trailViolet };
            int best = 0;
            for (int k = 1; k < 3; ++k)
                if (colourDistance (p, candidates[k]) < colourDistance (p, candidates[best]))
                    best = k;

            ++seen[best];
            ++checked;
            matching += candidates[best] == VUMeterComponent::trailColourForValue (v) ? 1 : 0;
        }
    }

    ASSERT_GT (checked, 500);
    EXPECT_GT (matching, checked * 95 / 100);
    EXPECT_GT (seen[0], 50); // below -16: green next to the needle
    EXPECT_GT (seen[1], 50); // -16 to -8: amber
    EXPECT_GT (seen[2], 50); // -8 and above: violet
}

TEST (VUMeter, CardPngs)
{
    for (const auto& size : cardSizes)
    {
        auto meterOwned = std::make_unique<VUMeterComponent>();
        auto* meter = meterOwned.get();
        auto card = makeCard ("vu meter", ThemeColours::yellow, std::move (meterOwned), 120, size.width);

        // steady programme at -20 dBFS RMS, then a loud burst that swings the needle into the red (trail showing)
        driveNeedle (*meter, stereoNoise (-20.0f + 4.77f), 2.0, true);
        driveNeedle (*meter, monoSine (1000.0, -14.0f), 0.12, true);

        const auto image = onWhite (paintToImage (*card));
        EXPECT_TRUE (writePng (image, juce::String ("vu_card_") + size.suffix + ".png"));
        expectLegibleCard (image, juce::String ("vu_card_") + size.suffix);
        expectPaintedText ("-30", juce::String ("vu_card_") + size.suffix); // the scale's end keeps its minus
        expectPaintedText ("VU METER", juce::String ("vu_card_") + size.suffix);
    }
}
