#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The six source slots of the Audio Doctor: three DRY inputs and the three WET renders, in
    the order every table of sources uses (the job runner's assets, the workspace's sources). */
enum SourceSlot : int
{
    dryA = 0,
    dryB,
    dryC,
    wetA,
    wetB,
    wetC
};

/** The three plug-in slots; plug-in slot s renders into WET slot wetA + s. */
enum PluginSlot : int
{
    pluginA = 0,
    pluginB,
    pluginC
};

constexpr int numSourceSlots = 6;
constexpr int numPluginSlots = 3;

constexpr bool isDrySlot (int slot) noexcept { return slot >= dryA && slot <= dryC; }
constexpr bool isWetSlot (int slot) noexcept { return slot >= wetA && slot <= wetC; }
constexpr SourceSlot wetSlotOf (PluginSlot plugin) noexcept { return (SourceSlot) (wetA + (int) plugin); }

/** "dryA" ... "wetC" (exact case), the slot keys of jobs, manifests and projects; empty for an index
    outside 0..5. */
juce::String sourceSlotKey (int slot);

/** "DRY A" ... "WET C"; empty for an index outside 0..5. */
juce::String sourceSlotLabel (int slot);

/** "pluginA", "pluginB", "pluginC"; empty for an index outside 0..2. */
juce::String pluginSlotKey (int slot);

/** "A", "B", "C": the letter of plug-in slot 0..2 ("Plugin A", "Render A"), also the letter of the
    WET slot it renders into; empty for an index outside 0..2. */
juce::String pluginSlotLetter (int slot);

/** The plug-in slot of an exact plug-in slot key ("pluginA" ... "pluginC"), or -1. */
int pluginSlotForKey (const juce::String& key);

/** The plug-in slot a letter names, trimmed and in any case ("b" names B), or -1. */
int pluginSlotForLetter (const juce::String& letter);

/** The slot of an exact slot key ("dryA" ... "wetC"), or -1. */
int sourceSlotForKey (const juce::String& key);

/** The slot key a text names, read loosely: white space, spaces, underscores and hyphens are dropped
    and case is ignored, "dry" names DRY A and "pluginA" ... "pluginC" name their WET slots ("DRY A",
    "dry-b", "pluginC" and "wetc" all work). A text naming no slot comes back in that loose form. */
juce::String normaliseSlotToken (const juce::String& text);

/** "DRY A" ... "WET C" for a text naming a slot (as normaliseSlotToken reads it); any other text
    unchanged. */
juce::String slotTokenLabel (const juce::String& text);

/** True when the text names one of the six source slots (as normaliseSlotToken reads it). */
bool isSourceSlotKey (const juce::String& text);

/** The slot a text names (as normaliseSlotToken reads it), or -1. */
int sourceSlotForToken (const juce::String& text);

} // namespace veldranix::audio_doctor
