#include "audio_doctor/engine/FileNames.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (SanitiseFileName, Table)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "Spectrum Overlay", "Spectrum_Overlay" },
        { "  padded  ", "padded" },
        { "", "Untitled" },
        { "   \t\n", "Untitled" },
        { "///", "Untitled" }, // nothing left after replacement
        { "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j" },
        { "a   b", "a_b" }, // runs collapse
        { "a__b", "a_b" },
        { "name_", "name" },
        { "tab\there", "tab_here" },
        { "line\r\nfeed", "line_feed" },
        { "DRY A -> Plugin", "DRY_A_-_Plugin" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sanitiseFileName (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
}

TEST (SanitiseFileName, CutToSixtyFourCharactersThenTrailingUnderscoresDropped)
{
    // 68 characters in all, so the cut falls right after the underscore that replaces the space.
    // Dropping trailing underscores before the cut instead of after it would leave that one at the
    // end.
    const juce::String longName = juce::String::repeatedString ("x", 63) + " tail";
    // 63 x, then "_" at position 63: the cut keeps 64 characters, the trailing "_" goes.
    EXPECT_EQ (sanitiseFileName (longName), juce::String::repeatedString ("x", 63));
    EXPECT_EQ (sanitiseFileName (juce::String::repeatedString ("y", 100)).length(), 64);

    // Non-ASCII characters are kept and counted as characters.
    const auto chinese = juce::String::fromUTF8 ("\xe7\x9e\xac\xe6\x80\x81 \xe5\x8c\x85\xe7\xbb\x9c");
    EXPECT_EQ (sanitiseFileName (chinese),
               juce::String::fromUTF8 ("\xe7\x9e\xac\xe6\x80\x81_\xe5\x8c\x85\xe7\xbb\x9c"));
}
