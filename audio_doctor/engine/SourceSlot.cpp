/*
 * Translates between slot indices and their names in both directions, using two constant tables
 * whose row position is the slot index. Going from index to name checks the range before the table
 * is read. Loose text is first reduced by normaliseSlotToken to an exact key, which
 * sourceSlotForKey then looks up.
 */
#include "audio_doctor/engine/SourceSlot.h"

namespace veldranix::audio_doctor
{

namespace
{
    // The rows must stay in SourceSlot order, or keys and labels would name the wrong slot; a null
    // in looseForms marks an unused place.
    struct SlotNames
    {
        const char* key;
        const char* label;
        const char* looseForms[2]; // lower-case forms without spaces, underscores and hyphens
    };

    // The one table of slot names.
    constexpr SlotNames slotNames[numSourceSlots] = {
        { "dryA", "DRY A", { "drya", "dry" } },     { "dryB", "DRY B", { "dryb", nullptr } },
        { "dryC", "DRY C", { "dryc", nullptr } },   { "wetA", "WET A", { "weta", "plugina" } },
        { "wetB", "WET B", { "wetb", "pluginb" } }, { "wetC", "WET C", { "wetc", "pluginc" } },
    };

    struct PluginNames
    {
        const char* key;
        const char* letter;
    };

    // The one table of plug-in slot names.
    constexpr PluginNames pluginNames[numPluginSlots] = {
        { "pluginA", "A" },
        { "pluginB", "B" },
        { "pluginC", "C" },
    };

    juce::String looseForm (const juce::String& text) { return text.trim().removeCharacters (" _-").toLowerCase(); }
} // namespace

juce::String sourceSlotKey (int slot)
{
    return slot >= 0 && slot < numSourceSlots ? juce::String (slotNames[slot].key) : juce::String();
}

juce::String sourceSlotLabel (int slot)
{
    return slot >= 0 && slot < numSourceSlots ? juce::String (slotNames[slot].label) : juce::String();
}

juce::String pluginSlotKey (int slot)
{
    return slot >= 0 && slot < numPluginSlots ? juce::String (pluginNames[slot].key) : juce::String();
}

juce::String pluginSlotLetter (int slot)
{
    return slot >= 0 && slot < numPluginSlots ? juce::String (pluginNames[slot].letter) : juce::String();
}

// Gives 0 for "pluginA", whereas sourceSlotForToken reads the same text as WET A and gives 3.
int pluginSlotForKey (const juce::String& key)
{
    for (int slot = 0; slot < numPluginSlots; ++slot)
        if (key == pluginNames[slot].key)
            return slot;

    return -1;
}

int pluginSlotForLetter (const juce::String& letter)
{
    const auto trimmed = letter.trim();
    for (int slot = 0; slot < numPluginSlots; ++slot)
        if (trimmed.equalsIgnoreCase (pluginNames[slot].letter))
            return slot;

    return -1;
}

int sourceSlotForKey (const juce::String& key)
{
    for (int slot = 0; slot < numSourceSlots; ++slot)
        if (key == slotNames[slot].key)
            return slot;

    return -1;
}

juce::String normaliseSlotToken (const juce::String& text)
{
    const auto loose = looseForm (text);

    // "Plugin-B" is reduced to "pluginb", matches the second form of WET B and comes back as
    // "wetB".
    for (const auto& names : slotNames)
        for (auto* form : names.looseForms)
            if (form != nullptr && loose == form)
                return names.key;

    // This lower-case text cannot equal a key, as each key ends in a capital letter, so
    // sourceSlotForKey gives -1 for it.
    return loose;
}

juce::String slotTokenLabel (const juce::String& text)
{
    const auto slot = sourceSlotForKey (normaliseSlotToken (text));
    return slot >= 0 ? sourceSlotLabel (slot) : text;
}

// Accepts loose text as well as exact keys: "dry b" gives true, though sourceSlotForKey alone
// returns -1 for it.
bool isSourceSlotKey (const juce::String& text) { return sourceSlotForToken (text) >= 0; }

int sourceSlotForToken (const juce::String& text) { return sourceSlotForKey (normaliseSlotToken (text)); }

} // namespace veldranix::audio_doctor
