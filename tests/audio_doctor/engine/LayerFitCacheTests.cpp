// The Layer Fit analyses a job shares: one analysis per stems, bounce and settings, the same
// result as an analysis of its own, and one analysis when several threads ask at once.
#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/engine/LayerFitCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace veldranix::audio_doctor;

namespace
{
Asset toneAsset (double hz, float amplitude, double rate)
{
    Asset asset;
    asset.sampleRate = rate;
    asset.buffer.setSize (2, (int) rate / 2);
    for (int i = 0; i < asset.buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            asset.buffer.setSample (ch, i, amplitude * (float) std::sin (6.283185307179586 * hz * i / rate));
    return asset;
}

bool sameCells (const LayerFitResult& a, const LayerFitResult& b)
{
    if (a.cells.size() != b.cells.size())
        return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].maskingRiskIndex != b.cells[i].maskingRiskIndex
            || a.cells[i].mixDensityDb != b.cells[i].mixDensityDb
            || a.cells[i].dominantSource != b.cells[i].dominantSource)
            return false;
    return true;
}
} // namespace

TEST (LayerFitCache, EachCombinationIsAnalysedOnceAndMatchesItsOwnAnalysis)
{
    const auto low = toneAsset (200.0, 0.4f, 48000.0);
    const auto high = toneAsset (3000.0, 0.2f, 48000.0);
    const std::array<const Asset*, 3> stems { &low, &high, nullptr };

    LayerFitCache cache;
    LayerFitSettings crystal;
    crystal.figureType = "critical_band_crystal";

    const auto first = cache.analyse (stems, nullptr, {});
    EXPECT_EQ (cache.analyse (stems, nullptr, {}), first);
    EXPECT_EQ (cache.getNumAnalyses(), 1);
    EXPECT_TRUE (sameCells (*first, analyseLayerFit (stems, nullptr, {})));
    ASSERT_FALSE (first->cells.empty());

    // Other settings, another bounce or other stems are analyses of their own.
    const auto second = cache.analyse (stems, nullptr, crystal);
    EXPECT_NE (second, first);
    EXPECT_TRUE (sameCells (*second, analyseLayerFit (stems, nullptr, crystal)));
    const auto withBounce = cache.analyse (stems, &low, {});
    const auto swapped = cache.analyse ({ &high, &low, nullptr }, nullptr, {});
    EXPECT_NE (withBounce, first);
    EXPECT_NE (swapped, first);
    EXPECT_EQ (cache.getNumAnalyses(), 4);

    // Every field of the settings counts.
    LayerFitSettings wider;
    wider.showFusionTendency = false;
    EXPECT_FALSE (sameLayerFitSettings (wider, {}));
    EXPECT_TRUE (sameLayerFitSettings (LayerFitSettings(), {}));

    // Without a cache the caller gets an analysis of its own.
    EXPECT_TRUE (sameCells (*layerFitFor (nullptr, stems, nullptr, {}), *first));
    EXPECT_EQ (layerFitFor (&cache, stems, nullptr, {}), first);
}

TEST (LayerFitCache, ThreadsAskingAtOnceShareOneAnalysis)
{
    const auto low = toneAsset (200.0, 0.4f, 48000.0);
    const auto high = toneAsset (900.0, 0.3f, 44100.0);
    LayerFitCache cache;

    std::vector<std::shared_ptr<const LayerFitResult>> results (6);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back ([&, t] { results[t] = cache.analyse ({ &low, &high, nullptr }, nullptr, {}); });
    for (auto& thread : threads)
        thread.join();

    for (const auto& result : results)
        EXPECT_EQ (result, results.front());
    EXPECT_EQ (cache.getNumAnalyses(), 1);
}

TEST (LayerFitCache, TheAutomaticBounceOfOneStemIsThatStem)
{
    // The sum of a single stem is the stem itself: analysed against the stem as an external bounce,
    // every cell's bounce levels come out the same.
    const auto stem = toneAsset (440.0, 0.5f, 48000.0);
    for (int position = 0; position < 3; ++position)
    {
        std::array<const Asset*, 3> stems { nullptr, nullptr, nullptr };
        stems[(size_t) position] = &stem;
        const auto automatic = analyseLayerFit (stems, nullptr, {});
        const auto external = analyseLayerFit (stems, &stem, {});
        ASSERT_EQ (automatic.cells.size(), external.cells.size());
        ASSERT_FALSE (automatic.cells.empty());
        for (size_t i = 0; i < automatic.cells.size(); ++i)
        {
            EXPECT_EQ (automatic.cells[i].mixDensityDb, external.cells[i].mixDensityDb) << i;
            EXPECT_EQ (automatic.cells[i].mixTotalDb, external.cells[i].mixTotalDb) << i;
            EXPECT_EQ (automatic.cells[i].mixGainDb, external.cells[i].mixGainDb) << i;
        }
        EXPECT_EQ (automatic.summary.bounceSourceMode, "auto_bounce_linear_sum");
        EXPECT_EQ (automatic.summary.bounceDurationSeconds, external.summary.bounceDurationSeconds);
    }
}
