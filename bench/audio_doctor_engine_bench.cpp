// Analysis engine throughput: the whole analysis pass and each of its steps on stereo 48 kHz
// noise, file loading of a 24-bit WAV, and the dry/wet group delay.
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/WorkPool.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

namespace
{
using namespace veldranix::audio_doctor;
constexpr double benchRate = 48000.0;

// Noise between -0.5 and 0.5. The fixed seed gives the same samples on every run, so timings can
// be compared. One generator fills channel 0 and then carries on into channel 1, so the two
// channels differ and the mono mix is not simply a copy of one of them.
juce::AudioBuffer<float> stereoNoise (double seconds)
{
    const int n = static_cast<int> (seconds * benchRate);
    juce::AudioBuffer<float> buffer (2, n);
    juce::Random random (1234);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return buffer;
}

// Both lengths are built on the first call and kept until the program ends, so callers may hold
// the reference. Any argument other than 10 gets the 60 second buffer.
const juce::AudioBuffer<float>& noiseOf (int seconds)
{
    static const auto ten = stereoNoise (10.0);
    static const auto sixty = stereoNoise (60.0);
    return seconds == 10 ? ten : sixty;
}

// Reports seconds of audio processed per second of measured time: 20 iterations over 60 seconds of
// audio make 1200, and if they took 4 seconds the counter shows 300. Call it after the timing
// loop, when the iteration count is complete.
void setRealTimeCounter (benchmark::State& state, double audioSeconds)
{
    state.counters["xRealTime"] =
        benchmark::Counter (audioSeconds * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

static void AssetAnalyse (benchmark::State& state)
{
    Asset asset;
    // Set before the loop, so the generation of the noise is not timed. The same asset is analysed
    // again in every iteration.
    asset.buffer = noiseOf (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        asset.analyse();
        benchmark::DoNotOptimize (asset.spectrum.data());
    }
    setRealTimeCounter (state, static_cast<double> (state.range (0)));
}
// The arguments must be lengths noiseOf has: 30 would analyse 60 seconds of audio but count only
// 30 in xRealTime.
BENCHMARK (AssetAnalyse)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond);

// The steps of the pass, each on its own (the pass shares one view of the mono mix and the onset
// between them; on its own each step reads the mix through its own view).
static void AnalyseStep (benchmark::State& state)
{
    const auto& buffer = noiseOf (60);
    const auto step = state.range (0);
    for (auto _ : state)
    {
        // The case numbers are also the indices into names below, so a new step needs its case,
        // its label and the range of the registration changed together.
        switch (step)
        {
            case 0:
                // DoNotOptimize makes the result count as used, so the compiler cannot drop the
                // call being timed.
                benchmark::DoNotOptimize (computeAudioStats (buffer, benchRate));
                break;
            case 1:
                benchmark::DoNotOptimize (computePeakEnvelope (buffer, benchRate));
                break;
            case 2:
                benchmark::DoNotOptimize (computeEnergyDecayCurve (buffer, benchRate));
                break;
            case 3:
                benchmark::DoNotOptimize (computeRmsEnvelope (buffer, benchRate, 50.0));
                break;
            case 4:
                benchmark::DoNotOptimize (computeAverageSpectrum (buffer, benchRate, 14));
                break;
            case 5:
                benchmark::DoNotOptimize (renderSpectrogramImages (buffer, benchRate));
                break;
            case 6:
                benchmark::DoNotOptimize (computeSpatialHeatmap (buffer, benchRate, 1536, 10));
                break;
            default:
                benchmark::DoNotOptimize (mixToMono (buffer));
                break;
        }
    }
    static const char* const names[] = { "stats",    "peakEnvelope",    "energyDecay",    "rmsEnvelope",
                                         "spectrum", "spectrograms(3)", "spatialHeatmap", "mixToMono" };
    state.SetLabel (names[step]);
    setRealTimeCounter (state, 60.0);
}
// DenseRange includes both ends: 7 reaches the default case and the last of the eight labels. A
// larger argument would read past the end of names.
BENCHMARK (AnalyseStep)->DenseRange (0, 7)->Unit (benchmark::kMillisecond);

// Argument 0: on the calling thread alone (the desktop window); 1: on a job's work pool, where the
// file is read in ranges on the pool's threads and analysed there.
static void LoadAudioFile60s24Bit (benchmark::State& state)
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veldranix_bench_60s_24bit.wav");
    juce::String error;
    // The file is written once, ahead of the loop, so only loading is timed.
    if (! writeAssetWav (file, noiseOf (60), benchRate, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    std::unique_ptr<WorkPool> pool;
    if (state.range (0) != 0)
        pool = std::make_unique<WorkPool>();
    // Declared after pool and therefore destroyed before it, so the scope never outlives the pool
    // it was given. With argument 0 it receives a null pointer.
    const WorkPool::ActiveScope activePool (pool.get());
    for (auto _ : state)
    {
        // A new asset for each iteration, so no load finds the results of the one before.
        Asset asset;
        if (! loadAudioFileAsset (file, asset, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (asset.buffer.getNumSamples());
    }
    file.deleteFile();
    setRealTimeCounter (state, 60.0);
    state.SetLabel (pool != nullptr ? "threads: " + std::to_string (pool->getNumThreads()) : "one thread");
}
BENCHMARK (LoadAudioFile60s24Bit)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void WriteAssetWav60s (benchmark::State& state)
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veldranix_bench_write.wav");
    juce::String error;
    for (auto _ : state)
        benchmark::DoNotOptimize (writeAssetWav (file, noiseOf (60), benchRate, error));
    file.deleteFile();
    setRealTimeCounter (state, 60.0);
}
BENCHMARK (WriteAssetWav60s)->Unit (benchmark::kMillisecond);

static void GroupDelay10s (benchmark::State& state)
{
    const auto& reference = noiseOf (10);
    juce::AudioBuffer<float> target (reference);
    // The target is the reference at half the amplitude, so the two differ in level but not in
    // time.
    target.applyGain (0.5f);
    for (auto _ : state)
        benchmark::DoNotOptimize (computeGroupDelay (reference, target, benchRate));
    setRealTimeCounter (state, 10.0);
}
BENCHMARK (GroupDelay10s)->Unit (benchmark::kMillisecond);

// A target 20 ms late: the bulk delay is found and the frames are measured again aligned.
static void GroupDelay10sDelayedTarget (benchmark::State& state)
{
    const auto& reference = noiseOf (10);
    constexpr int lag = 960;
    juce::AudioBuffer<float> target (reference.getNumChannels(), reference.getNumSamples());
    // The constructor leaves the samples uninitialised, and the copy below starts at lag, so
    // without this the first 960 samples would be undefined.
    target.clear();
    // Shifts each channel by 960 samples, 20 ms at 48 kHz. Of the 480000 samples only the first
    // 479040 are copied, as the rest would run past the end of the target.
    for (int ch = 0; ch < target.getNumChannels(); ++ch)
        target.copyFrom (ch, lag, reference, ch, 0, reference.getNumSamples() - lag);
    for (auto _ : state)
        benchmark::DoNotOptimize (computeGroupDelay (reference, target, benchRate));
    setRealTimeCounter (state, 10.0);
}
BENCHMARK (GroupDelay10sDelayedTarget)->Unit (benchmark::kMillisecond);
