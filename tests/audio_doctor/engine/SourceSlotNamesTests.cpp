// The names of the source and plug-in slots, every form from the engine's one table.

#include "audio_doctor/engine/SourceSlot.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

// Checks each slot in both directions, number to text and text back to number, so a changed name
// that breaks only one direction still fails.
TEST (SourceSlotNames, PluginSlotKeysAndLetters)
{
    const struct
    {
        int slot;
        const char* key;
        const char* letter;
        const char* wetKey;
    } cases[] = {
        { 0, "pluginA", "A", "wetA" },
        { 1, "pluginB", "B", "wetB" },
        { 2, "pluginC", "C", "wetC" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (pluginSlotKey (c.slot), c.key);
        EXPECT_EQ (pluginSlotLetter (c.slot), c.letter);
        EXPECT_EQ (pluginSlotForKey (c.key), c.slot);
        EXPECT_EQ (pluginSlotForLetter (c.letter), c.slot);
        // Letter lookup ignores case and surrounding whitespace: slot 0 is looked up here as " a"
        // plus a tab and must still give 0.
        EXPECT_EQ (pluginSlotForLetter (juce::String (" ") + juce::String (c.letter).toLowerCase() + "\t"), c.slot);
        EXPECT_EQ (sourceSlotKey (wetSlotOf ((PluginSlot) c.slot)), c.wetKey);
        EXPECT_TRUE (sourceSlotLabel (wetSlotOf ((PluginSlot) c.slot)).endsWith (c.letter));
    }

    // The nearest numbers outside the valid range 0 to 2 give an empty string.
    for (const int slot : { -1, 3 })
    {
        EXPECT_EQ (pluginSlotKey (slot), juce::String());
        EXPECT_EQ (pluginSlotLetter (slot), juce::String());
    }
    // Each text must fail both lookups, so a bare "A" cannot be listed here; "plugina" shows that
    // keys, unlike letters, are case-sensitive.
    for (const auto* text : { "", "D", "AB", "plugina", "pluginD", "wetA" })
    {
        EXPECT_EQ (pluginSlotForKey (text), -1) << text;
        EXPECT_EQ (pluginSlotForLetter (text), -1) << text;
    }
}
