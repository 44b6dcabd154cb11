#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& in, int samples)
{
    juce::AudioBuffer<float> out (in.getNumChannels(), in.getNumSamples());
    out.clear();
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        out.copyFrom (ch, samples, in, ch, 0, in.getNumSamples() - samples);
    return out;
}

/** Direct-form biquad in double precision, applied to every channel. */
juce::AudioBuffer<float> biquad (const juce::AudioBuffer<float>& in, const double b[3], const double a[3])
{
    juce::AudioBuffer<float> out (in.getNumChannels(), in.getNumSamples());
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            const double x = in.getSample (ch, i);
            const double y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out.setSample (ch, i, static_cast<float> (y));
        }
    }
    return out;
}

std::vector<CurvePoint> envelope (std::initializer_list<std::pair<float, float>> points)
{
    std::vector<CurvePoint> curve;
    for (const auto& p : points)
        curve.push_back ({ p.first, p.second });
    return curve;
}
} // namespace

TEST (GroupDelay, PureDelays)
{
    const auto reference = engine_test::noise (2, 48000 * 4, 0.5f);

    // An impulse and its copy 48 samples later: exactly 1 ms at every emitted frequency.
    juce::AudioBuffer<float> click (1, 16384);
    click.clear();
    click.setSample (0, 8000, 1.0f);
    const auto oneMs = computeGroupDelay (click, delayed (click, 48), 48000.0);
    ASSERT_EQ (oneMs.size(), 758u); // bins o = 11 .. 6827 lie within 20 Hz .. 20 kHz
    for (size_t i = 0; i < oneMs.size(); ++i)
    {
        ASSERT_NEAR (oneMs[i].y, 1.0f, 1.0e-3f) << oneMs[i].x;
        if (i > 0)
        {
            ASSERT_GT (oneMs[i].x, oneMs[i - 1].x);
        }
    }
    // The emitted frequencies lie between bins o - 1 and o for o = 2, 11, 20, ...: the first
    // one at or above 20 Hz is o = 11.
    EXPECT_FLOAT_EQ (oneMs.front().x, 10.5f * 48000.0f / 16384.0f);

    // Delayed noise: 1 ms everywhere (the frames are aligned on the bulk delay first).
    const auto noisy = computeGroupDelay (reference, delayed (reference, 48), 48000.0);
    ASSERT_EQ (noisy.size(), 758u);
    double sum = 0.0, deviation = 0.0;
    for (const auto& p : noisy)
    {
        ASSERT_NEAR (p.y, 1.0f, 0.02f) << p.x;
        sum += p.y;
        deviation += std::abs (p.y - 1.0);
    }
    EXPECT_NEAR (sum / static_cast<double> (noisy.size()), 1.0, 0.02);
    EXPECT_LT (deviation / static_cast<double> (noisy.size()), 0.16);

    // 100 ms (4800 samples) reads 100 ms, not the edge of a chart.
    juce::AudioBuffer<float> early (1, 16384);
    early.clear();
    early.setSample (0, 5000, 1.0f);
    const auto hundredMs = computeGroupDelay (early, delayed (early, 4800), 48000.0);
    ASSERT_FALSE (hundredMs.empty());
    for (const auto& p : hundredMs)
        ASSERT_NEAR (p.y, 100.0f, 1.0e-3f) << p.x;

    // A target that leads the reference gives a negative delay.
    const auto leading = computeGroupDelay (delayed (click, 96), click, 48000.0);
    ASSERT_FALSE (leading.empty());
    for (const auto& p : leading)
        ASSERT_NEAR (p.y, -2.0f, 1.0e-3f);
}

TEST (GroupDelay, AllpassFilterAgainstScipy)
{
    // RBJ all-pass at 1 kHz, Q 2, 48 kHz. Reference group delays from
    //   scipy.signal.group_delay ((b, a), w = [(o - 0.5) * 48000 / 16384], fs = 48000)
    // (scipy 1.10), converted from samples to milliseconds, at emitted bins o.
    const double b[3] = { 0.9367992424471726, -1.9202296564369377, 1.0 };
    const double a[3] = { 1.0, -1.9202296564369377, 0.9367992424471726 };
    struct Reference
    {
        double hz, ms;
    };
    const Reference references[] = {
        { 109.86328125, 0.1642852889626352 },    { 399.90234375, 0.24711068803033967 },
        { 1006.34765625, 1.268083539846236 },    { 1718.26171875, 0.1382986159800032 },
        { 2008.30078125, 0.07855886453313973 },  { 2931.15234375, 0.025708353251118043 },
        { 4012.20703125, 0.011933441067046488 }, { 8046.38671875, 0.0027986412813355748 },
    };

    // An impulse at the centre of a single 16384-sample frame: the filter's response (decayed
    // within a few hundred samples) sees a flat window, so the cross spectrum carries the filter's
    // phase without the estimation noise of a random input.
    juce::AudioBuffer<float> reference (1, 16384);
    reference.clear();
    reference.setSample (0, 8192, 1.0f);
    const auto target = biquad (reference, b, a);
    const auto curve = computeGroupDelay (reference, target, 48000.0);
    ASSERT_FALSE (curve.empty());

    for (const auto& r : references)
    {
        const auto it = std::find_if (curve.begin(), curve.end(),
                                      [&r] (const CurvePoint& p) { return std::abs (p.x - r.hz) < 0.01; });
        ASSERT_NE (it, curve.end()) << r.hz;
        EXPECT_NEAR (it->y, r.ms, 0.02) << r.hz;
    }
}

TEST (GroupDelay, NoiseThroughPureDelaysReadsTheDelayEverywhere)
{
    // Delays of whole samples (closed form: samples / rate) measured with 4 s of noise: every
    // emitted point within 0.02 ms, whatever the delay's size or sign.
    const auto noise = engine_test::noise (2, 48000 * 4, 0.5f);
    struct Case
    {
        int samples;
        double rate;
    };
    for (const auto& c : { Case { 48, 48000.0 }, Case { 960, 48000.0 }, Case { 3840, 48000.0 }, Case { 441, 44100.0 },
                           Case { 1920, 96000.0 } })
    {
        const auto curve = computeGroupDelay (noise, delayed (noise, c.samples), c.rate);
        ASSERT_GT (curve.size(), 300u) << c.samples;
        const double expectedMs = 1000.0 * c.samples / c.rate;
        for (const auto& p : curve)
            ASSERT_NEAR (p.y, expectedMs, 0.02) << c.samples << " samples at " << p.x << " Hz";
    }

    // The metrics of a dispersion-free delay: no span to speak of over the reliable band.
    const auto twentyMs = delayed (noise, 960);
    const auto metrics = computeGroupDelayMetrics (computeGroupDelay (noise, twentyMs, 48000.0), 20.0f, 20000.0f,
                                                   computeAverageSpectrum (twentyMs, 48000.0, 14));
    ASSERT_TRUE (metrics.valid);
    EXPECT_LT (metrics.maxMs - metrics.minMs, 0.04f);
    EXPECT_NEAR (metrics.meanMs, 20.0f, 0.01f);

    // A target that leads: negative.
    const auto leading = computeGroupDelay (delayed (noise, 240), noise, 48000.0);
    ASSERT_FALSE (leading.empty());
    for (const auto& p : leading)
        ASSERT_NEAR (p.y, -5.0, 0.02) << p.x;
}

TEST (GroupDelay, NoiseThroughADelayedAllpassAgainstScipy)
{
    // A second-order all-pass (scipy: the denominator of a Butterworth low-pass at 800 Hz, the
    // numerator its reverse) after 10 ms of delay, driven by 6 s of noise. scipy filters the
    // noise and gives the group delay at every frequency the curve can emit.
    const auto script = R"PY(
import sys, numpy as np
from scipy import signal
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
fs = 48000.0
_, a = signal.butter(2, 800, fs=fs)
b = a[::-1]
y = np.concatenate([np.zeros(480), signal.lfilter(b, a, x)])[:len(x)]
y.astype(np.float32).tofile(sys.argv[2])
f = (np.arange(2, 8192, 9) - 0.5) * fs / 16384
_, gd = signal.group_delay((b, a), w=f, fs=fs)
for hz, d in zip(f, gd):
    print('%.6f %.9f' % (hz, (d + 480) * 1000 / fs))
)PY";

    engine_test::ScratchFolder scratch;
    const auto noise = engine_test::noise (1, 48000 * 6, 0.5f);
    ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("dry.f32"), noise));
    bool ok = false;
    const auto output = engine_test::runPython (
        script, { scratch.file ("dry.f32").getFullPathName(), scratch.file ("wet.f32").getFullPathName() }, ok);
    ASSERT_TRUE (ok) << output;
    const auto wet = engine_test::readRawFloats (scratch.file ("wet.f32"));
    ASSERT_EQ (wet.getNumSamples(), noise.getNumSamples());

    std::vector<std::pair<double, double>> expected;
    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        expected.push_back ({ line.upToFirstOccurrenceOf (" ", false, false).getDoubleValue(),
                              line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue() });
    ASSERT_EQ (expected.size(), 910u);

    const auto curve = computeGroupDelay (noise, wet, 48000.0);
    ASSERT_GT (curve.size(), 700u);
    double worst = 0.0, peak = 0.0;
    for (const auto& p : curve)
    {
        const auto it =
            std::find_if (expected.begin(), expected.end(),
                          [&p] (const std::pair<double, double>& e) { return std::abs (e.first - p.x) < 0.01; });
        ASSERT_NE (it, expected.end()) << p.x;
        worst = std::max (worst, std::abs (p.y - it->second));
        peak = std::max (peak, (double) p.y);
        EXPECT_NEAR (p.y, it->second, 0.05) << p.x << " Hz";
    }
    EXPECT_LT (worst, 0.05);
    EXPECT_GT (peak, 10.3); // the all-pass's own delay shows on top of the 10 ms
}

TEST (GroupDelay, GatesAndLimits)
{
    const auto reference = engine_test::noise (2, 48000 * 2, 0.5f);
    EXPECT_TRUE (computeGroupDelay (engine_test::noise (2, 16383, 0.5f), reference, 48000.0).empty());
    EXPECT_TRUE (computeGroupDelay (reference, engine_test::noise (2, 16383, 0.5f), 48000.0).empty());
    EXPECT_TRUE (computeGroupDelay (reference, reference, 0.0).empty());
    EXPECT_FALSE (
        computeGroupDelay (engine_test::noise (2, 16384, 0.5f), engine_test::noise (2, 16384, 0.5f), 48000.0).empty());

    // A target with nothing above 5 kHz (tones only below): no points there.
    juce::AudioBuffer<float> lowTones (2, reference.getNumSamples());
    lowTones.clear();
    for (double hz = 100.0; hz < 5000.0; hz += 97.0)
    {
        const auto tone = engine_test::sine (2, reference.getNumSamples(), 48000.0, hz, 0.02f);
        for (int ch = 0; ch < 2; ++ch)
            lowTones.addFrom (ch, 0, tone, ch, 0, tone.getNumSamples());
    }
    const auto gated = computeGroupDelay (reference, lowTones, 48000.0);
    ASSERT_FALSE (gated.empty());
    for (const auto& p : gated)
        ASSERT_LT (p.x, 5100.0f);

    // A silent target: no point passes the gate.
    juce::AudioBuffer<float> silent (2, reference.getNumSamples());
    silent.clear();
    EXPECT_TRUE (computeGroupDelay (reference, silent, 48000.0).empty());
}

TEST (ApparentAttenuation, SeriesAndSummary)
{
    const auto reference = envelope ({ { 0.0f, -20.0f }, { 1.0f, -20.0f }, { 2.0f, -40.0f } });

    // 6 dB quieter throughout.
    const auto target =
        envelope ({ { 0.0f, -26.0f }, { 0.5f, -26.0f }, { 1.5f, -36.0f }, { 2.0f, -46.0f }, { 2.5f, -50.0f } });
    const auto series = apparentAttenuationSeries (reference, target, -78.0f);
    ASSERT_EQ (series.size(), 4u); // the point after the reference's last one is not part of it
    for (const auto& p : series)
        EXPECT_NEAR (p.y, -6.0f, 1.0e-5f);
    EXPECT_EQ (series[2].x, 1.5f);

    const auto summary = summariseApparentAttenuation (reference, target);
    EXPECT_TRUE (summary.valid);
    EXPECT_EQ (summary.pointCount, 4);
    EXPECT_NEAR (summary.meanDeltaDb, -6.0f, 1.0e-5f);
    EXPECT_NEAR (summary.meanAbsDeltaDb, 6.0f, 1.0e-5f);
    EXPECT_NEAR (summary.maxReductionDb, 6.0f, 1.0e-5f);
    EXPECT_EQ (summary.peakReductionSeconds, 0.0f); // the first point that reaches it
    EXPECT_EQ (summary.maxExpansionDb, 0.0f);
    EXPECT_EQ (summary.peakExpansionSeconds, 0.0f);

    // Both quiet: skipped; all skipped gives an empty series and an invalid summary.
    const auto quiet = envelope ({ { 0.0f, -120.0f }, { 1.0f, -120.0f } });
    EXPECT_TRUE (apparentAttenuationSeries (quiet, quiet, -78.0f).empty());
    const auto invalid = summariseApparentAttenuation (quiet, quiet);
    EXPECT_FALSE (invalid.valid);
    EXPECT_EQ (invalid.pointCount, 0);
    EXPECT_TRUE (apparentAttenuationSeries ({}, target, -78.0f).empty());
    EXPECT_TRUE (apparentAttenuationSeries (reference, {}, -78.0f).empty());

    EXPECT_STREQ (invalid.reason, apparentAttenuationBothSilent);
    EXPECT_STREQ (summary.reason, "");

    // One side quiet, the other not: no ratio against silence, the point is left out (it read a reduction of
    // 100 dB). Expansion is reported with its time.
    const auto louder = envelope ({ { 0.25f, -120.0f }, { 0.75f, -10.0f }, { 1.25f, -10.0f } });
    const auto mixed = summariseApparentAttenuation (reference, louder);
    EXPECT_EQ (mixed.pointCount, 2);
    EXPECT_EQ (mixed.maxReductionDb, 0.0f);
    EXPECT_NEAR (mixed.maxExpansionDb, 15.0f, 1.0e-4f); // reference at 1.25 s: -25 dB
    EXPECT_EQ (mixed.peakExpansionSeconds, 1.25f);
    EXPECT_STREQ (summariseApparentAttenuation (reference, quiet).reason, apparentAttenuationTargetSilent);
    EXPECT_STREQ (summariseApparentAttenuation (quiet, target).reason, apparentAttenuationReferenceSilent);

    // Bracketing points closer than the float epsilon: the later point's level.
    const auto step = envelope ({ { 0.0f, -30.0f }, { 1.0f, -30.0f }, { 1.0f, -10.0f }, { 2.0f, -10.0f } });
    const auto atStep = apparentAttenuationSeries (step, envelope ({ { 1.0f, -10.0f } }), -78.0f);
    ASSERT_EQ (atStep.size(), 1u);
    EXPECT_NEAR (atStep[0].y, 20.0f, 1.0e-5f); // the first point with x >= 1.0 is (1, -30)
}

TEST (ApparentAttenuation, JsonObject)
{
    ApparentAttenuationSummary s;
    s.valid = true;
    s.pointCount = 3;
    s.meanDeltaDb = -6.0f;
    s.maxReductionDb = 6.5f;
    const auto json = apparentAttenuationToVar (s);
    auto* object = json.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& props = object->getProperties();
    const char* keys[] = {
        "valid",          "method",         "pointCount",           "meanDeltaDb",          "meanAbsDeltaDb",
        "maxReductionDb", "maxExpansionDb", "peakReductionSeconds", "peakExpansionSeconds", "reason"
    };
    ASSERT_EQ (props.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (props.getName (i).toString(), keys[i]);
    EXPECT_EQ (json["method"].toString(),
               "target RMS envelope minus render-reference RMS envelope; negative delta means "
               "apparent attenuation, not plugin-internal gain reduction");
    EXPECT_TRUE (static_cast<bool> (json["valid"]));
    EXPECT_EQ (static_cast<int> (json["pointCount"]), 3);
    EXPECT_EQ (static_cast<double> (json["maxReductionDb"]), 6.5);
}
