/*
 * Resolves chosen slot numbers into the asset pointers, labels and flags of a figure snapshot,
 * treating a number outside the slot range as no source.
 */
#include "audio_doctor/export/FigureSourceChoice.h"

namespace veldranix::audio_doctor
{

namespace
{
    bool isSlot (int slot) noexcept { return slot >= 0 && slot < numSourceSlots; }

    const Asset* assetOf (const std::array<const Asset*, numSourceSlots>& sources, int slot)
    {
        return isSlot (slot) ? sources[(size_t) slot] : nullptr;
    }
} // namespace

void fillFigureSnapshotSources (FigureSnapshot& snapshot, const std::array<const Asset*, numSourceSlots>& sources,
                                const FigureSourceChoice& choice, const std::array<PluginFigureInfo, 3>& pluginInfo)
{
    for (size_t i = 0; i < 3; ++i)
    {
        snapshot.displayAssets[i] = assetOf (sources, choice.displaySlots[i]);
        snapshot.displayLabels[i] = sourceSlotLabel (choice.displaySlots[i]);
        // Any invalid number is stored as -1, so the snapshot has a single value for "no slot".
        snapshot.displaySlots[i] = isSlot (choice.displaySlots[i]) ? choice.displaySlots[i] : -1;
        snapshot.pluginInfo[i] = pluginInfo[i];

        const auto stem = choice.stemSlots[i];
        snapshot.stemAssets[i] = assetOf (sources, stem);
        // The fallback label depends on the slot number alone: a valid slot without an asset keeps
        // its own label beside a null pointer.
        snapshot.stemLabels[i] = isSlot (stem) ? sourceSlotLabel (stem) : choice.stemFallbackLabels[i];
    }

    // A bounce slot of -1 or 7 turns the automatic bounce on and leaves bounceAsset null.
    snapshot.autoBounce = ! isSlot (choice.bounceSlot);
    snapshot.bounceAsset = assetOf (sources, choice.bounceSlot);
    snapshot.bounceLabel =
        snapshot.autoBounce ? juce::String ("Auto Bounce Selected Stems") : sourceSlotLabel (choice.bounceSlot);
}

} // namespace veldranix::audio_doctor
