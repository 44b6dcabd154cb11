#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/SourceSlot.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/** The three files that list the display positions and the source each shows. Each keeps the keys it
    has always had: the export and job manifests are read by report scripts, and a project reads its
    own list back when it is opened. */
enum class DisplayPositionsForm
{
    workspaceExport, // "slot" the position, "source" and "label" both the slot's label ("DRY A")
    job,             // "slot" the position, "source" the slot key ("dryA"), "label", then whether the
                     // slot holds a source and, when it does, the source's name and path
    project          // "index" the position, "slot" the slot key (what an open reads), "label"
};

/** "displaySlots": one object per display position 1 to 3 for the source slot shown there; a slot
    index outside the six shows as DRY A. The sources of the six slots are read by the job's form only. */
juce::var displayPositionsToVar (const std::array<int, 3>& slots, DisplayPositionsForm form,
                                 const std::array<const Asset*, numSourceSlots>& sources = {});

} // namespace veldranix::audio_doctor
