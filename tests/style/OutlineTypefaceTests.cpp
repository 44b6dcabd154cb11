#include "style/FontFolder.h"
#include "style/OutlineTypeface.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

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

// One face serves the windows and the figures drawn on workers at once (the CJK face is the program's only one): each
// thread may be the first to need a glyph. Four threads asking for the same few thousand characters in different
// orders, by width, by position and by outline, get what one thread alone gets, and nothing breaks.
TEST (OutlineTypeface, ThreadsLoadingGlyphsOfOneFaceAtOnceGetWhatOneThreadGets)
{
    const juce::File file ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (! file.existsAsFile())
        GTEST_SKIP() << "no CJK font installed (scripts/setup installs one)";

    constexpr juce::juce_wchar first = 0x4E00;
    constexpr int count = 3000;

    // What one thread alone measures and draws.
    const auto alone = openOutlineTypeface (file);
    ASSERT_NE (alone, nullptr);
    std::vector<float> widths ((size_t) count);
    std::vector<juce::Rectangle<float>> bounds ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        widths[(size_t) i] = alone->getStringWidth (juce::String::charToString (first + i));
        juce::Path path;
        alone->getOutlineForGlyph ((int) (first + i), path);
        bounds[(size_t) i] = path.getBounds();
    }

    for (int round = 0; round < 3; ++round)
    {
        const auto shared = openOutlineTypeface (file);
        ASSERT_NE (shared, nullptr);
        std::atomic<int> wrong { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < 4; ++t)
            threads.emplace_back (
                [&, t]
                {
                for (int k = 0; k < count; ++k)
                {
                    // each thread walks the characters in an order of its own
                    const int i = (t % 2 == 0) ? (k * (t + 1) * 7 + t * 131) % count : count - 1 - k;
                    const auto c = first + i;
                    const auto text = juce::String::charToString (c);

                    switch ((k + t) % 3)
                    {
                        case 0:
                            if (shared->getStringWidth (text) != widths[(size_t) i])
                                ++wrong;
                            break;
                        case 1:
                        {
                            juce::Array<int> glyphs;
                            juce::Array<float> offsets;
                            shared->getGlyphPositions (text, glyphs, offsets);
                            if (glyphs.size() != 1 || offsets.size() != 2 || offsets[1] != widths[(size_t) i])
                                ++wrong;
                            break;
                        }
                        default:
                        {
                            std::unique_ptr<juce::EdgeTable> edges (
                                shared->getEdgeTableForGlyph ((int) c, juce::AffineTransform::scale (20.0f), 20.0f));
                            juce::Path path;
                            if (! shared->getOutlineForGlyph ((int) c, path) || path.getBounds() != bounds[(size_t) i])
                                ++wrong;
                            break;
                        }
                    }
                }
            });

        for (auto& thread : threads)
            thread.join();

        EXPECT_EQ (wrong.load(), 0) << "round " << round;
    }
}
