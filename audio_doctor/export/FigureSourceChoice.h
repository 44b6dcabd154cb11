#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <array>

namespace veldranix::audio_doctor
{

/** Which source slot each part of a figure shows, as the workspace's selectors and a job's
    options both choose it. Slots are SourceSlot values; -1 (or any value outside 0..5) names
    no slot. */
struct FigureSourceChoice
{
    /** The sources of display positions 1 to 3. */
    std::array<int, 3> displaySlots { dryA, wetA, wetB };

    /** The three Layer Fit stems, and the label a stem with no slot carries. */
    std::array<int, 3> stemSlots { -1, -1, -1 };
    std::array<juce::String, 3> stemFallbackLabels;

    /** The Layer Fit bounce; no slot means the automatic bounce (the sum of the stems). */
    int bounceSlot = -1;
};

/** Fills the source side of a snapshot from the six source assets (by slot, each may be null),
    the slot choice and the three plug-in slots' figure info: the display assets and their labels
    ("DRY A" ... "WET C"), the plug-in info, the stem assets and labels, the bounce asset, label
    ("Auto Bounce Selected Stems" for the automatic bounce) and the automatic-bounce flag.
    The snapshot only borrows the assets. */
void fillFigureSnapshotSources (FigureSnapshot& snapshot, const std::array<const Asset*, numSourceSlots>& sources,
                                const FigureSourceChoice& choice, const std::array<PluginFigureInfo, 3>& pluginInfo);

} // namespace veldranix::audio_doctor
