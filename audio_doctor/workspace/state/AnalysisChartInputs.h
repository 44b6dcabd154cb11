#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/workspace/state/AnalysisViewZoom.h"
#include "audio_doctor/workspace/state/WorkspaceTheme.h"

#include <array>

namespace veldranix::audio_doctor
{

class AudioDoctorWorkspaceState;

/** What the workspace's charts and metrics panel draw: the assets at display positions 1 to 3 (null for an
    empty position) with their slots and slot labels, the zoom of the views and the theme. */
struct AnalysisChartInputs
{
    std::array<const Asset*, 3> assets { nullptr, nullptr, nullptr };
    std::array<juce::String, 3> labels;
    std::array<int, 3> slots { dryA, wetA, wetB }; // the source slot shown at each position
    /** The WETs with a group-delay curve that display positions 2 and 3 do not show (their slot labels), so the
        Group Delay chart can say that a render is ready and how to show it. */
    juce::StringArray undisplayedGroupDelayWets;
    AnalysisViewZoom zoom;
    WorkspaceTheme theme = WorkspaceTheme::dark;

    /** The display positions and the theme of the state (a display slot outside 0..5 reads DRY A). */
    static AnalysisChartInputs fromState (const AudioDoctorWorkspaceState& state, const AnalysisViewZoom& zoom);
};

} // namespace veldranix::audio_doctor
