/*
 * Drives the stereo meter with synthetic signals and checks its levels, layout, trail image and
 * painted pixels. Signals go through the processor, which publishes RMS levels and queues left and
 * right sample blocks. A call to timerCallback then eases the shown levels, takes queued blocks
 * and updates the trail. Tests that build a meter stop its timer first, so levels and trail move
 * only on the ticks they make themselves. Pixel checks rely on geometry recomputed here from the
 * meter's areas, so it has to match what the component draws.
 */
#include <gtest/gtest.h>

#include "metering/views/StereoImageComponent.h"
#include "tests/metering/views/ViewsBTestHelpers.h"

#include <cmath>
#include <vector>

namespace
{
using namespace viewsb;

// Values are in trail image pixels, counted from the scope's own top-left corner and not from the
// component's.
struct TraceGeometry
{
    float cx, cy, rad;
};

/** The goniometer's centre and radius in the trail image (display scale 1). */
TraceGeometry traceGeometry (const StereoImageComponent& meter)
{
    // Repeats the component's own sizing, so a change to the goniometer's margins has to be made
    // here too, or the pixel probes land beside the trace. For a 460 x 200 meter the scope is 265
    // x 200: f is 6, half the smaller inner side is 94, and 18.8 comes off that, giving a radius
    // of 75.2 around (132.5, 100). The radius never falls below 5.
    const float pw = (float) meter.getScopeArea().getWidth();
    const float ph = (float) meter.getScopeArea().getHeight();
    const float f = juce::jmin (ph * 0.03f, 8.0f);
    const float rad =
        juce::jmax (juce::jmin (ph - 2 * f, pw - 2 * f) / 2 - juce::jmin ((ph - 2 * f) * 0.1f, 20.0f), 5.0f);
    return { pw / 2, ph / 2, rad };
}

/** Reddish trail pixels in a 5 x 5 window around a point of the trail image. */
int redAround (const juce::Image& trail, float x, float y)
{
    // The window reaches two pixels to each side of the rounded point, so a trace that is off by a
    // pixel through rounding or antialiasing still counts.
    return countPixels (trail, { juce::roundToInt (x) - 2, juce::roundToInt (y) - 2, 5, 5 },
                        [] (juce::Colour c) { return isReddish (c, 30); });
}

/** Feeds the signal one tick's worth (1024 samples, about 21 ms) at a time and ticks the meter. */
void run (VELDRANIXAudioProcessor& processor, StereoImageComponent& meter, const StereoSignal& signal, int ticks,
          juce::int64& position)
{
    // Audio has to be fed before the tick, as the tick shows what is already published and queued.
    // The caller keeps the position, so a later call continues the waveform without a phase jump.
    for (int t = 0; t < ticks; ++t)
    {
        feed (processor, signal, 1024, position);
        position += 1024;
        meter.timerCallback();
    }
}

// The right sample is the exact negative of the left, so the mid signal is zero while both
// channels keep the same RMS.
StereoSignal antiPhase (double frequency, float amplitude)
{
    // Captures by value, because the returned function is used after the arguments are gone.
    return [=] (juce::int64 n)
    {
        const auto s =
            amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / sampleRate);
        return std::make_pair (s, -s);
        };
}

// The two liquid tests can't both accept a pixel: yellow needs red above 200, and emerald would
// then need green above 280. The limit on blue keeps white and light grey out of the yellow count.
bool isYellowLiquid (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 170; }
bool isEmeraldLiquid (juce::Colour c) { return (int) c.getGreen() > (int) c.getRed() + 80 && c.getGreen() > 150; }
} // namespace

TEST (StereoImage, LevelPositionAndTracePoints)
{
    // Levels are clamped to -60..0 dB and the square root of the linear fraction is taken, so -30
    // dB gives sqrt (30 / 60) = 0.70711, not 0.5.
    EXPECT_FLOAT_EQ (StereoImageComponent::positionOfLevel (-90.0f), 0.0f);
    EXPECT_FLOAT_EQ (StereoImageComponent::positionOfLevel (-60.0f), 0.0f);
    EXPECT_NEAR (StereoImageComponent::positionOfLevel (-30.0f), 0.70711f, 1.0e-5f);
    EXPECT_FLOAT_EQ (StereoImageComponent::positionOfLevel (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (StereoImageComponent::positionOfLevel (6.0f), 1.0f);

    struct Case
    {
        float l, r, x, y;
    };
    // The expected values fit x = 0.8 (r - l) and y = -0.8 (l + r), with negative y pointing up. A
    // point with |x| + |y| above 1 is divided by that sum: left only at full scale gives (-0.8,
    // -0.8), sum 1.6, and ends at (-0.5, -0.5).
    const Case cases[] = {
        { 0.5f, 0.5f, 0.0f, -0.8f },                                // mono: straight up the mid axis
        { -0.5f, -0.5f, 0.0f, 0.8f }, { 0.5f, -0.5f, -0.8f, 0.0f }, // anti-phase: along the side axis
        { 1.0f, 0.0f, -0.5f, -0.5f }, // left only, full scale: pulled back to the middle of the upper-left edge
        { 0.0f, 1.0f, 0.5f, -0.5f },  // right only: upper-right edge
        { 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto p = StereoImageComponent::tracePoint (c.l, c.r, 100.0f);
        EXPECT_NEAR (p.x, c.x * 100.0f, 1.0e-3f) << c.l << ", " << c.r;
        EXPECT_NEAR (p.y, c.y * 100.0f, 1.0e-3f) << c.l << ", " << c.r;
    }
}

TEST (StereoImage, LayoutSwitchesToTheGoniometerWhenThereIsRoom)
{
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();

    struct Case
    {
        int w, h;
        bool compact;
        int barsWidth, scopeX, scopeWidth;
    };
    // The row pairs 249/250 and 318/319 pin the switch to a single pixel and show that a taller
    // meter needs more width for it. In compact rows the bars get whatever the 35 px scale leaves,
    // for example 180 - 35 = 145, and nothing at a width of 30. In wide rows the scope runs to the
    // right edge: 195 + 265 = 460.
    const Case cases[] = {
        { 249, 150, true, 214, 0, 0 },      { 250, 150, false, 107, 148, 102 }, { 318, 200, true, 283, 0, 0 },
        { 319, 200, false, 120, 163, 156 }, { 180, 200, true, 145, 0, 0 }, // the editor's column card
        { 460, 200, false, 148, 195, 265 }, { 30, 200, true, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        meter.setSize (c.w, c.h);
        EXPECT_EQ (meter.isCompactLayout(), c.compact) << c.w << " x " << c.h;
        EXPECT_EQ (meter.getScaleArea(), juce::Rectangle<int> (0, 0, juce::jmin (c.w, 35), c.h));
        EXPECT_EQ (meter.getBarsArea().getWidth(), c.barsWidth) << c.w << " x " << c.h;
        EXPECT_EQ (meter.getScopeArea().getX(), c.scopeX) << c.w << " x " << c.h;
        EXPECT_EQ (meter.getScopeArea().getWidth(), c.scopeWidth) << c.w << " x " << c.h;
    }
}

TEST (StereoImage, LevelsEaseTowardThePublishedValues)
{
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();

    feed (*processor, antiPhase (937.5, 0.5f), 4096); // whole cycles per 512-sample block
    const float rms = processor->rmsLeftDb.load();
    EXPECT_NEAR (rms, -9.03f, 0.1f);

    meter.timerCallback();
    // One tick covers 35 % of the distance from the starting level of -90 dB: with an RMS of -9.03
    // dB the display reaches about -61.7 dB.
    EXPECT_NEAR (meter.getDisplayLevel (0), -90.0f + (rms + 90.0f) * 0.35f, 1.0e-3f);
    EXPECT_NEAR (meter.getDisplayLevel (2), -90.0f, 1.0e-3f) << "anti-phase: no mid";

    // Each tick leaves 65 % of the remaining distance, so after 60 more it is far below the 0.01
    // dB tolerance.
    for (int i = 0; i < 60; ++i)
        meter.timerCallback();

    EXPECT_NEAR (meter.getDisplayLevel (1), rms, 0.01f);
    EXPECT_NEAR (meter.getDisplayLevel (3), processor->sideRmsDb.load(), 0.01f);
}

TEST (StereoImage, BlocksAreTakenInPairsAndOnlyTheNewestIsKept)
{
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();
    // Wide enough for the goniometer, which the trail checks below depend on.
    meter.setSize (400, 200);

    std::vector<float> block (512);
    auto push = [&] (FrameQueue& q, float value)
    {
        std::fill (block.begin(), block.end(), value);
        ASSERT_TRUE (q.push (block.data(), 2048));
    };

    push (processor->stereoLeftFrames, 0.1f);
    push (processor->stereoRightFrames, 0.1f);
    push (processor->stereoLeftFrames, 0.9f);
    push (processor->stereoRightFrames, 0.9f);
    push (processor->stereoLeftFrames, -0.5f); // its right partner is not queued yet

    // Both complete pairs leave the queues although just one is traced, hence 512 points and not
    // 1024. The third left block must stay queued: taking it now would pair later right blocks
    // with the wrong left ones.
    meter.timerCallback();
    EXPECT_EQ (meter.getPointCount(), 512);
    EXPECT_EQ (processor->stereoLeftFrames.getNumReady(), 1);
    EXPECT_EQ (processor->stereoRightFrames.getNumReady(), 0);

    // Only the newest pair (0.9, 0.9) was traced: mono, beyond the diamond, so pulled back to its top corner.
    const auto g = traceGeometry (meter);
    EXPECT_GT (redAround (meter.getTrailImage(), g.cx, g.cy - g.rad), 0);
    // The older pair would have been drawn at 0.8 * (0.1 + 0.1) = 0.16 of the radius above the
    // centre.
    EXPECT_EQ (redAround (meter.getTrailImage(), g.cx, g.cy - 0.16f * g.rad), 0) << "the older pair (0.1, 0.1)";

    meter.timerCallback();
    EXPECT_EQ (meter.getPointCount(), 0) << "the unpaired left block waits";
    EXPECT_EQ (processor->stereoLeftFrames.getNumReady(), 1);

    // The late right block completes the waiting left one, so the next tick traces them together.
    push (processor->stereoRightFrames, 0.5f);
    meter.timerCallback();
    EXPECT_EQ (meter.getPointCount(), 512);
    EXPECT_EQ (processor->stereoLeftFrames.getNumReady(), 0);
}

TEST (StereoImage, TraceOrientationFollowsTheSignal)
{
    struct Case
    {
        const char* name;
        StereoSignal signal;
        float onX, onY;   // a point on the expected trace, in units of the radius from the centre
        float offX, offY; // a point the trace must not touch
    };

    // At amplitude 0.5 the mono trace runs along the vertical axis to 0.8 of the radius on both
    // sides of the centre, and the left-only trace along a diagonal to (-0.4, -0.4) and (0.4,
    // 0.4). The first probe lies within that stretch; the second lies on the axis or diagonal that
    // the opposite signal would use.
    const Case cases[] = {
        { "mono", sine (440.0, 0.5f, 0.5f), 0.0f, -0.3f, 0.3f, 0.0f },
        { "anti-phase", antiPhase (440.0, 0.5f), 0.3f, 0.0f, 0.0f, -0.3f },
        { "left only", sine (440.0, 0.5f, 0.0f), -0.25f, -0.25f, 0.25f, -0.25f },
        { "right only", sine (440.0, 0.0f, 0.5f), 0.25f, -0.25f, -0.25f, -0.25f },
    };

    for (const auto& c : cases)
    {
        auto processor = reusedProcessor();
        StereoImageComponent meter (*processor);
        meter.stopTimer();
        meter.setSize (460, 200);
        ASSERT_FALSE (meter.isCompactLayout());

        juce::int64 position = 0;
        run (*processor, meter, c.signal, 20, position);

        const auto g = traceGeometry (meter);
        const auto& trail = meter.getTrailImage();
        ASSERT_TRUE (trail.isValid());
        EXPECT_GT (redAround (trail, g.cx + c.onX * g.rad, g.cy + c.onY * g.rad), 3) << c.name;
        EXPECT_EQ (redAround (trail, g.cx + c.offX * g.rad, g.cy + c.offY * g.rad), 0) << c.name;

        // The same on screen, inside the diamond.
        const auto painted = paintComponent (meter);
        // Moves the probe from trail image to component coordinates. Only x needs the offset, as
        // the scope starts at the top of the component.
        const float sx = (float) meter.getScopeArea().getX();
        EXPECT_GT (redAround (painted, sx + g.cx + c.onX * g.rad, g.cy + c.onY * g.rad), 3) << c.name;
        EXPECT_EQ (redAround (painted, sx + g.cx + c.offX * g.rad, g.cy + c.offY * g.rad), 0) << c.name;
    }
}

TEST (StereoImage, TrailFadesTowardBlackAndStaysOpaque)
{
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (460, 200);

    juce::int64 position = 0;
    run (*processor, meter, sine (440.0, 0.5f, 0.5f), 20, position);

    const auto g = traceGeometry (meter);
    // The probe sits on the mono trace, which passes 0.2 of the radius above the centre in every
    // cycle.
    const int x = juce::roundToInt (g.cx), y = juce::roundToInt (g.cy - 0.2f * g.rad);
    const auto before = meter.getTrailImage().getPixelAt (x, y);
    ASSERT_GT (before.getRed(), 100);

    meter.timerCallback(); // no new block: only the fade
    EXPECT_EQ (meter.getPointCount(), 0);
    const auto after = meter.getTrailImage().getPixelAt (x, y);
    // One fade step keeps 240/255 of the brightness, about 94 %; a red of 200 would drop to about
    // 188.
    EXPECT_NEAR ((float) after.getRed(), (float) before.getRed() * 240.0f / 255.0f, 2.0f);

    for (int i = 0; i < 150; ++i)
        meter.timerCallback();

    // The limit is 20 and not 0 because 8-bit rounding can stall the fade: 8 * 240 / 255 is 7.5,
    // which may round back to 8. Alpha has to stay at 255, so the fade darkens the image without
    // making it transparent.
    const auto faded = meter.getTrailImage().getPixelAt (x, y);
    EXPECT_LT (faded.getRed(), 20);
    EXPECT_EQ (faded.getAlpha(), 255);
    EXPECT_EQ (meter.getTrailImage().getPixelAt (0, 0).getARGB(), 0xFF000000u);
}

TEST (StereoImage, LeavingAndEnteringTheCompactLayoutDiscardsTheTrail)
{
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (460, 200);
    // No audio is fed in this test; a tick in the wide layout is enough for the trail image to
    // exist.
    meter.timerCallback();
    EXPECT_TRUE (meter.getTrailImage().isValid());

    meter.setSize (200, 200);
    EXPECT_TRUE (meter.isCompactLayout());
    EXPECT_FALSE (meter.getTrailImage().isValid());
    // A tick in the compact layout must not bring the image back.
    meter.timerCallback();
    EXPECT_FALSE (meter.getTrailImage().isValid()) << "no trail in the compact layout";

    meter.setSize (460, 200);
    meter.timerCallback();
    EXPECT_TRUE (meter.getTrailImage().isValid());
    EXPECT_EQ (meter.getTrailImage().getWidth(), meter.getScopeArea().getWidth());
}

TEST (StereoImage, TubesShowMidForMonoAndSideForAntiPhase)
{
    for (const bool mono : { true, false })
    {
        auto processor = reusedProcessor();
        StereoImageComponent meter (*processor);
        meter.stopTimer();
        // This size gives the compact layout, so no goniometer takes width from the tubes.
        meter.setSize (180, 200);

        juce::int64 position = 0;
        run (*processor, meter, mono ? sine (440.0, 0.5f, 0.5f) : antiPhase (440.0, 0.5f), 40, position);

        const auto image = paintComponent (meter);
        const auto bars = meter.getBarsArea();
        const int yellow = countPixels (image, bars, isYellowLiquid);
        const int emerald = countPixels (image, bars, isEmeraldLiquid);

        if (mono)
        {
            EXPECT_GT (yellow, 500);
            EXPECT_LT (emerald, 20);
        }
        else
        {
            EXPECT_LT (yellow, 20);
            EXPECT_GT (emerald, 500);
        }
    }
}

TEST (StereoImage, TubeLiquidHeightFollowsTheLevel)
{
    // A sine with an RMS of -30 dB fills the L tube to sqrt(0.5) of its height.
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (180, 200);

    // A sine's RMS is its peak divided by sqrt (2), so the peak has to be about 0.0447 for -30 dB.
    const float amplitude = std::sqrt (2.0f) * std::pow (10.0f, -30.0f / 20.0f);
    juce::int64 position = 0;
    run (*processor, meter, sine (937.5, amplitude, amplitude), 60, position); // whole cycles per block
    ASSERT_NEAR (meter.getDisplayLevel (0), -30.0f, 0.1f);

    const auto bars = meter.getBarsArea().toFloat();
    // Recomputes the tube layout and has to follow the component's. With a bars area of 145 x 200
    // at (35, 0), the tubes are 163.8 px high, end at y = 173.8, and the probed column is x = 53,
    // inside the first tube. The liquid should then begin near 173.8 - 0.7071 * 163.8 = 58.
    const float mx = juce::jmin (bars.getWidth() * 0.05f, 10.0f), my = juce::jmin (bars.getHeight() * 0.05f, 15.0f);
    const float iw = bars.getWidth() - 2 * mx, ih = bars.getHeight() - 2 * my;
    const float lh = juce::jlimit (12.0f, 22.0f, ih * 0.09f), th = ih - lh;
    const float gap = juce::jlimit (4.0f, 12.0f, iw * 0.03f), cw = (iw - 3 * gap) / 4,
                tw = juce::jmin (24.0f, cw * 0.65f);
    const float x0 = bars.getX() + mx, y0 = bars.getY() + my, bottom = y0 + th;
    const int column = (int) (x0 + (cw - tw) / 2 + tw * 0.3f);

    const auto image = paintComponent (meter);
    // Scans downward for the first reddish pixel, which is the liquid's surface. If none is found,
    // -1 remains and the assertion below stops the test before the height is compared.
    int top = -1;
    for (int y = (int) y0 + 1; y < (int) bottom; ++y)
        if (isReddish (image.getPixelAt (column, y)))
        {
            top = y;
            break;
        }

    ASSERT_GE (top, 0);
    EXPECT_NEAR ((float) top, bottom - 0.7071f * th, 2.0f);
}

TEST (StereoImage, SilenceEmptiesTheTubesAndTooSmallAreasDrawNothing)
{
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();
    meter.setSize (180, 200);

    juce::int64 position = 0;
    run (*processor, meter, silence(), 10, position);
    const auto image = paintComponent (meter);
    EXPECT_EQ (countPixels (image, meter.getBarsArea(), [] (juce::Colour c) { return isReddish (c); }), 0);

    auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.6f; };
    EXPECT_GT (countPixels (image, meter.getBarsArea(), isDark), 0) << "the empty tubes are outlined";

    // The margins take 1.6 px at the top and bottom, which leaves 28.8 px. The count covers the
    // whole component, so dark scale markings would fail it as well.
    meter.setSize (180, 32); // tube area below 30 px high
    EXPECT_EQ (countPixels (paintComponent (meter), { 0, 0, 180, 32 }, isDark), 0);
}

TEST (StereoImage, HeldMouseButtonSkipsEveryOtherTick)
{
    auto processor = reusedProcessor();
    StereoImageComponent meter (*processor);
    meter.stopTimer();
    feed (*processor, sine (440.0, 0.5f, 0.5f), 2048);

    // Created after the audio is fed and kept until the test ends, so the button counts as held
    // during all eight ticks.
    ScopedMouseButtonHeld held;
    int updates = 0;

    for (int tick = 0; tick < 8; ++tick)
    {
        const float before = meter.getDisplayLevel (0);
        meter.timerCallback();
        // A changed level marks a tick that was not skipped. This works because the easing is far
        // from settled: after four updates 0.65^4, about 18 % of the distance, is still left.
        updates += meter.getDisplayLevel (0) != before ? 1 : 0;
    }

    EXPECT_EQ (updates, 4);
}

TEST (StereoImage, CardPictures)
{
    for (const auto& size : cardSizes)
    {
        auto processor = reusedProcessor();
        // A wide but mostly correlated mix: a centred tone, a tone panned left and some uncorrelated noise.
        const auto mix = [centre = sine (220.0, 0.35f, 0.35f), left = sine (660.0, 0.25f, 0.05f),
                          hiss = noise (0.08f)] (juce::int64 n)
        {
            const auto a = centre (n), b = left (n), c = hiss (n);
            return std::make_pair (a.first + b.first + c.first, a.second + b.second + c.second);
        };

        auto meter = std::make_unique<StereoImageComponent> (*processor);
        meter->stopTimer();
        // Ownership of the meter passes to the helper here, so the callback has to reach it
        // through its argument and not through the moved-from pointer.
        saveMeterCard (std::move (meter), "STEREO", ThemeColours::pink, 200, size.width,
                       juce::String ("stereo_card_") + size.suffix + ".png",
                       [&] (juce::Component& c)
                       {
            juce::int64 position = 0;
            // The cast needs the helper to pass the meter itself and not the card around it. Forty
            // ticks let the levels settle and build up a trail before the picture is saved.
            run (*processor, static_cast<StereoImageComponent&> (c), mix, 40, position);
        });
    }
}
