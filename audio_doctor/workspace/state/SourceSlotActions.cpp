/*
 * Places loaded, generated and edited audio into the source slots and keeps the rest of the
 * workspace state consistent with it. Loaded and generated audio passes through replaceDry, which
 * discards the WETs, before the display slots are chosen again. An edit runs from applyEdit to
 * placeEditedAsset, which swaps the slot only while it still holds the asset the edit was made
 * from. Failures return before the state is written, as an outcome whose changed flag is false.
 */
#include "audio_doctor/workspace/state/SourceSlotActions.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/workspace/state/WorkspaceChoices.h"
#include "audio_files/AudioFileFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace veldranix::audio_doctor
{

namespace
{
    // Must pass before a slot is cast to size_t for indexing: a negative value would turn into a
    // huge index.
    bool isSlot (int slot) noexcept { return slot >= 0 && slot < numSourceSlots; }

    /** Moves a new DRY source into its slot and drops everything rendered from the old ones. */
    /** Puts new DRY audio into a slot, which discards every WET (each was rendered from the DRY audio as it was);
        returns what the status adds for them: " | Discarded WET A and WET B: render again for the new DRY audio.",
        or nothing when no WET was there. */
    juce::String replaceDry (AudioDoctorWorkspaceState& state, SourceSlot slot, Asset asset)
    {
        // The labels are gathered first because clearRenderResults empties the very slots that are
        // tested here.
        juce::StringArray discarded;
        for (auto wet : { wetA, wetB, wetC })
            if (state.sources[(size_t) wet] != nullptr)
                discarded.add (sourceSlotLabel (wet));

        state.sources[(size_t) slot] = std::make_unique<Asset> (std::move (asset));
        SourceSlotActions::clearRenderResults (state);

        if (discarded.isEmpty())
            return {};
        // The last label is taken off so that it can follow "and": WET A, B and C give "WET A, WET
        // B and WET C", while a single WET leaves the list empty and is named alone.
        const auto last = discarded.strings.getLast();
        discarded.remove (discarded.size() - 1);
        const auto named = discarded.isEmpty() ? last : discarded.joinIntoString (", ") + " and " + last;
        return " | Discarded " + named + ": render again for the new DRY audio.";
    }
} // namespace

juce::String SourceSlotActions::slotLabel (int slot) { return sourceSlotLabel (isSlot (slot) ? slot : (int) dryA); }

juce::String SourceSlotActions::slotKey (int slot) { return sourceSlotKey (isSlot (slot) ? slot : (int) dryA); }

SourceSlot SourceSlotActions::sourceSlotFromComboId (int id) noexcept
{
    // Id 103 gives 103 - 101 = 2, DRY C. Id 101 needs no case of its own: it gives DRY A through
    // the fallback, as Auto and Off do with their negative differences.
    const auto slot = id - sourceChoiceFirstSlotId;
    return slot >= (int) dryB && slot <= (int) wetC ? (SourceSlot) slot : dryA;
}

SourceSlot SourceSlotActions::drySlotOrA (int slot) noexcept
{
    return slot == dryB || slot == dryC ? (SourceSlot) slot : dryA;
}

juce::String SourceSlotActions::importDialogTitle (int slot) { return "Import " + slotLabel (slot); }

juce::String SourceSlotActions::importWildcards() { return audio_files::AudioFileFormats::readableWildcards(); }

//==============================================================================
void SourceSlotActions::resetDisplaySlots (AudioDoctorWorkspaceState& state, int preferredDry)
{
    // Collected in slot order, so with DRY A and DRY C loaded the positions become DRY A, DRY C,
    // WET A, whichever was loaded last.
    std::vector<SourceSlot> loaded;
    for (auto slot : { dryA, dryB, dryC })
        if (state.sources[(size_t) slot] != nullptr)
            loaded.push_back (slot);

    switch (loaded.size())
    {
        case 0:
            state.displaySlots = { isDrySlot (preferredDry) ? (SourceSlot) preferredDry : dryA, wetA, wetB };
            break;
        case 1:
            state.displaySlots = { loaded[0], wetA, wetB };
            break;
        case 2:
            state.displaySlots = { loaded[0], loaded[1], wetA };
            break;
        // Three loaded slots: the list can hold no more, so the indices up to 2 are valid here.
        default:
            state.displaySlots = { loaded[0], loaded[1], loaded[2] };
            break;
    }
}

void SourceSlotActions::clearRenderResults (AudioDoctorWorkspaceState& state)
{
    // The WETs, their references and the rendered flags go together, so that no flag or reference
    // outlives its WET. The display slots are left alone; callers that fill a DRY slot recompute
    // them afterwards.
    for (auto slot : { wetA, wetB, wetC })
        state.sources[(size_t) slot].reset();
    for (auto& reference : state.renderReferences)
        reference.reset();
    state.rendered = { false, false, false };
}

SourceSlotOutcome SourceSlotActions::loadFile (AudioDoctorWorkspaceState& state, const juce::File& file, int slot)
{
    Asset asset;
    juce::String error;
    // The file is read into a local asset, so a failed load returns before the state is touched.
    if (! loadAudioFileAsset (file, asset, error))
        return { false, error };

    return placeLoadedAsset (state, std::move (asset), slot);
}

SourceSlotOutcome SourceSlotActions::placeLoadedAsset (AudioDoctorWorkspaceState& state, Asset asset, int slot)
{
    const auto target = drySlotOrA (slot);
    // Copied now, since the asset is moved away before the status is built.
    const auto name = asset.name;

    // Loading DRY B beside a loaded DRY A keeps the existing routes; with DRY A empty, the
    // plug-ins are routed from DRY B instead.
    const bool routeFromHere = target == dryA || state.sources[dryA] == nullptr;
    const auto discarded = replaceDry (state, target, std::move (asset));
    if (routeFromHere)
        state.routing.routeAllFrom (target);
    resetDisplaySlots (state, target);

    return { true, slotLabel (target) + " loaded: " + name + discarded };
}

SourceSlotOutcome SourceSlotActions::generateIntoSlot (AudioDoctorWorkspaceState& state, int slot,
                                                       const GeneratedSignalSpec& spec)
{
    const auto target = drySlotOrA (slot);
    auto asset = generateSignal (spec);
    const auto name = asset.name;

    const auto discarded = replaceDry (state, target, std::move (asset));
    // Unlike a load, a generated signal takes over the routing even when it lands in DRY B or C
    // beside a loaded DRY A.
    state.routing.routeAllFrom (target);
    resetDisplaySlots (state, target);

    return { true, "Generated " + slotLabel (target) + ": " + name + discarded };
}

bool SourceSlotActions::derivedFolderFor (const juce::File& baseFolder, juce::File& folder, juce::String& error)
{
    // A base folder that is gone is not made again; a failure to make the folder inside it shows
    // as the writer's message.
    if (juce::String why; ! makeFolderInside (baseFolder, derivedFolderName, folder, why) && ! baseFolder.isDirectory())
    {
        error = "Could not create folder " + folder.getFullPathName() + ": " + why;
        return false;
    }
    // Also reached when the base folder exists but the inner one could not be made, so true does
    // not prove that the folder is there.
    return true;
}

SourceSlotOutcome SourceSlotActions::applyEdit (AudioDoctorWorkspaceState& state, int slot, const juce::var& edit,
                                                const juce::File& baseFolder)
{
    // Nothing to edit: the outcome is unchanged with an empty status, which tells it apart from a
    // failure with a reason.
    if (! isSlot (slot) || state.sources[(size_t) slot] == nullptr)
        return {};

    juce::File folder;
    juce::String error;
    if (! derivedFolderFor (baseFolder, folder, error))
        return { false, error };

    // The edit changes the slot only once its derived WAV is written: a failure leaves the slot,
    // the WETs and the render references as they were.
    const std::shared_ptr<const Asset> source = state.sources[(size_t) slot];
    auto edited = source->makeEdited (edit, folder, slotLabel (slot), error);
    if (edited == nullptr)
        return { false, error };

    return placeEditedAsset (state, slot, source, std::move (edited));
}

SourceSlotOutcome SourceSlotActions::placeEditedAsset (AudioDoctorWorkspaceState& state, int slot,
                                                       const std::shared_ptr<const Asset>& editedFrom,
                                                       std::unique_ptr<Asset> edited)
{
    if (! isSlot (slot) || edited == nullptr)
        return {};
    // Compares pointers, not audio. The caller's shared_ptr keeps the old asset alive, so a newer
    // asset can't reuse its address and pass as the same one.
    if (editedFrom == nullptr || state.sources[(size_t) slot] != editedFrom)
        return { false, slotLabel (slot) + " changed while it was edited: the edit was not applied. Edit it again." };

    state.sources[(size_t) slot] = std::move (edited);
    // Only a DRY edit invalidates the renders; an edited WET stays beside the others. Routes and
    // display slots need no update, because the slot was loaded before and still is.
    if (isDrySlot (slot))
        clearRenderResults (state);
    state.refreshWetComparisons();

    return { true, slotLabel (slot) + " edited and sent back. Render Plugin A/B/C again for fresh WET analysis." };
}

//==============================================================================
int SourceSlotActions::drySlotOfMenuChoice (int itemId, int firstId) noexcept
{
    // Edit id 203 with first id 201 gives 2, DRY C; the first WET id, 211, gives 10 and so -1.
    const auto slot = itemId - firstId;
    return isDrySlot (slot) ? slot : -1;
}

} // namespace veldranix::audio_doctor
