// Test-signal generation: every generator type at 10 s of 48 kHz, and the largest signal the
// normalised ranges allow (120 s at 384 kHz) for the costliest generators. Each case is the whole
// generateSignal call, analysis of the generated audio included, and reports the audio produced
// per second of wall time as "realtime" (seconds of audio per second).

#include "audio_doctor/engine/SignalGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
using veldranix::audio_doctor::GeneratedSignalSpec;
using veldranix::audio_doctor::generateSignal;

const char* const generatorTypes[] = { "sine",
                                       "harmonic_series",
                                       "white_noise",
                                       "pink_noise",
                                       "impulse",
                                       "click",
                                       "transient_burst",
                                       "sweep",
                                       "charge_riser",
                                       "shot_impact",
                                       "tail_decay",
                                       "band_limited_noise",
                                       "harmonic_fusion_test",
                                       "cst_event" };

void runGenerator (benchmark::State& state, GeneratedSignalSpec spec)
{
    for (auto _ : state)
    {
        auto asset = generateSignal (spec);
        benchmark::DoNotOptimize (asset.buffer.getReadPointer (0));
    }
    state.counters["realtime"] =
        benchmark::Counter (spec.seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_GenerateSignal10s (benchmark::State& state)
{
    GeneratedSignalSpec spec;
    spec.type = generatorTypes[state.range (0)];
    spec.seconds = 10.0;
    spec.tailStartSec = 9.0;
    state.SetLabel (spec.type.toStdString());
    runGenerator (state, spec);
}
BENCHMARK (BM_GenerateSignal10s)->DenseRange (0, 13)->Unit (benchmark::kMillisecond);

/** The largest case: 120 s at 384 kHz in two channels (46,080,000 samples per channel), with the
    heaviest per-sample settings of each costly generator. */
void BM_GenerateLargest (benchmark::State& state)
{
    GeneratedSignalSpec spec;
    spec.sampleRate = 384000.0;
    spec.seconds = 120.0;
    spec.channels = 2;
    spec.harmonicCount = 64;
    spec.harmonicRolloffDb = 0.0;
    spec.startHz = 20.0;
    spec.endHz = 20000.0;
    spec.fundamentalAHz = 50.0;
    spec.fundamentalBHz = 75.0;
    spec.tailStartSec = 119.0;
    spec.shotTimeSec = 60.0;

    // The impulse costs almost nothing to generate: its time is the analysis of the signal alone,
    // the baseline to subtract from the others.
    const char* const types[] = { "cst_event", "harmonic_fusion_test", "band_limited_noise", "charge_riser",
                                  "impulse" };
    spec.type = types[state.range (0)];
    state.SetLabel (spec.type.toStdString() + " 120 s @ 384 kHz");
    runGenerator (state, spec);
}
BENCHMARK (BM_GenerateLargest)->DenseRange (0, 4)->Unit (benchmark::kSecond)->Iterations (1);
} // namespace
