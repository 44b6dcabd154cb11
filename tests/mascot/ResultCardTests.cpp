// The texts of the mascot's result card.
#include <gtest/gtest.h>

#include "mascot/HoloPiboPainter.h"

namespace
{
// Goes through CharPointer_UTF8 because a juce::String made from a plain char pointer expects
// ASCII.
const juce::String minusInfinity (juce::CharPointer_UTF8 ("\xe2\x80\x93\xe2\x88\x9e"));

TEST (ResultCard, ValueTexts)
{
    struct Case
    {
        float value;
        const char* unit;
        juce::String text;
    };
    // The limit applies to the value before rounding: -99.0 is already shown as minus infinity,
    // while -98.96 is above it and stays a number, though it rounds to "-99.0".
    const Case cases[] = {
        { -100.0f, "LUFS", minusInfinity + " LUFS" },
        { -99.0f, "dBFS", minusInfinity + " dBFS" },
        { -98.96f, "LUFS", "-99.0 LUFS" },
        { -14.23f, "LUFS", "-14.2 LUFS" },
        { 0.0f, "dBFS", "0.0 dBFS" },
        { 2.46f, "dBFS", "2.5 dBFS" },
        { -0.04f, "dBTP", "0.0 dBTP" }, // never "-0.0"
        { -0.0f, "LU", "0.0 LU" },
    };
    for (auto& c : cases)
        EXPECT_EQ (HoloPiboPainter::formatCardValue (c.value, c.unit), c.text) << c.value;
}

TEST (ResultCard, BadgeAndCentreCell)
{
    FileLoudnessResult r;
    r.readable = true;

    struct Case
    {
        int channels;
        float centre;
        const char* badge;
        bool centreCell;
    };
    // The badge is empty for 0 and 2 channels and appears from 3. The centre cell needs both
    // enough channels and a level above -99: 5 channels at -20 fail the first, 6 channels at
    // exactly -99 the second.
    const Case cases[] = {
        { 0, -100.0f, "", false }, // defaults
        { 2, -100.0f, "", false },   { 3, -100.0f, "3ch", false },
        { 5, -20.0f, "5ch", false }, // five channels have no centre value
        { 6, -20.0f, "6ch", true },  { 6, -100.0f, "6ch", false },
        { 6, -99.0f, "6ch", false }, { 64, -30.0f, "64ch", true },
    };
    for (auto& c : cases)
    {
        r.channelCount = c.channels;
        r.centreChannelLufs = c.centre;
        EXPECT_EQ (HoloPiboPainter::channelBadgeText (r), c.badge) << c.channels;
        EXPECT_EQ (HoloPiboPainter::cardShowsCentre (r), c.centreCell) << c.channels << " " << c.centre;
    }
}

TEST (ResultCard, NotesForUnreadableAndLongFiles)
{
    FileLoudnessResult r;
    EXPECT_EQ (HoloPiboPainter::cardNote (r, false), "Could not read this file.");
    EXPECT_TRUE (HoloPiboPainter::cardNote (r, true).containsNonWhitespaceChars());
    // The Chinese note is only checked to be there and to differ from the English one, so its
    // wording can change without breaking the test.
    EXPECT_NE (HoloPiboPainter::cardNote (r, true), HoloPiboPainter::cardNote (r, false));

    r.readable = true;
    EXPECT_TRUE (HoloPiboPainter::cardNote (r, false).isEmpty());
    r.truncated = true;
    EXPECT_EQ (HoloPiboPainter::cardNote (r, false), "first 10 min");
    EXPECT_TRUE (HoloPiboPainter::cardNote (r, true).contains ("10"));
}
} // namespace
