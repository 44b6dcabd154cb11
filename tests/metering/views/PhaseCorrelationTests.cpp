#include <gtest/gtest.h>

#include "ViewsATestHelpers.h"

#include "style/ColourContrast.h"
#include "style/ThemeColours.h"
#include "metering/views/PhaseCorrelationComponent.h"

using namespace viewsa;

namespace
{
/** Strongly green and strongly red pixels (the indicator's glow) in a column band of the meter area. */
struct GlowCount
{
    int green = 0, red = 0;
};

GlowCount countGlow (const juce::Image& image, int x0, int x1, int meterHeight)
{
    GlowCount n;
    n.green = countNear (image, { x0, 0, x1 - x0, meterHeight }, ThemeColours::green, 70);
    n.red = countNear (image, { x0, 0, x1 - x0, meterHeight }, ThemeColours::red, 70);
    return n;
}

/** Feeds the signal and calls setCorrelation with the processor's value once per block, as the owner's timer. */
void drive (PhaseCorrelationComponent& meter, const StereoSignal& signal, double seconds)
{
    auto& processor = freshProcessor();
    feed (processor, signal, seconds, [&] { meter.setCorrelation (processor.correlation.load()); });
}
} // namespace

TEST (PhaseCorrelation, SmoothingTenPercentPerCall)
{
    PhaseCorrelationComponent meter;
    EXPECT_EQ (meter.getWidth(), 100);
    EXPECT_EQ (meter.getHeight(), 180);

    double expected = 0.0;
    for (int n = 1; n <= 30; ++n)
    {
        meter.setCorrelation (1.0f);
        expected += (1.0 - expected) * 0.1;
        EXPECT_NEAR (meter.getDisplayedCorrelation(), expected, 1e-5) << n;
    }
    EXPECT_NEAR (meter.getDisplayedCorrelation(), 1.0 - std::pow (0.9, 30), 1e-4);

    // a value that is not a number counts as 0 and does not stick
    const float before = meter.getDisplayedCorrelation();
    meter.setCorrelation (std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (meter.getDisplayedCorrelation(), before * 0.9f, 1e-6f);
    meter.setCorrelation (std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isfinite (meter.getDisplayedCorrelation()));
}

TEST (PhaseCorrelation, ValueText)
{
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (0.0f), "0.00");
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (0.8712f), "0.87");
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (-0.25f), "-0.25");
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (1.0f), "1.00");
    // a correlation a hair below zero reads as zero: never "-0.00"
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (-0.0f), "0.00");
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (-0.0049f), "0.00");
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (-0.0051f), "-0.01");
}

TEST (PhaseCorrelation, NearlyUncorrelatedSignalReadsZeroWithoutAMinus)
{
    // left a sine, right the sine 90 degrees on plus -0.003 of the left: a correlation of -0.003 (375 Hz is four
    // whole cycles per block, so every block measures it exactly)
    const StereoSignal signal = [] (float* l, float* r, int n, std::int64_t start)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * 375.0 * (double) (start + i) / sampleRate;
            l[i] = 0.25f * (float) std::sin (phase);
            r[i] = 0.25f * (float) std::cos (phase) - 0.003f * l[i];
        }
    };

    PhaseCorrelationComponent meter;
    meter.setSize (300, 200);
    drive (meter, signal, 2.0);
    EXPECT_NEAR (meter.getDisplayedCorrelation(), -0.003f, 0.0005f);
    EXPECT_EQ (PhaseCorrelationComponent::formatValue (meter.getDisplayedCorrelation()), "0.00");
}

TEST (PhaseCorrelation, WaveCyclesAndDrawScaleBySize)
{
    struct Case
    {
        int w, h;
        int cycles;
        float scale;
    } cases[] = {
        { 249, 200, 6, 0.7f * 170 / 80.0f },        // track 199.2 < 200; value strip 30
        { 250, 200, 8, 0.7f * 170 / 80.0f },        // track 200
        { 400, 150, 8, 0.7f * (150 - 22) / 80.0f }, // value strip int(22.5) = 22
        { 400, 600, 8, 1.5f },                      // the drawing stops growing
        { 300, 40, 8, 30.0f / 80.0f },              // size clamped at 30
    };

    for (const auto& c : cases)
    {
        PhaseCorrelationComponent meter;
        meter.setSize (c.w, c.h);
        paintToImage (meter);
        EXPECT_EQ (meter.getWaveCycles(), c.cycles) << c.w << "x" << c.h;
        EXPECT_NEAR (meter.getDrawScale(), c.scale, 1e-4f) << c.w << "x" << c.h;
    }

    // the size stops growing at a meter-area height of about 171 (0.7 x 171.4 = 120)
    EXPECT_NEAR (PhaseCorrelationComponent::computeGeometry ({ 0, 0, 300, 171.43f }).size, 120.0f, 0.01f);
    EXPECT_LT (PhaseCorrelationComponent::computeGeometry ({ 0, 0, 300, 170.0f }).size, 120.0f);
}

TEST (PhaseCorrelation, TooLowDrawsNothingButValueImageStillUpdates)
{
    PhaseCorrelationComponent meter;
    meter.setSize (200, 29);
    meter.setCorrelation (0.5f);
    EXPECT_TRUE (isFullyTransparent (paintToImage (meter)));
    ASSERT_TRUE (meter.getValueImage().isValid());
    EXPECT_EQ (meter.getValueImage().getWidth(), 200 - 2 * 16);
    EXPECT_EQ (meter.getValueImage().getHeight(), 18);

    // a value area narrower than 10 px: no value image, but the smoothing goes on
    PhaseCorrelationComponent narrow;
    narrow.setSize (25, 100);
    narrow.setCorrelation (1.0f);
    EXPECT_FALSE (narrow.getValueImage().isValid());
    EXPECT_NEAR (narrow.getDisplayedCorrelation(), 0.1f, 1e-6f);
}

TEST (PhaseCorrelation, LabelsCachedPerSize)
{
    PhaseCorrelationComponent meter;
    meter.setSize (300, 200);
    paintToImage (meter);
    paintToImage (meter);
    EXPECT_EQ (meter.getLabelsRenderCount(), 1);
    meter.setSize (320, 200);
    paintToImage (meter);
    EXPECT_EQ (meter.getLabelsRenderCount(), 2);
    EXPECT_EQ (meter.getLabelsImage().getWidth(), 320 - 2 * 25);
}

TEST (PhaseCorrelation, ZeroIsRedAtTheCentreBeforeAnyUpdate)
{
    PhaseCorrelationComponent meter;
    meter.setSize (300, 200);
    const auto image = paintToImage (meter);
    const int meterH = 200 - 30;
    const auto centre = countGlow (image, 130, 170, meterH);
    EXPECT_GT (centre.red, 20);
    EXPECT_EQ (centre.green, 0);
    EXPECT_FALSE (meter.getValueImage().isValid()); // no value text until the first update
}

TEST (PhaseCorrelation, IndicatorSideFromRealSignals)
{
    struct Case
    {
        const char* name;
        StereoSignal signal;
        float expected, tolerance;
    } cases[] = {
        { "mono", monoSine (440.0, -12.0f), 1.0f, 0.01f },
        { "antiphase", antiPhaseSine (440.0, -12.0f), -1.0f, 0.01f },
        { "noise", stereoNoise (-12.0f), 0.0f, 0.15f },
    };

    for (auto& c : cases)
    {
        PhaseCorrelationComponent meter;
        meter.setSize (300, 200);
        drive (meter, c.signal, 2.0);
        EXPECT_NEAR (meter.getDisplayedCorrelation(), c.expected, c.tolerance) << c.name;

        const auto image = paintToImage (meter);
        const int meterH = 200 - 30;
        const auto geo = PhaseCorrelationComponent::computeGeometry ({ 0, 0, 300, (float) meterH });
        const auto left = countGlow (image, 0, (int) geo.left + 30, meterH);
        const auto right = countGlow (image, (int) geo.right - 30, 300, meterH);

        if (c.expected > 0.5f)
        {
            EXPECT_GT (right.green, 20) << c.name;
            EXPECT_EQ (left.green + left.red + right.red, 0) << c.name;
        }
        else if (c.expected < -0.5f)
        {
            EXPECT_GT (left.red, 20) << c.name;
            EXPECT_EQ (left.green + right.green + right.red, 0) << c.name;
        }
        else
        {
            // near the centre: neither end glows
            EXPECT_EQ (left.green + left.red + right.green + right.red, 0) << c.name;
        }

        // the value text and the end labels are drawn opaque under the drawing
        const juce::Rectangle<int> valueStrip (0, meterH, 300, 30);
        EXPECT_GT (countNear (image, valueStrip, ThemeColours::ink, 30), 20) << c.name;
        EXPECT_GT (countNear (image, valueStrip.withWidth (80), ThemeColours::red, 30), 10) << c.name;
        EXPECT_GT (countNear (image, valueStrip.withTrimmedLeft (220),
                              veldranix::withContrastAgainst (ThemeColours::green, ThemeColours::white, 3.0f), 30),
                   10)
            << c.name; // the green that reads on the card's white

        writePng (onWhite (image), juce::String ("phase_") + c.name + ".png");
    }
}

TEST (PhaseCorrelation, CardPngs)
{
    for (const auto& size : cardSizes)
    {
        auto meterOwned = std::make_unique<PhaseCorrelationComponent>();
        auto* meter = meterOwned.get();
        auto card = makeCard ("phase", ThemeColours::cyan, std::move (meterOwned), 200, size.width);

        // a mostly correlated stereo signal: the same sine on both sides plus independent noise
        auto sine = monoSine (220.0, -12.0f);
        auto noise = stereoNoise (-24.0f, 77);
        StereoSignal mix = [=] (float* l, float* r, int n, std::int64_t start)
        {
            std::vector<float> nl ((size_t) n), nr ((size_t) n);
            sine (l, r, n, start);
            noise (nl.data(), nr.data(), n, start);
            for (int i = 0; i < n; ++i)
            {
                l[i] += nl[(size_t) i];
                r[i] += nr[(size_t) i];
            }
        };
        drive (*meter, mix, 2.0);
        EXPECT_GT (meter->getDisplayedCorrelation(), 0.5f);

        const auto image = onWhite (paintToImage (*card));
        EXPECT_TRUE (writePng (image, juce::String ("phase_card_") + size.suffix + ".png"));
        expectLegibleCard (image, juce::String ("phase_card_") + size.suffix);
    }
}
