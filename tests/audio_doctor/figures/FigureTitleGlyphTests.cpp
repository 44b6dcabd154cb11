// Bold titles keep every glyph open: the counters (the enclosed white areas) of each character of every bold title,
// at the pixel size it is printed in figures of 1280 and 3840 pixels, are as many in bold as in the plain weight.

#include "FigureLegibility.h"

#include "audio_doctor/figures/FigureText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    // The character drawn black on white at the pixel height, thresholded at half ink.
    std::vector<bool> inkOf (juce::juce_wchar c, float height, bool bold, int& width, int& rows)
    {
        width = rows = juce::roundToInt (height * 2.0f) + 8;
        juce::Image image (juce::Image::RGB, width, rows, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        FigureText::draw (g, juce::String::charToString (c), image.getBounds().toFloat(), height, bold,
                          juce::Justification::centred);

        std::vector<bool> ink ((size_t) (width * rows));
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                ink[(size_t) (y * width + x)] = data.getPixelColour (x, y).getBrightness() < 0.5f;

        return ink;
    }

    // The counters of a glyph: areas of paper, joined side by side, that do not reach the edge of the picture.
    int countersOf (juce::juce_wchar c, float height, bool bold)
    {
        int w = 0, h = 0;
        const auto ink = inkOf (c, height, bold, w, h);
        std::vector<int> seen ((size_t) (w * h), 0);
        auto counters = 0;

        for (int start = 0; start < w * h; ++start)
        {
            if (ink[(size_t) start] || seen[(size_t) start] != 0)
                continue;

            std::vector<int> stack { start };
            seen[(size_t) start] = 1;
            auto reachesEdge = false;

            while (! stack.empty())
            {
                const auto p = stack.back();
                stack.pop_back();
                const auto x = p % w, y = p / w;
                reachesEdge = reachesEdge || x == 0 || y == 0 || x == w - 1 || y == h - 1;

                for (const auto& [dx, dy] :
                     { std::pair { 1, 0 }, std::pair { -1, 0 }, std::pair { 0, 1 }, std::pair { 0, -1 } })
                {
                    const auto nx = x + dx, ny = y + dy;

                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;

                    const auto q = ny * w + nx;

                    if (! ink[(size_t) q] && seen[(size_t) q] == 0)
                    {
                        seen[(size_t) q] = 1;
                        stack.push_back (q);
                    }
                }
            }

            counters += reachesEdge ? 0 : 1;
        }

        return counters;
    }

    // The bold titles of every figure kind (texts set bold at 24 layout units or more), also with the titles in
    // Chinese that a thesis figure's request may give, as characters and the pixel heights they print at.
    std::set<std::pair<juce::juce_wchar, int>> boldTitleGlyphs (int width, int height)
    {
        std::set<std::pair<juce::juce_wchar, int>> glyphs;
        auto snapshots = test::legibilitySnapshots();

        for (const auto* title : { "空间能量地形", "层叠频谱" })
        {
            auto s = snapshots.at ("spectrum_overlay");
            s.title = juce::String::fromUTF8 (title);
            s.forPrint = true;
            snapshots[juce::String::fromUTF8 (title)] = s;
        }

        for (const auto& [name, snapshot] : snapshots)
        {
            for (const auto academic : { false, true })
            {
                const auto printed =
                    test::printFigure (snapshot, academic ? FigureStyle::academic : FigureStyle::light, width, height);

                // the figures titled in Chinese for review beside the legibility samples
                if (name.containsNonWhitespaceChars() && FigureText::isCjkCharacter (name[0]) && ! academic)
                {
                    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("legibility");
                    folder.createDirectory();
                    const auto file =
                        folder.getChildFile ("bold_cjk_title_" + juce::String (name.length()) + "_"
                                             + juce::String (width) + "x" + juce::String (height) + ".png");
                    file.deleteFile();
                    juce::FileOutputStream out (file);
                    juce::PNGImageFormat().writeImageToStream (printed.image, out);
                }

                for (const auto& t : printed.texts)
                {
                    if (! t.bold || t.height < 24.0f * printed.scale - 0.5f)
                        continue;

                    for (auto p = t.shown.getCharPointer(); ! p.isEmpty();)
                        if (const auto c = p.getAndAdvance(); ! juce::CharacterFunctions::isWhitespace (c))
                            glyphs.insert ({ c, juce::roundToInt (t.height) });
                }
            }
        }

        return glyphs;
    }
} // namespace

TEST (FigureTitleGlyphs, BoldTitlesKeepEveryCounterOpenAt1280And3840Pixels)
{
    for (const auto& [w, h] : { std::pair { 1280, 720 }, std::pair { 3840, 2160 } })
    {
        const auto glyphs = boldTitleGlyphs (w, h);
        auto cjk = 0;

        for (const auto& [c, pixels] : glyphs)
        {
            cjk += FigureText::isCjkCharacter (c) ? 1 : 0;
            const auto plain = countersOf (c, (float) pixels, false);
            const auto bold = countersOf (c, (float) pixels, true);
            EXPECT_GE (bold, plain) << "\"" << juce::String::charToString (c) << "\" at " << pixels << " px in a " << w
                                    << " px figure: " << bold << " counters in bold, " << plain << " plain";
        }

        EXPECT_GT (cjk, 10) << "the titles in both languages are read";
        EXPECT_TRUE (std::any_of (glyphs.begin(), glyphs.end(), [] (const auto& g) { return g.first == 0x91CF; }))
            << "量";
    }
}

} // namespace veldranix::audio_doctor
