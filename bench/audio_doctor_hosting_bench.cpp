// Offline render through a real VST3 plug-in and the Layer Fit / Fusion analysis, and what an owner of a render waits
// for on the message thread when it cancels the render or ends the slot it was made from.
//
// The render benchmarks report "x_real_time": seconds of audio rendered per second of wall
// time. They need the zam-plugins bundles in /usr/lib/vst3 (scripts/setup installs them) and
// are skipped when a bundle is missing.
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace veldranix::audio_doctor;

constexpr double benchRate = 48000.0;
constexpr double benchSeconds = 10.0;

/** 10 s of a decaying tone burst every 0.5 s over low noise, stereo, deterministic. */
Asset makeProgramAsset (double rate, double seconds, double toneHz, int seed)
{
    Asset asset;
    asset.name = "bench";
    asset.sampleRate = rate;
    const auto length = (int) (rate * seconds);
    asset.buffer.setSize (2, length);
    juce::Random random (seed);
    const auto period = (int) (rate * 0.5);

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) (i % period) / rate;
        const auto tone =
            0.4 * std::exp (-6.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * i / rate);
        const auto noise = 0.02 * (random.nextFloat() * 2.0f - 1.0f);
        asset.buffer.setSample (0, i, (float) (tone + noise));
        asset.buffer.setSample (1, i, (float) (tone - noise));
    }
    return asset;
}

/** Loads a zam-plugins bundle into a slot; false (and the benchmark skipped) when missing. */
bool loadZam (HostedPlugin& slot, const char* name, benchmark::State& state)
{
    juce::String error;
    const auto bundle = juce::File ("/usr/lib/vst3").getChildFile (juce::String (name) + ".vst3");
    if (! slot.loadFromFile (bundle, error))
    {
        state.SkipWithError ((juce::String (name) + ": " + error).toRawUTF8());
        return false;
    }
    return true;
}

/** The whole render as the job runner runs it: fresh instance, block loop, latency shift and
    the analysis of the WET. */
void renderFull (benchmark::State& state, const char* pluginName)
{
    HostedPlugin slot;
    if (! loadZam (slot, pluginName, state))
        return;

    const auto dry = makeProgramAsset (benchRate, benchSeconds, 220.0, 1);
    juce::MemoryBlock pluginState;
    juce::String error;
    slot.captureState (pluginState, error);

    for (auto _ : state)
    {
        auto result = slot.renderOffline (dry, &pluginState, 0.0);
        benchmark::DoNotOptimize (result.asset.stats.rmsDb);
    }

    state.counters["x_real_time"] =
        benchmark::Counter (benchSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

/** Only the block loop through an already prepared instance (no creation, no analysis). */
void renderBlockLoop (benchmark::State& state, const char* pluginName)
{
    HostedPlugin slot;
    if (! loadZam (slot, pluginName, state))
        return;

    const auto dry = makeProgramAsset (benchRate, benchSeconds, 220.0, 1);
    juce::String error;
    auto instance =
        prepareRenderInstance (slot.formatManager, slot.description, benchRate, offlineRenderBlockSize, nullptr, error);
    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    for (auto _ : state)
    {
        OfflineRenderResult result;
        processOffline (*instance, slot.description, dry, result, offlineRenderBlockSize, 0.0);
        benchmark::DoNotOptimize (result.asset.buffer.getReadPointer (0));
    }

    instance->releaseResources();
    state.counters["x_real_time"] =
        benchmark::Counter (benchSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Render10sZamVerbFull (benchmark::State& state) { renderFull (state, "ZamVerb"); }
void BM_Render10sZamCompFull (benchmark::State& state) { renderFull (state, "ZamComp"); }
void BM_Render10sZamVerbBlockLoop (benchmark::State& state) { renderBlockLoop (state, "ZamVerb"); }
void BM_Render10sZamCompBlockLoop (benchmark::State& state) { renderBlockLoop (state, "ZamComp"); }

BENCHMARK (BM_Render10sZamVerbFull)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Render10sZamCompFull)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Render10sZamVerbBlockLoop)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Render10sZamCompBlockLoop)->Unit (benchmark::kMillisecond)->Iterations (3);

/** What one more plug-in instance costs a render: creating and preparing a render instance
    with the slot's state, then releasing and deleting it (a job makes one per render, two for
    a plug-in with mono buses, besides the slot's editing instance). */
void createRenderInstance (benchmark::State& state, const char* pluginName)
{
    HostedPlugin slot;
    if (! loadZam (slot, pluginName, state))
        return;

    juce::MemoryBlock pluginState;
    juce::String error;
    slot.captureState (pluginState, error);

    for (auto _ : state)
    {
        auto instance = prepareRenderInstance (slot.formatManager, slot.description, benchRate, offlineRenderBlockSize,
                                               &pluginState, error);
        if (instance == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        instance->releaseResources();
        instance.reset();
    }
}

void BM_CreateZamCompRenderInstance (benchmark::State& state) { createRenderInstance (state, "ZamComp"); }
void BM_CreateZamVerbRenderInstance (benchmark::State& state) { createRenderInstance (state, "ZamVerb"); }

BENCHMARK (BM_CreateZamCompRenderInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (BM_CreateZamVerbRenderInstance)->Unit (benchmark::kMillisecond)->Iterations (20);

/** What an owner of a render waits for on the message thread while the render runs on a worker, 30 % into its block
    loop (ZamVerb, 10 s): /0 the cancel, from setting the render's flag to its return (the owner joins without
    dispatching, as a destructor does); /1 the end of the slot the render was made from. Reports the median and the
    longest in milliseconds. Goal: 250 ms each (the message thread never waits longer on a worker). */
void waitDuringARender (benchmark::State& state)
{
    const auto cancel = state.range (0) == 0;
    const auto dry = makeProgramAsset (benchRate, benchSeconds, 220.0, 1);
    std::vector<double> waits;
    for (auto _ : state)
    {
        auto slot = std::make_unique<HostedPlugin>();
        if (! loadZam (*slot, "ZamVerb", state))
            return;
        juce::MemoryBlock pluginState;
        juce::String error;
        slot->captureState (pluginState, error);
        const auto description = slot->getDescription();

        TaskProgress progress;
        std::atomic<bool> stop { false }, finished { false };
        std::thread worker (
            [&]
            {
            renderPluginOffline (description, dry, &pluginState, 0.0, defaultMessageThreadTimeoutMs, &stop,
                                 ProgressSpan (&progress));
            finished = true;
        });
        while (progress.get() < 0.3f * renderShareOfRenderAndAnalysis && ! finished.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (cancel)
        {
            stop = true;
            worker.join();
        }
        else
        {
            slot.reset();
        }
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
        state.SetIterationTime (waited / 1000.0);
        waits.push_back (waited);

        while (! finished.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (worker.joinable())
            worker.join();
        // The render's instance is released on the message thread once it dispatches again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    std::sort (waits.begin(), waits.end());
    state.counters["median_ms"] = waits[waits.size() / 2];
    state.counters["max_ms"] = waits.back();
    if (waits.back() > 250.0)
        state.SkipWithError ((juce::String (cancel ? "a cancelled render returned " : "a slot ended ")
                              + juce::String (juce::roundToInt (waits.back())) + " ms after it was asked (goal: 250)")
                                 .toRawUTF8());
}
void BM_WaitDuringAZamVerbRender (benchmark::State& state) { waitDuringARender (state); }
BENCHMARK (BM_WaitDuringAZamVerbRender)
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);

/** Three 10 s stems at 48 kHz, automatic bounce. */
void layerFit (benchmark::State& state, const LayerFitSettings& settings)
{
    const auto stem1 = makeProgramAsset (benchRate, benchSeconds, 110.0, 11);
    const auto stem2 = makeProgramAsset (benchRate, benchSeconds, 440.0, 12);
    const auto stem3 = makeProgramAsset (benchRate, benchSeconds, 1760.0, 13);

    size_t cells = 0;
    for (auto _ : state)
    {
        const auto result = analyseLayerFit ({ &stem1, &stem2, &stem3 }, nullptr, settings);
        cells = result.cells.size();
        benchmark::DoNotOptimize (result.summary.riskAreaPercent);
    }

    state.counters["cells"] = (double) cells;
}

void BM_LayerFitThreeStemsDefaults (benchmark::State& state) { layerFit (state, LayerFitSettings {}); }

void BM_LayerFitThreeStems72ErbBands15msHop (benchmark::State& state)
{
    LayerFitSettings settings;
    settings.criticalBandScale = "erb_like";
    settings.criticalBandCount = 72;
    settings.integrationTimeMs = 15.0f;
    layerFit (state, settings);
}

BENCHMARK (BM_LayerFitThreeStemsDefaults)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LayerFitThreeStems72ErbBands15msHop)->Unit (benchmark::kMillisecond);
} // namespace
