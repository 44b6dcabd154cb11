/*
 * Keeps one entry per combination of stems, bounce and settings, and fills it the first time it is
 * asked for. The list lock is held only to find or add the entry; the analysis then runs under the
 * entry's own mutex, so different combinations can be analysed at the same time.
 */
#include "audio_doctor/engine/LayerFitCache.h"

#include "audio_doctor/engine/LayerFitAnalysis.h"

namespace veldranix::audio_doctor
{

bool sameLayerFitSettings (const LayerFitSettings& a, const LayerFitSettings& b) noexcept
{
    // Values are compared exactly, so the slightest difference means a separate analysis. A
    // setting missing from this list would let two differing requests share one result.
    return a.criticalBandScale == b.criticalBandScale && a.criticalBandMode == b.criticalBandMode
           && a.figureType == b.figureType && a.maskingModel == b.maskingModel
           && a.criticalBandCount == b.criticalBandCount && a.integrationTimeMs == b.integrationTimeMs
           && a.dominanceThresholdDb == b.dominanceThresholdDb && a.gateDbBelowPeak == b.gateDbBelowPeak
           && a.upwardSpread == b.upwardSpread && a.upwardSpreadWeight == b.upwardSpreadWeight
           && a.upwardSlopeDbPerBark == b.upwardSlopeDbPerBark && a.downwardSlopeDbPerBark == b.downwardSlopeDbPerBark
           && a.maskingRiskRangeDb == b.maskingRiskRangeDb && a.interauralCoherenceWeight == b.interauralCoherenceWeight
           && a.estimatedMaskedThreshold == b.estimatedMaskedThreshold && a.showPairwiseRisk == b.showPairwiseRisk
           && a.showDominantSource == b.showDominantSource && a.showFusionTendency == b.showFusionTendency;
}

std::shared_ptr<const LayerFitResult> LayerFitCache::analyse (const std::array<const Asset*, 3>& stems,
                                                              const Asset* bounce, const LayerFitSettings& settings,
                                                              ProgressSpan progress)
{
    // Shared copies, because another caller's push_back may move the entries once the list lock is
    // released.
    std::shared_ptr<std::mutex> analysing;
    std::shared_ptr<std::shared_ptr<const LayerFitResult>> slot;

    {
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& entry : entries)
        {
            // Stems match by position: { A, B, null } and { B, A, null } are two entries, as the
            // result names stems by position.
            if (entry.stems == stems && entry.bounce == bounce && sameLayerFitSettings (entry.settings, settings))
            {
                analysing = entry.analysing;
                slot = entry.result;
                break;
            }
        }

        if (analysing == nullptr)
        {
            analysing = std::make_shared<std::mutex>();
            slot = std::make_shared<std::shared_ptr<const LayerFitResult>>();
            entries.push_back ({ stems, bounce, settings, analysing, slot });
        }
    }

    // The first caller analyses; any caller arriving meanwhile waits here for its result (and analyses in its place
    // when the first one was asked to stop).
    const std::lock_guard<std::mutex> analysingGuard (*analysing);
    if (*slot == nullptr)
    {
        auto result = std::make_shared<const LayerFitResult> (analyseLayerFit (stems, bounce, settings, progress));
        // The slot stays null here, so the next caller to get the mutex analyses again; a stop
        // that arrives just as the analysis finishes also discards its result.
        if (progress.isCancelled())
            return result;

        *slot = std::move (result);
        // Taken while the entry's mutex is held; the reverse order never occurs, since the lookup
        // releases this lock first, so the two cannot deadlock.
        const std::lock_guard<std::mutex> guard (lock);
        ++analysesRun;
    }

    return *slot;
}

int LayerFitCache::getNumAnalyses() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return analysesRun;
}

std::shared_ptr<const LayerFitResult> layerFitFor (LayerFitCache* cache, const std::array<const Asset*, 3>& stems,
                                                   const Asset* bounce, const LayerFitSettings& settings,
                                                   ProgressSpan progress)
{
    // Without a cache, each call runs the whole analysis again.
    if (cache != nullptr)
        return cache->analyse (stems, bounce, settings, progress);

    return std::make_shared<const LayerFitResult> (analyseLayerFit (stems, bounce, settings, progress));
}

} // namespace veldranix::audio_doctor
