#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/LayerFitResult.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace veldranix::audio_doctor
{

/** The Layer Fit analyses of one job: each combination of stems, bounce and settings is
    analysed once (by analyseLayerFit) and the result handed to every later caller, so the data
    files and figures of a job share one analysis. The assets are identified by address and
    must stay alive and unchanged while the cache is in use. Thread-safe: callers asking for
    the same combination at once wait for the one analysis. */
class LayerFitCache
{
public:
    LayerFitCache() = default;
    LayerFitCache (const LayerFitCache&) = delete;
    LayerFitCache& operator= (const LayerFitCache&) = delete;

    /** The analysis of the stems and bounce with the settings; never null. An analysis asked to stop through the
        progress span gives a result without cells that is not kept: the next caller analyses again. */
    std::shared_ptr<const LayerFitResult> analyse (const std::array<const Asset*, 3>& stems, const Asset* bounce,
                                                   const LayerFitSettings& settings, ProgressSpan progress = {});

    /** How many analyses were actually run. */
    int getNumAnalyses() const;

private:
    struct Entry
    {
        std::array<const Asset*, 3> stems;
        const Asset* bounce;
        LayerFitSettings settings;
        std::shared_ptr<std::mutex> analysing; // held while the combination is analysed
        std::shared_ptr<std::shared_ptr<const LayerFitResult>> result;
    };

    mutable std::mutex lock;
    std::vector<Entry> entries;
    int analysesRun = 0;
};

/** True when every field of the two settings is the same. */
bool sameLayerFitSettings (const LayerFitSettings& a, const LayerFitSettings& b) noexcept;

/** The Layer Fit result for the stems, bounce and settings: from the cache when one is given,
    else analysed here. Never null (see LayerFitCache::analyse for a stop request). */
std::shared_ptr<const LayerFitResult> layerFitFor (LayerFitCache* cache, const std::array<const Asset*, 3>& stems,
                                                   const Asset* bounce, const LayerFitSettings& settings,
                                                   ProgressSpan progress = {});

} // namespace veldranix::audio_doctor
