/*
 * Builds the two slot menus afresh on each call, so the Edit menu shows the sources as they were
 * when it was asked for.
 */
#include "audio_doctor/workspace/SourceSlotMenus.h"

#include "audio_doctor/workspace/state/SourceSlotActions.h"

namespace veldranix::audio_doctor
{

juce::PopupMenu SourceSlotMenus::loadDryMenu()
{
    juce::PopupMenu menu;
    // The slot's number is added to the base id, so a choice can be turned back into its slot.
    for (auto slot : { dryA, dryB, dryC })
        menu.addItem (SourceSlotActions::loadDryMenuFirstId + (int) slot,
                      "Load " + SourceSlotActions::slotLabel (slot));
    return menu;
}

juce::PopupMenu SourceSlotMenus::editMenu (const AudioDoctorWorkspaceState& state)
{
    juce::PopupMenu menu;
    for (auto slot : { dryA, dryB, dryC })
    {
        // A null source marks an empty slot: its item stays listed but cannot be chosen.
        const auto* asset = state.getSource (slot);
        menu.addItem (SourceSlotActions::editMenuFirstId + (int) slot,
                      SourceSlotActions::slotLabel (slot) + "  "
                          + (asset != nullptr ? asset->name : juce::String ("empty")),
                      asset != nullptr);
    }
    menu.addSeparator();
    // Subtracting wetA restarts the count, so wetA gets the first WET id itself.
    for (auto slot : { wetA, wetB, wetC })
        menu.addItem (SourceSlotActions::editMenuFirstWetId + (int) slot - (int) wetA,
                      SourceSlotActions::slotLabel (slot) + " editing disabled in MVP", false);
    return menu;
}

} // namespace veldranix::audio_doctor
