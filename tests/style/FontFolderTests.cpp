/*
 * Checks that useProgramFontFolder points JUCE_FONT_PATH at the program's own folder when the
 * variable is unset, keeps a value already there, and leaves the font engine with DejaVu faces
 * alone.
 */
#include "style/FontFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Each test runs in a process of its own (the font engine reads the variable once per process).

TEST (FontFolder, TheProgramsFolderIsChosenUnlessOneWasChosenAlready)
{
    // The path comparison below would also pass for a folder without fonts, so a real face is
    // looked for first.
    ASSERT_TRUE (programFontFolder().getChildFile ("DejaVuSans.ttf").existsAsFile());

    ::unsetenv ("JUCE_FONT_PATH");
    useProgramFontFolder();
    EXPECT_EQ (juce::String (std::getenv ("JUCE_FONT_PATH")), programFontFolder().getFullPathName());

    ::setenv ("JUCE_FONT_PATH", "/somewhere/else", 1);
    useProgramFontFolder();
    EXPECT_EQ (juce::String (std::getenv ("JUCE_FONT_PATH")), "/somewhere/else");
    ::unsetenv ("JUCE_FONT_PATH");
}

TEST (FontFolder, TheFontEngineThenListsTheProgramsFacesAndDrawsWithDejaVu)
{
    ::unsetenv ("JUCE_FONT_PATH");
    // Must precede the first font lookup, which fixes the folders searched.
    useProgramFontFolder();

    const auto families = juce::Font::findAllTypefaceNames();
    EXPECT_TRUE (families.contains ("DejaVu Sans"));
    EXPECT_TRUE (families.contains ("DejaVu Serif"));
    EXPECT_TRUE (families.contains ("DejaVu Sans Mono"));
    // A family of another name would mean that system fonts are listed too.
    for (const auto& family : families)
        EXPECT_TRUE (family.startsWith ("DejaVu")) << family;

    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), "DejaVu Sans");
    // The default monospaced name is a placeholder that the engine resolves to a real face.
    EXPECT_EQ (
        juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain).getTypefacePtr()->getName(),
        "DejaVu Sans Mono");
}
