/*
 * Holds the selector texts and converts between them and item ids in both directions. The plain
 * lists derive an id from the position, index plus one, while the source choices compute theirs
 * from the slot number. Unknown input ends in a fallback, not an error.
 */
#include "audio_doctor/workspace/state/WorkspaceChoices.h"

#include "audio_doctor/engine/SourceSlot.h"

namespace veldranix::audio_doctor
{

const juce::StringArray& WorkspaceChoices::viewTexts()
{
    // Built once, on the first call. The order defines the ids, so inserting or moving an item
    // renumbers those after it, and a renamed item is no longer found by its old text.
    static const juce::StringArray texts { "Spectrum",       "Envelope", "Group Delay",   "Spectrogram A/B/C",
                                           "Reverb / Space", "Dynamics", "Spatial Image", "Layer Fit / Fusion" };
    return texts;
}

const juce::StringArray& WorkspaceChoices::themeTexts()
{
    static const juce::StringArray texts { "Dark", "Light" };
    return texts;
}

const juce::StringArray& WorkspaceChoices::bandTexts()
{
    static const juce::StringArray texts { "Bands Off", "Low", "Mid", "High", "All Bands" };
    return texts;
}

const juce::StringArray& WorkspaceChoices::figureTexts()
{
    static const juce::StringArray texts { "Critical Band Terrain", "Time-Frequency Terrain", "Spatial Image",
                                           "Critical Band Crystal", "Dodecahedron Crystal" };
    return texts;
}

const juce::StringArray& WorkspaceChoices::angleTexts()
{
    static const juce::StringArray texts { "Front High", "Front Low", "Diagonal", "Side Low", "Side High" };
    return texts;
}

juce::String WorkspaceChoices::textFor (const juce::StringArray& texts, int id, int fallbackId)
{
    // The first test accepts 0, so id > 0 is needed to keep 0 from reading index -1.
    if (juce::isPositiveAndNotGreaterThan (id, texts.size()) && id > 0)
        return texts[id - 1];
    return texts[fallbackId - 1];
}

int WorkspaceChoices::idFor (const juce::StringArray& texts, const juce::String& text, int fallbackId)
{
    const auto wanted = text.trim().toLowerCase();
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].trim().toLowerCase() == wanted)
            return i + 1;
    return fallbackId;
}

juce::String WorkspaceChoices::sourceChoiceText (int id)
{
    if (id == sourceChoiceOffId)
        return "Off";
    // Id 103 gives slot 2, "DRY C"; id 0 gives -101 and reads "Auto".
    const auto slot = id - sourceChoiceFirstSlotId;
    return juce::isPositiveAndBelow (slot, numSourceSlots) ? sourceSlotLabel (slot) : juce::String ("Auto");
}

int WorkspaceChoices::sourceChoiceId (const juce::String& text, int fallbackId)
{
    const auto wanted = text.trim().toLowerCase();
    if (wanted == "auto")
        return sourceChoiceAutoId;
    if (wanted == "off")
        return sourceChoiceOffId;
    // Matching against sourceSlotLabel keeps this the inverse of sourceChoiceText.
    for (int slot = 0; slot < numSourceSlots; ++slot)
        if (sourceSlotLabel (slot).toLowerCase() == wanted)
            return sourceChoiceFirstSlotId + slot;
    return fallbackId;
}

} // namespace veldranix::audio_doctor
