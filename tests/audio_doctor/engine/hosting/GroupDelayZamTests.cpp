// Long delays measured on real renders: zam-plugins' ZamDelay at 5 to 900 ms against numpy's cross-correlation of
// the same DRY and WET samples.
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
/** ZamDelay at the given time, full wet, no feedback, its low-pass filter opened; its state captured. */
void loadOpenZamDelay (HostedPlugin& slot, float milliseconds, juce::MemoryBlock& state)
{
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (zamBundle ("ZamDelay"), error)) << error;
    ASSERT_TRUE (slot.setParameter ("Time", (milliseconds - 1.0f) / 7999.0f, error)) << error;
    ASSERT_TRUE (slot.setParameter ("Dry/Wet", 1.0f, error)) << error;
    ASSERT_TRUE (slot.setParameter ("Feedback", 0.0f, error)) << error;
    ASSERT_TRUE (slot.setParameter ("LPF", 1.0f, error)) << error;
    ASSERT_TRUE (slot.captureState (state, error)) << error;
}

/** numpy's delay of wet against dry in ms: the lag of the largest magnitude of their full cross-correlation. */
double numpyDelayMs (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, double rate)
{
    engine_test::ScratchFolder scratch;
    EXPECT_TRUE (engine_test::writeRawFloats (scratch.file ("dry.f32"), dry));
    EXPECT_TRUE (engine_test::writeRawFloats (scratch.file ("wet.f32"), wet));
    const auto script = R"PY(
import sys, numpy as np
a = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
b = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
n = len(a) + len(b)
c = np.fft.irfft(np.fft.rfft(b, n) * np.conj(np.fft.rfft(a, n)), n)
lag = int(np.argmax(np.abs(c)))
if lag > n // 2: lag -= n
print('%.6f' % (lag * 1000.0 / float(sys.argv[3])))
)PY";
    bool ok = false;
    const auto output = engine_test::runPython (
        script,
        { scratch.file ("dry.f32").getFullPathName(), scratch.file ("wet.f32").getFullPathName(), juce::String (rate) },
        ok);
    EXPECT_TRUE (ok) << output;
    return output.trim().getDoubleValue();
}
} // namespace

// Pink noise (sox) and an impulse through ZamDelay at 5, 150, 500 and 900 ms, rendered with a tail of 1.2 s: the
// group delay reads numpy's delay within 0.1 ms on average and every point within 0.5 ms (no point held at 80 ms).
TEST (GroupDelayRealRenders, ZamDelayReadsItsTimeUpToNearlyASecond)
{
    engine_test::ScratchFolder scratch;
    const auto pinkFile = scratch.file ("pink.wav");
    ASSERT_TRUE (engine_test::soxCreate (pinkFile, { "-r", "48000", "-c", "2", "-b", "24" },
                                         { "synth", "2", "pinknoise", "vol", "0.5" }));
    juce::String error;
    Asset pink;
    ASSERT_TRUE (loadAudioFileAsset (pinkFile, pink, error)) << error;
    const auto impulse = makeImpulseAsset (96000, 48000.0, 4800);

    for (const float ms : { 5.0f, 150.0f, 500.0f, 900.0f })
    {
        HostedPlugin slot;
        juce::MemoryBlock state;
        ASSERT_NO_FATAL_FAILURE (loadOpenZamDelay (slot, ms, state));

        for (const Asset* dry : { static_cast<const Asset*> (&pink), static_cast<const Asset*> (&impulse) })
        {
            const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
                [&] { return renderPluginOffline (slot.getDescription(), *dry, &state, 1.2); });
            ASSERT_TRUE (result.error.isEmpty()) << result.error;

            const auto truth = numpyDelayMs (dry->buffer, result.asset.buffer, 48000.0);
            ASSERT_NEAR (truth, ms, 0.5) << "numpy reads " << truth << " ms for " << ms << " ms";

            const auto curve = computeGroupDelay (dry->buffer, result.asset.buffer, 48000.0);
            const auto metrics = computeGroupDelayMetrics (curve, 100.0f, 10000.0f, result.asset.spectrum);
            ASSERT_TRUE (metrics.valid) << ms;
            EXPECT_NEAR (metrics.meanMs, truth, 0.1) << ms << " ms, " << dry->name;
            EXPECT_NEAR (metrics.minMs, truth, 0.5) << ms << " ms, " << dry->name;
            EXPECT_NEAR (metrics.maxMs, truth, 0.5) << ms << " ms, " << dry->name;
        }
    }
}
