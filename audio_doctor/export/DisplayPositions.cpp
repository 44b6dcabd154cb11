/*
 * Builds the manifest list of display positions, one object for each of the three, with a shared
 * loop whose form argument decides which keys appear and whether "slot" means a position or a
 * source.
 */
#include "audio_doctor/export/DisplayPositions.h"

namespace veldranix::audio_doctor
{

juce::var displayPositionsToVar (const std::array<int, 3>& slots, DisplayPositionsForm form,
                                 const std::array<const Asset*, numSourceSlots>& sources)
{
    juce::Array<juce::var> positions;
    for (int position = 0; position < 3; ++position)
    {
        // Replacing an invalid index here also keeps the lookup in sources below within bounds.
        const auto slot =
            juce::isPositiveAndBelow (slots[(size_t) position], numSourceSlots) ? slots[(size_t) position] : (int) dryA;
        const auto label = sourceSlotLabel (slot);

        juce::DynamicObject::Ptr entry (new juce::DynamicObject());
        if (form == DisplayPositionsForm::project)
        {
            entry->setProperty ("index", position + 1);
            entry->setProperty ("slot", sourceSlotKey (slot));
        }
        else
        {
            // Position 0 showing dryA gives slot 1 in both forms, with source "dryA" for a job and
            // "DRY A" for a workspace export.
            entry->setProperty ("slot", position + 1);
            entry->setProperty ("source", form == DisplayPositionsForm::job ? sourceSlotKey (slot) : label);
        }
        entry->setProperty ("label", label);

        if (form == DisplayPositionsForm::job)
        {
            const auto* asset = sources[(size_t) slot];
            entry->setProperty ("hasAsset", asset != nullptr);
            // Name and path are left out for an empty slot, so a reader has to look at hasAsset
            // first.
            if (asset != nullptr)
            {
                entry->setProperty ("assetName", asset->name);
                entry->setProperty ("sourcePath", asset->sourcePath);
            }
        }
        positions.add (juce::var (entry.get()));
    }
    return positions;
}

} // namespace veldranix::audio_doctor
