// The workspace's status line: a long text wraps, then its paths are shortened by their middle; what is said is
// never cut inside, and a text that still does not fit ends with "..." after a whole word. Every letter of the lines
// it shows reaches the picture, at every width of the workspace.

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/StatusLine.h"
#include "tests/audio_doctor/workspace/ComponentLookup.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <map>

using namespace veldranix::audio_doctor;

namespace
{
/** A line fits when it has at most `oneLine` characters on one line, `twoLines` on each of two. */
auto fitsCharacters (int oneLine, int twoLines)
{
    return [=] (const juce::String& line, int lines) { return line.length() <= (lines <= 1 ? oneLine : twoLines); };
}

/** A software renderer that keeps the characters of the glyphs it draws, line by line (by their baseline). */
struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        // The typefaces here number their glyphs by character.
        lines[juce::roundToInt (t.mat12 * 10.0f)] << juce::String::charToString ((juce::juce_wchar) glyph);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    juce::StringArray painted() const
    {
        juce::StringArray texts;
        for (const auto& [baseline, text] : lines)
            texts.add (text);
        return texts;
    }

    std::map<int, juce::String> lines;
};

juce::String withoutBlanks (const juce::String& text) { return text.removeCharacters (" "); }
} // namespace

TEST (StatusLine, ShortTextStaysOnOneLine)
{
    EXPECT_EQ (StatusLine::layOut ("Display 2 -> WET A", 2, fitsCharacters (40, 50)),
               juce::StringArray ("Display 2 -> WET A"));
    EXPECT_EQ (StatusLine::layOut ({}, 2, fitsCharacters (40, 50)), juce::StringArray (juce::String()));
}

TEST (StatusLine, LongTextWrapsBetweenWords)
{
    const juce::String text ("Rendered Wet A from DRY A: Gain | latency compensated 0 samples | WET A is ready");
    const auto lines = StatusLine::layOut (text, 2, fitsCharacters (40, 50));
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines.joinIntoString (" "), text);
    for (const auto& line : lines)
        EXPECT_LE (line.length(), 50);
}

TEST (StatusLine, PathsAreShortenedByTheirMiddleAndTheSentenceEndStays)
{
    // The project warning that the window used to cut as "...(savi...".
    const juce::String path ("/home/researcher/Documents/thesis/chapter4/recordings/session_2024_11_03/DRY_A_kick.wav");
    const juce::String text ("Opened Audio Doctor project: Mix.clz | DRY A was read from outside the project folder: "
                             + path + " (saving the project copies it in)");

    struct Case
    {
        int oneLine, twoLines;
    };
    for (const auto& c : { Case { 60, 90 }, Case { 60, 80 } })
    {
        SCOPED_TRACE (c.twoLines);
        bool whole = true;
        const auto lines = StatusLine::layOut (text, 2, fitsCharacters (c.oneLine, c.twoLines), &whole);
        EXPECT_FALSE (whole) << "a shortened path is not the whole text";
        ASSERT_LE (lines.size(), 2);
        for (const auto& line : lines)
            EXPECT_LE (line.length(), c.twoLines) << line;

        const auto shown = lines.joinIntoString (" ");
        EXPECT_TRUE (shown.startsWith ("Opened Audio Doctor project: Mix.clz")) << shown;
        EXPECT_TRUE (shown.endsWith ("(saving the project copies it in)")) << shown;
        EXPECT_TRUE (shown.contains ("DRY_A_kick.wav")) << "the file name stays: " << shown;
        EXPECT_TRUE (shown.contains ("/home/")) << "the start of the path stays: " << shown;
        EXPECT_TRUE (shown.contains ("...")) << shown;
    }
}

TEST (StatusLine, WhatIsSaidIsNeverCutInsideAndTheLineTellsItIsNotWhole)
{
    // Messages the window used to cut in their middle ("P...mples is outside", "DRY...tside the project folder").
    const juce::String texts[] = {
        "Plugin A was not rendered: latency 1e+12 samples is outside 0 .. 144000, tail 1e+308 s is outside 0 .. 8 s",
        "This sentence has no path in it and is much too long for two short lines, but it ends here.",
        "Opened Audio Doctor project: Mix.clz | DRY A was read from outside the project folder: "
        "/home/researcher/Documents/thesis/chapter4/recordings/session_2024_11_03/DRY_A_kick.wav "
        "(saving the project copies it in)",
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        bool whole = true;
        const auto lines = StatusLine::layOut (text, 2, fitsCharacters (20, 34), &whole);
        EXPECT_FALSE (whole);
        ASSERT_EQ (lines.size(), 2);
        for (const auto& line : lines)
            EXPECT_LE (line.length(), 34) << line;
        EXPECT_TRUE (lines[1].endsWith (" ...")) << lines[1];

        // Every word shown is a word of the text, whole, in order; a path may be shortened by its middle.
        auto words = juce::StringArray::fromTokens (lines.joinIntoString (" ").dropLastCharacters (4), " ", {});
        words.removeEmptyStrings();
        const auto textWords = juce::StringArray::fromTokens (text, " ", {});
        for (int i = 0; i < words.size(); ++i)
            EXPECT_TRUE (words[i] == textWords[i] || (textWords[i].containsChar ('/') && words[i].contains ("...")))
                << words[i] << " for " << textWords[i];
    }

    bool whole = false;
    EXPECT_EQ (StatusLine::layOut ("Display 2 -> WET A", 2, fitsCharacters (40, 50), &whole),
               juce::StringArray ("Display 2 -> WET A"));
    EXPECT_TRUE (whole);
}

TEST (StatusLine, ShortenInMiddleKeepsAThirdOfTheStartAndTwoThirdsOfTheEnd)
{
    EXPECT_EQ (StatusLine::shortenInMiddle ("/a/b/c/d/e/f/g/h/take.wav", 12), "/a/b...take.wav");
    EXPECT_EQ (StatusLine::shortenInMiddle ("short", 12), "short");
}

TEST (StatusLine, EveryLetterOfTheLinesItShowsIsPaintedAtEveryWidthOfTheWorkspace)
{
    // Texts the workspace shows, at the lengths where the window used to drop their last letters without a sign.
    const juce::String texts[] = {
        "Rendered Wet A from DRY A: Veldranix Test Gain | latency compensated 0 samples",
        "Rendered Wet A from DRY A: Veldranix Test Gain | output gain -3.0 dB | latency compensated 0 samples",
        "Cancelling: Saving Audio Doctor project P1.clz in /home/researcher/Documents/projects ...",
        "Could not replace existing project folder: /home/researcher/Documents/thesis/projects/h01_ok.clz",
        "The project save was cancelled. P1.clz is unchanged. Finishing the save of P1.clz before quitting was called "
        "off: /home/researcher/Documents/thesis/AudioDoctor_Projects/P1",
        "Opened Audio Doctor project: Mix.clz | DRY A was read from outside the project folder: "
        "/home/researcher/Documents/thesis/chapter4/recordings/session_2024_11_03/DRY_A_kick.wav "
        "(saving the project copies it in)",
    };

    veldranix::test::ScopedTempFolder temp;
    AudioDoctorContent content (temp.folder);
    auto* line = &veldranix::audio_doctor::test::findChild<StatusLine> (content, "statusLabel");

    // The window's widths: from below its smallest (on a small screen) to its largest.
    int wholeLines = 0, shortenedLines = 0;
    for (int width = 640; width <= 1800; width += 2)
    {
        content.setSize (width, AudioDoctorContent::defaultHeight);
        for (const auto& text : texts)
        {
            content.setStatusText (text);
            juce::Image image (juce::Image::ARGB, line->getWidth(), line->getHeight(), true);
            GlyphRecorder recorder (image);
            {
                juce::Graphics g (recorder);
                line->paintEntireComponent (g, false);
            }
            const auto& shown = line->getShownLines();
            const auto painted = recorder.painted();
            const auto where =
                "at width " + juce::String (width) + " (line " + juce::String (line->getWidth()) + " px): " + text;
            ASSERT_EQ (painted.size(), shown.size()) << where;
            for (int i = 0; i < shown.size(); ++i)
                ASSERT_EQ (painted[i], withoutBlanks (shown[i])) << where;
            if (line->isShownWhole())
            {
                ASSERT_EQ (withoutBlanks (shown.joinIntoString ("")), withoutBlanks (text)) << where;
                ++wholeLines;
            }
            else
            {
                // A path shortened by its middle, or the end left out after a whole word.
                ASSERT_TRUE (shown.joinIntoString (" ").contains ("...")) << where;
                ++shortenedLines;
            }
        }
    }
    EXPECT_GT (wholeLines, 0);
    EXPECT_GT (shortenedLines, 0);
}
