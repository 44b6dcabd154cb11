#pragma once

#include "style/ColourContrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace veldranix::test
{

/** One glyph as a paint drew it, in image pixels. */
struct PaintedGlyph
{
    juce::Rectangle<float> ink;     // the glyph outline's bounds
    juce::Rectangle<float> clip;    // the clip region's bounds when it was drawn
    juce::Point<float> origin;      // the glyph's baseline origin
    float height = 0.0f;            // font height
    juce::Colour colour;
    int run = 0;                    // glyphs of one text line share a run number
};

/** The software renderer that also records every glyph it draws (the framework's text drawing ends in
    drawGlyph, whatever the call that laid the text out). */
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingRenderer (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    std::vector<PaintedGlyph> glyphs;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& font = getFont();
        const auto h = font.getHeight();
        const auto toDevice = stack->transform.getTransform();
        const auto glyphTransform = juce::AffineTransform::scale (h * font.getHorizontalScale(), h).followedBy (t)
                                                                                                      .followedBy (toDevice);
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);

        if (! outline.isEmpty() && stack->clip != nullptr)
        {
            PaintedGlyph glyph;
            glyph.ink = outline.getBoundsTransformed (glyphTransform);
            glyph.clip = stack->clip->getClipBounds().toFloat();
            glyph.origin = juce::Point<float> (t.getTranslationX(), t.getTranslationY()).transformedBy (toDevice);
            glyph.height = h * std::sqrt (std::abs (toDevice.getDeterminant()));
            glyph.colour = stack->fillType.colour;

            // a new run when the baseline, size or colour changes or the pen moves back or far ahead
            if (! glyphs.empty())
            {
                const auto& last = glyphs.back();
                const auto sameLine = std::abs (last.origin.y - glyph.origin.y) < 0.5f
                                      && std::abs (last.height - glyph.height) < 0.01f && last.colour == glyph.colour
                                      && glyph.origin.x >= last.origin.x
                                      && glyph.origin.x - last.ink.getRight() < glyph.height * 0.9f;
                glyph.run = sameLine ? last.run : last.run + 1;
            }

            glyphs.push_back (glyph);
        }

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }
};

/** Legibility faults of painted text: glyphs outside the image or cut by their clip, glyphs of two lines
    printed over each other, text under minimumHeight pixels and text whose colour stands out from the
    painted pixels around it by less than minimumContrast. One line per fault. */
inline std::vector<juce::String> paintedTextFaults (const juce::Image& image, const std::vector<PaintedGlyph>& glyphs,
                                                    float minimumHeight, float minimumContrast)
{
    std::vector<juce::String> faults;
    const auto bounds = image.getBounds().toFloat().expanded (0.5f);

    // the text of each run, for the messages
    std::vector<juce::String> runText;
    const auto describe = [&] (const PaintedGlyph& g) { return "run " + juce::String (g.run) + " at " + g.ink.toNearestInt().toString(); };

    std::vector<bool> reported;

    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        const auto& g = glyphs[i];

        if (! bounds.contains (g.ink))
            faults.push_back ("outside the image: " + describe (g));
        else if (! g.clip.expanded (0.5f).contains (g.ink))
            faults.push_back ("cut by its clip: " + describe (g));

        if (g.height < minimumHeight)
            faults.push_back ("text " + juce::String (g.height, 1) + " px: " + describe (g));

        for (size_t j = i + 1; j < glyphs.size(); ++j)
        {
            const auto& o = glyphs[j];

            if (o.run == g.run)
                continue;

            const auto overlap = g.ink.getIntersection (o.ink);

            if (overlap.getWidth() > 1.0f && overlap.getHeight() > 1.0f)
                faults.push_back ("overprinted: " + describe (g) + " and " + describe (o));
        }
    }

    // contrast: the run's colour against the median of the pixels in its box that are not text-coloured
    std::map<int, std::pair<juce::Rectangle<float>, juce::Colour>> runs;

    for (const auto& g : glyphs)
    {
        auto& r = runs[g.run];
        r.first = r.first.isEmpty() ? g.ink : r.first.getUnion (g.ink);
        r.second = g.colour;
    }

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (const auto& [run, box] : runs)
    {
        const auto area = box.first.expanded (2.0f).toNearestInt().getIntersection (image.getBounds());
        std::vector<float> luminances;
        std::vector<juce::Colour> colours;
        const auto text = box.second;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = data.getPixelColour (x, y);

                if (contrastRatio (c, text) > 1.15f)
                    colours.push_back (c);
            }

        if (colours.empty())
            continue;

        std::sort (colours.begin(), colours.end(), [] (juce::Colour a, juce::Colour b) { return a.getPerceivedBrightness() < b.getPerceivedBrightness(); });
        const auto background = colours[colours.size() / 2];
        const auto ratio = contrastRatio (text.withAlpha (1.0f), background);

        if (text.getFloatAlpha() > 0.2f && ratio < minimumContrast)
            faults.push_back ("contrast " + juce::String (ratio, 2) + ":1 of run " + juce::String (run) + " at "
                              + box.first.toNearestInt().toString());
    }

    return faults;
}

} // namespace veldranix::test
