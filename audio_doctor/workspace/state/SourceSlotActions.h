#pragma once

#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"
#include "audio_doctor/workspace/state/SourceSlotOutcome.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The rules of the workspace's DRY sources, without any window: which slot a load, a generated
    signal or an edit lands in, what each of them invalidates (every WET result and render
    reference, since they were rendered from the old DRY), how plug-in slots are re-routed and
    which sources the three display positions show. The workspace calls these and shows the
    outcome; projects call them to restore sources without a window or a file chooser.

    Every change of a DRY source is all or nothing: a failed load or edit leaves every slot, WET
    result, render reference and route as it was. Message thread only. */
class SourceSlotActions
{
public:
    /** The folder inside the workspace's base folder that receives edited DRY sources. */
    static constexpr const char* derivedFolderName = "AudioDoctor_Editor_Derived";

    /** Item ids of the Load DRY menu (DRY A, B, C) and of the Edit menu (DRY A, B, C; WET A, B, C). */
    static constexpr int loadDryMenuFirstId = 101;
    static constexpr int editMenuFirstId = 201;
    static constexpr int editMenuFirstWetId = 211;

    /** "DRY A" ... "WET C"; any value outside the six slots reads "DRY A". */
    static juce::String slotLabel (int slot);

    /** "dryA" ... "wetC"; any value outside the six slots reads "dryA". */
    static juce::String slotKey (int slot);

    /** The slot of a source-choice id: 102 to 106 give DRY B to WET C, every other id DRY A. */
    static SourceSlot sourceSlotFromComboId (int id) noexcept;

    /** DRY B and DRY C stay, anything else becomes DRY A. */
    static SourceSlot drySlotOrA (int slot) noexcept;

    /** The title of the import dialog of a slot: "Import DRY B". */
    static juce::String importDialogTitle (int slot);

    /** The file patterns the import dialog offers: the formats the loader reads on this platform
        (WAV, AIFF, FLAC, Ogg Vorbis, MP3), in lower and upper case. */
    static juce::String importWildcards();

    //==============================================================================
    /** The three display positions: the loaded DRY slots in slot order, filled up with WET A and
        WET B; with no DRY loaded, preferredDry (DRY A when it is no DRY slot), WET A, WET B. */
    static void resetDisplaySlots (AudioDoctorWorkspaceState&, int preferredDry);

    /** Destroys WET A to C and the three render references and marks every plug-in slot as not
        rendered. */
    static void clearRenderResults (AudioDoctorWorkspaceState&);

    /** Loads an audio file into a DRY slot (a WET or unknown slot means DRY A). On success the WET
        results go, every plug-in slot is routed from this slot when it is DRY A or DRY A is still
        empty, and the display slots are recomputed; status "DRY A loaded: kick.wav", followed, when WETs
        were there, by " | Discarded WET A and WET B: render again for the new DRY audio.". On failure
        nothing changes and the status is the loader's message. */
    static SourceSlotOutcome loadFile (AudioDoctorWorkspaceState&, const juce::File& file, int slot);

    /** Puts an asset that was read or made elsewhere into a DRY slot with the same rules as loadFile;
        the status names the asset: "DRY A loaded: kick.wav". */
    static SourceSlotOutcome placeLoadedAsset (AudioDoctorWorkspaceState&, Asset asset, int slot);

    /** Generates the described signal into DRY A, B or C (any other slot means DRY A), clears the WET
        results, routes every plug-in slot from it and recomputes the display slots; status
        "Generated DRY A: <name>". Never fails. */
    static SourceSlotOutcome generateIntoSlot (AudioDoctorWorkspaceState&, int slot, const GeneratedSignalSpec& spec);

    /** Trims and fades a loaded slot with an edit request of the edit dialog, writing the result as a
        derived WAV into baseFolder/AudioDoctor_Editor_Derived (the file is named after the slot label;
        the folder is made only while baseFolder exists).
        On success the edited asset replaces the slot's, an edited DRY takes the WET results with it, and
        the status asks for a new render; on failure (an empty range, a WAV that cannot be written) the
        slot, the WETs and the render references stay as they were and the status says why. An empty
        slot, or a value outside the six slots, does nothing. */
    static SourceSlotOutcome applyEdit (AudioDoctorWorkspaceState&, int slot, const juce::var& edit,
                                        const juce::File& baseFolder);

    /** The folder applyEdit writes derived WAVs into, made inside baseFolder while that exists: false
        with the reason in error when it cannot be had. */
    static bool derivedFolderFor (const juce::File& baseFolder, juce::File& folder, juce::String& error);

    /** The second half of applyEdit, for an edit made elsewhere (Asset::makeEdited on a worker): the
        edited asset replaces the slot's when the slot still holds editedFrom (an edited DRY takes the
        WET results with it); otherwise nothing changes and the status says the source changed. */
    static SourceSlotOutcome placeEditedAsset (AudioDoctorWorkspaceState&, int slot,
                                               const std::shared_ptr<const Asset>& editedFrom,
                                               std::unique_ptr<Asset> edited);

    //==============================================================================
    /** The DRY slot a Load DRY (101..103) or Edit (201..203) menu choice names, or -1. */
    static int drySlotOfMenuChoice (int itemId, int firstId) noexcept;
};

} // namespace veldranix::audio_doctor
