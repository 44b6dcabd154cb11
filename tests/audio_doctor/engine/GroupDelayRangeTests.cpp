#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
/** in delayed by samples, the result as long as in plus the delay (a render with a tail). */
juce::AudioBuffer<float> delayedWithTail (const juce::AudioBuffer<float>& in, int samples)
{
    juce::AudioBuffer<float> out (in.getNumChannels(), in.getNumSamples() + samples);
    out.clear();
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        out.copyFrom (ch, samples, in, ch, 0, in.getNumSamples());
    return out;
}

juce::AudioBuffer<float> impulse (int length, int at)
{
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    buffer.setSample (0, at, 1.0f);
    return buffer;
}
} // namespace

// Delays from 5 ms to 1 s of noise and of an impulse, each rendered with a tail as long as the delay: every point of
// the curve reads the delay (closed form: samples / rate), none is held at the edge of a chart.
TEST (GroupDelayRange, LongDelaysReadTheirLength)
{
    const auto noise = engine_test::noise (2, 48000 * 2, 0.5f);
    const auto click = impulse (48000, 2400);
    struct Case
    {
        int samples;
        double rate;
    };
    for (const auto& c :
         { Case { 240, 48000.0 }, Case { 7200, 48000.0 }, Case { 24000, 48000.0 }, Case { 43200, 48000.0 },
           Case { 48000, 48000.0 }, Case { 39690, 44100.0 }, Case { 86400, 96000.0 } })
    {
        const double expectedMs = 1000.0 * c.samples / c.rate;
        for (const auto* source : { &noise, &click })
        {
            const auto curve = computeGroupDelay (*source, delayedWithTail (*source, c.samples), c.rate);
            ASSERT_GT (curve.size(), 300u) << c.samples;
            for (const auto& p : curve)
                ASSERT_NEAR (p.y, expectedMs, 0.02) << c.samples << " samples at " << c.rate << " Hz, " << p.x << " Hz";

            const auto metrics = computeGroupDelayMetrics (curve, 20.0f, 20000.0f, {});
            ASSERT_TRUE (metrics.valid);
            EXPECT_NEAR (metrics.meanMs, expectedMs, 0.02) << c.samples;
        }
    }
}

// A target that holds nothing of its reference (independent noise) has no delay to measure: its points keep their
// frequencies and read not-a-number, which no metric counts, rather than a number that looks measured.
TEST (GroupDelayRange, UnrelatedSignalsHaveNoDelay)
{
    const auto reference = engine_test::noise (2, 48000 * 2, 0.5f, 1);
    for (const juce::int64 seed : { 2, 3, 4 })
    {
        const auto other = engine_test::noise (2, 48000 * 3, 0.5f, seed);
        const auto curve = computeGroupDelay (reference, other, 48000.0);
        ASSERT_GT (curve.size(), 300u);
        for (const auto& p : curve)
        {
            ASSERT_TRUE (std::isfinite (p.x));
            ASSERT_TRUE (std::isnan (p.y)) << p.x << " Hz reads " << p.y;
        }
        EXPECT_FALSE (computeGroupDelayMetrics (curve, 20.0f, 20000.0f, {}).valid);
    }

    // The same reference delayed by 0.5 s inside the unrelated noise (at a tenth of its level) is found.
    auto mixed = engine_test::noise (2, 48000 * 3, 0.5f, 2);
    for (int ch = 0; ch < 2; ++ch)
        mixed.addFrom (ch, 24000, reference, ch, 0, reference.getNumSamples(), 0.1f);
    const auto found = computeGroupDelay (reference, mixed, 48000.0);
    const auto metrics = computeGroupDelayMetrics (found, 20.0f, 20000.0f, {});
    ASSERT_TRUE (metrics.valid);
    EXPECT_NEAR (metrics.meanMs, 500.0, 2.0);
}
