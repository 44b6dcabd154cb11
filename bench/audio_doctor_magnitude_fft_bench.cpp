// The Layer Fit frame transform: our magnitude FFT against the framework's transform it
// reproduces bit for bit, on Hann-windowed noise, for the sizes Layer Fit uses (256 .. 2048).
#include "audio_doctor/engine/MagnitudeFft.h"

#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace
{
std::vector<float> windowedNoise (int n)
{
    std::vector<float> frame ((size_t) n), window ((size_t) n);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) n,
                                                              juce::dsp::WindowingFunction<float>::hann, true);
    juce::Random random (n);
    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * 0.5f * window[(size_t) i];
    return frame;
}

void setFrameCounter (benchmark::State& state)
{
    state.counters["frames"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

static void MagnitudeFftOurs (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    const auto frame = windowedNoise (1 << order);
    veldranix::audio_doctor::MagnitudeFft fft (order);
    std::vector<float> magnitudes ((size_t) ((1 << order) / 2 + 1));
    for (auto _ : state)
    {
        fft.perform (frame.data(), magnitudes.data());
        benchmark::DoNotOptimize (magnitudes.data());
        benchmark::ClobberMemory();
    }
    setFrameCounter (state);
}
BENCHMARK (MagnitudeFftOurs)->DenseRange (8, 11);

static void MagnitudeFftFramework (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    const auto frame = windowedNoise (1 << order);
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 << order));
    for (auto _ : state)
    {
        // The copy is part of every call on the framework's side: it transforms in place.
        std::copy (frame.begin(), frame.end(), data.begin());
        fft.performFrequencyOnlyForwardTransform (data.data(), true);
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
    setFrameCounter (state);
}
BENCHMARK (MagnitudeFftFramework)->DenseRange (8, 11);
