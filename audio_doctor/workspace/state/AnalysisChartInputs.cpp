/*
 * Gathers from the workspace state what the charts draw; the asset pointers are plain ones that
 * keep nothing alive, so the result must not be used once those assets are gone.
 */
#include "audio_doctor/workspace/state/AnalysisChartInputs.h"

#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

namespace veldranix::audio_doctor
{

AnalysisChartInputs AnalysisChartInputs::fromState (const AudioDoctorWorkspaceState& state,
                                                    const AnalysisViewZoom& zoom)
{
    AnalysisChartInputs inputs;
    for (int p = 0; p < 3; ++p)
    {
        const auto slot = (int) state.displaySlots[(size_t) p];
        inputs.assets[(size_t) p] = state.getDisplayAsset (p);
        inputs.slots[(size_t) p] = slot >= 0 && slot < numSourceSlots ? slot : (int) dryA;
        inputs.labels[(size_t) p] = sourceSlotLabel (inputs.slots[(size_t) p]);
    }
    // Compares assets, not slots: a WET is left out when its asset already stands at position 2 or
    // 3, whichever slot brought it there.
    for (auto wet : { wetA, wetB, wetC })
        if (const auto& asset = state.sources[(size_t) wet]; asset != nullptr && ! asset->groupDelay.empty()
                                                             && inputs.assets[1] != asset.get()
                                                             && inputs.assets[2] != asset.get())
            inputs.undisplayedGroupDelayWets.add (sourceSlotLabel (wet));
    inputs.zoom = zoom;
    inputs.theme = state.getTheme();
    return inputs;
}

} // namespace veldranix::audio_doctor
