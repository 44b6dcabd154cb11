#pragma once

#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::audio_doctor
{

/** The workspace's Load DRY and Edit menus. Their item ids are SourceSlotActions' menu ids, and
    SourceSlotActions::drySlotOfMenuChoice reads a choice back. Message thread only. */
class SourceSlotMenus
{
public:
    /** The Load DRY menu: 101 "Load DRY A", 102 "Load DRY B", 103 "Load DRY C". */
    static juce::PopupMenu loadDryMenu();

    /** The Edit menu: 201 to 203 for the DRY slots (label, two spaces and the asset's name, or
        "  empty" and disabled), a separator, and the disabled WET items 211 to 213. */
    static juce::PopupMenu editMenu (const AudioDoctorWorkspaceState&);
};

} // namespace veldranix::audio_doctor
