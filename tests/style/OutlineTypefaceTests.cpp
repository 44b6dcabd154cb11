#include "style/FontFolder.h"
#include "style/OutlineTypeface.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Kerned pairs, figures' typical lines and signs, CJK text and a character no face maps.
const juce::StringArray& sampleTexts()
{
    static const juce::StringArray texts {
        "AVATAR To Ty LT Wa yo P. F, \"quoted\"",
        juce::String::fromUTF8 (
            "Spectrum 20 Hz \xe2\x80\x93 20 kHz | RT60 1.23 s | \xc2\xb5s \xc2\xb1 3 dB \xc3\x97 2"),
        juce::String::fromUTF8 (
            "\xe5\xa3\xb0\xe5\xb1\x82\xe8\xb4\xb4\xe5\x90\x88 / Layer Fit \xe2\x80\x94 \xe2\x86\x92 \xe2\x89\xa4"),
        juce::String::charToString (0xE000) + "AV" + juce::String::charToString (0xE000), "VA AV"
    };
    return texts;
}

// The framework's own typeface of the same file (from memory, face 0).
juce::Typeface::Ptr frameworkTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

void expectSameMeasures (juce::Typeface& ours, juce::Typeface& theirs, const juce::String& text)
{
    juce::Array<int> ourGlyphs, theirGlyphs;
    juce::Array<float> ourOffsets, theirOffsets;
    ours.getGlyphPositions (text, ourGlyphs, ourOffsets);
    theirs.getGlyphPositions (text, theirGlyphs, theirOffsets);

    EXPECT_EQ (ourGlyphs, theirGlyphs) << text;
    ASSERT_EQ (ourOffsets.size(), theirOffsets.size()) << text;
    for (int i = 0; i < ourOffsets.size(); ++i)
        EXPECT_EQ (ourOffsets[i], theirOffsets[i]) << text << " at " << i;

    EXPECT_EQ (ours.getStringWidth (text), theirs.getStringWidth (text)) << text;

    for (const auto glyph : ourGlyphs)
    {
        juce::Path ourPath, theirPath;
        EXPECT_EQ (ours.getOutlineForGlyph (glyph, ourPath), theirs.getOutlineForGlyph (glyph, theirPath));
        EXPECT_TRUE (ourPath == theirPath) << text << " glyph " << glyph;
    }
}
} // namespace

TEST (OutlineTypeface, MeasuresAndShapesEveryGlyphAsTheFrameworksTypefaceOfTheSameFile)
{
    const auto folder = programFontFolder();
    const juce::File files[] = { folder.getChildFile ("DejaVuSans.ttf"), folder.getChildFile ("DejaVuSans-Bold.ttf"),
                                 juce::File ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc") };

    for (const auto& file : files)
    {
        if (! file.existsAsFile())
            continue;

        SCOPED_TRACE (file.getFullPathName().toStdString());
        const auto ours = openOutlineTypeface (file);
        const auto theirs = frameworkTypeface (file);
        ASSERT_NE (ours, nullptr);
        ASSERT_NE (theirs, nullptr);

        EXPECT_EQ (ours->getAscent(), theirs->getAscent());
        EXPECT_EQ (ours->getDescent(), theirs->getDescent());

        // each text once, in order: later texts meet glyphs loaded by earlier ones and new ones after them
        for (const auto& text : sampleTexts())
            expectSameMeasures (*ours, *theirs, text);

        // and again, now that every glyph is loaded
        for (const auto& text : sampleTexts())
            expectSameMeasures (*ours, *theirs, text);
    }
}

TEST (OutlineTypeface, FilesThatAreNoOutlineFontAreRefused)
{
    const auto temp = juce::File::createTempFile (".ttf");
    ASSERT_TRUE (temp.replaceWithText ("not a font"));
    EXPECT_EQ (openOutlineTypeface (temp), nullptr);
    temp.deleteFile();

    EXPECT_EQ (openOutlineTypeface (juce::File ("/nonexistent/font.ttf")), nullptr);
}

// Each test runs in a process of its own (the font engine reads the variable once per process).
TEST (OutlineTypeface, TheProgramsSansFileIsTheOneTheFontEngineDrawsItsDefaultFontWith)
{
    ::setenv ("JUCE_FONT_PATH", "/somewhere/else", 1);
    EXPECT_EQ (programSansFontFile (false), juce::File());

    ::unsetenv ("JUCE_FONT_PATH");
    useProgramFontFolder();
    ASSERT_NE (programSansFontFile (false), juce::File());
    ASSERT_NE (programSansFontFile (true), juce::File());

    for (const auto bold : { false, true })
    {
        const auto ours = openOutlineTypeface (programSansFontFile (bold));
        const auto engines = juce::Font (14.0f, bold ? juce::Font::bold : juce::Font::plain).getTypefacePtr();
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->getName(), engines->getName());
        EXPECT_EQ (ours->getAscent(), engines->getAscent());

        for (const auto& text : sampleTexts())
            expectSameMeasures (*ours, *engines, text);
    }
}
