// What the metric rows say where a figure has no number to give: a ratio against digital silence is no level, and a
// group-delay curve that reads no delay anywhere has no peak and no frequency it stands at.
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

// A 50 ms 1 kHz burst (sox) followed by digital silence reads "transient/sustain n/a" (it read 231.0 dB, a ratio
// against the guard added to silence); the same burst followed by white noise 40 dB below it reads numpy's ratio of
// the RMS of the 50 ms from the onset over the RMS of the next 450 ms within 0.1 dB.
TEST (MetricRowsNotAvailable, TransientOverSilenceIsNoLevel)
{
    engine_test::ScratchFolder scratch;
    const juce::StringArray input { "-n", "-r", "48000", "-c", "1" };
    const auto silent = engine_test::soxAsset (
        scratch, "silent.wav", input, { "synth", "0.05", "sine", "1000", "vol", "-6dB", "pad", "0.1", "1.85" });
    ASSERT_TRUE (silent.dynamics.valid);
    EXPECT_TRUE (silent.dynamics.sustainSilent);
    const auto text = sourceMetricDetailText (&silent, "DRY A", metricDetailDynamics, &silent);
    EXPECT_TRUE (text.contains ("| transient/sustain n/a")) << text;
    EXPECT_FALSE (text.contains ("231")) << text;

    // the same burst over a floor 40 dB below it: a ratio of two levels
    const auto burst = scratch.file ("burst.wav").getFullPathName();
    const auto floor = scratch.file ("floor.wav").getFullPathName();
    bool ok = false;
    engine_test::run ({ "sox", "-R",  "-n",  "-r",    "48000", "-c",   "1",    "-e",  "floating-point",
                        "-b",  "32",  burst, "synth", "0.05",  "sine", "1000", "vol", "-6dB",
                        "pad", "0.1", "1.85" },
                      ok);
    ASSERT_TRUE (ok);
    engine_test::run ({ "sox", "-R", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", floor, "synth",
                        "2", "whitenoise", "vol", "-46dB" },
                      ok);
    ASSERT_TRUE (ok);
    const auto floored = engine_test::soxAsset (scratch, "floored.wav", { "-m", burst, floor }, {});
    ASSERT_TRUE (floored.dynamics.valid);
    EXPECT_FALSE (floored.dynamics.sustainSilent);
    ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("floored.f32"), floored.buffer));
    const auto truth = engine_test::runPython (
        R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
o = int(float(sys.argv[2]) * 48000 + 0.5)
rms = lambda a, b: np.sqrt(np.mean(x[a:b] ** 2))
print('%.4f' % (20 * np.log10(rms(o, o + 2400) / rms(o + 2400, o + 24000))))
)PY",
        { scratch.file ("floored.f32").getFullPathName(), juce::String (floored.dynamics.onsetSeconds, 6) }, ok);
    ASSERT_TRUE (ok) << truth;
    EXPECT_NEAR (floored.dynamics.transientToSustainDb, truth.trim().getDoubleValue(), 0.1) << truth;
    const auto flooredText = sourceMetricDetailText (&floored, "DRY A", metricDetailDynamics, &floored);
    EXPECT_TRUE (
        flooredText.contains ("| transient/sustain " + juce::String (floored.dynamics.transientToSustainDb, 1) + " dB"))
        << flooredText;
}

// A group-delay curve whose every point reads no delay at all has no peak: its row reads "peak n/a (flat)" (it read
// "peak 0.00 ms at 0.0 Hz", a frequency no point was measured at). A WET that is its DRY at half the level (sox) names
// no frequency its curve does not hold, and a 20 ms delay (sox) reads its 20 ms, flat.
TEST (MetricRowsNotAvailable, NoDelayHasNoPeak)
{
    const auto flat =
        computeGroupDelayMetrics ({ { 100.0f, 0.0f }, { 500.0f, 0.0f }, { 5000.0f, 0.0f } }, 20.0f, 20000.0f, {});
    ASSERT_TRUE (flat.valid);
    const auto flatText = groupDelayMetricsText (flat);
    EXPECT_TRUE (flatText.contains ("| peak n/a (flat) |")) << flatText;
    EXPECT_FALSE (flatText.contains ("0.0 Hz")) << flatText;

    engine_test::ScratchFolder scratch;
    const auto dry = engine_test::soxAsset (scratch, "dry.wav", { "-n", "-r", "48000", "-c", "2" },
                                            { "synth", "2", "whitenoise", "vol", "0.5" });
    auto quieter = engine_test::soxAsset (scratch, "quieter.wav", { scratch.file ("dry.wav").getFullPathName() },
                                          { "vol", "0.5" });
    quieter.groupDelay = computeGroupDelay (dry.buffer, quieter.buffer, dry.sampleRate);
    ASSERT_TRUE (groupDelayWasMeasured (quieter.groupDelay));
    const auto gain = computeGroupDelayMetrics (quieter.groupDelay, 20.0f, 20000.0f, quieter.spectrum);
    ASSERT_TRUE (gain.valid);
    EXPECT_LT (gain.peakAbsMs, 0.01f);
    if (gain.peakAbsMs > 0.0f)
    {
        EXPECT_GE (gain.peakHz, gain.minHz);
        EXPECT_LE (gain.peakHz, gain.maxHz);
    }
    const auto text = sourceMetricDetailText (&quieter, "WET A", metricDetailGroupDelay, &dry);
    EXPECT_FALSE (text.contains ("at 0.0 Hz")) << text;

    auto delayed = engine_test::soxAsset (scratch, "delayed.wav", { scratch.file ("dry.wav").getFullPathName() },
                                          { "delay", "0.02", "0.02" });
    delayed.groupDelay = computeGroupDelay (dry.buffer, delayed.buffer, dry.sampleRate);
    const auto m = computeGroupDelayMetrics (delayed.groupDelay, 20.0f, 20000.0f, delayed.spectrum);
    ASSERT_TRUE (m.valid);
    EXPECT_NEAR (m.peakAbsMs, 20.0f, 0.05f);
    EXPECT_GE (m.peakHz, m.minHz);
    EXPECT_LE (m.peakHz, m.maxHz);
    const auto delayedText = sourceMetricDetailText (&delayed, "WET A", metricDetailGroupDelay, &dry);
    // a pure delay is flat: its mean is the delay, and no frequency stands out as its peak
    EXPECT_TRUE (delayedText.startsWith ("GD avg 20.0 ms")) << delayedText;
    EXPECT_TRUE (delayedText.contains ("| peak n/a (flat) |")) << delayedText;
}
