#include "audio_doctor/engine/LayerFitCache.h"

#include "audio_doctor/engine/LayerFitAnalysis.h"

namespace veldranix::audio_doctor
{

bool sameLayerFitSettings (const LayerFitSettings& a, const LayerFitSettings& b) noexcept
{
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
                                                              const Asset* bounce, const LayerFitSettings& settings)
{
    std::shared_ptr<std::once_flag> once;
    std::shared_ptr<std::shared_ptr<const LayerFitResult>> slot;

    {
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& entry : entries)
        {
            if (entry.stems == stems && entry.bounce == bounce && sameLayerFitSettings (entry.settings, settings))
            {
                once = entry.once;
                slot = entry.result;
                break;
            }
        }

        if (once == nullptr)
        {
            once = std::make_shared<std::once_flag>();
            slot = std::make_shared<std::shared_ptr<const LayerFitResult>>();
            entries.push_back ({ stems, bounce, settings, once, slot });
        }
    }

    // The first caller analyses; any caller arriving meanwhile waits here for its result.
    std::call_once (*once,
                    [&]
                    {
        *slot = std::make_shared<const LayerFitResult> (analyseLayerFit (stems, bounce, settings));
        const std::lock_guard<std::mutex> guard (lock);
        ++analysesRun;
    });

    return *slot;
}

int LayerFitCache::getNumAnalyses() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return analysesRun;
}

std::shared_ptr<const LayerFitResult> layerFitFor (LayerFitCache* cache, const std::array<const Asset*, 3>& stems,
                                                   const Asset* bounce, const LayerFitSettings& settings)
{
    if (cache != nullptr)
        return cache->analyse (stems, bounce, settings);

    return std::make_shared<const LayerFitResult> (analyseLayerFit (stems, bounce, settings));
}

} // namespace veldranix::audio_doctor
