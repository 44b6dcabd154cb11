#pragma once

#include "style/ColourContrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <vector>

namespace veldranix::test
{

/** One glyph as a paint drew it, in image pixels. */
struct PaintedGlyph
{
    juce::Rectangle<float> ink;  // the glyph outline's bounds
    juce::Rectangle<float> clip; // the clip region's bounds when it was drawn
    juce::Point<float> origin;   // the glyph's baseline origin
    float height = 0.0f;         // font height
    juce::Colour colour;
    int run = 0;                    // glyphs of one text line share a run number
    juce::juce_wchar character = 0; // the character the glyph draws (0 when not known)
};

/** The character a typeface draws with a glyph number, for the printable ASCII characters, the ellipsis and the
    typographic minus; 0 for any other glyph. */
inline juce::juce_wchar characterOfGlyph (juce::Typeface& typeface, int glyphNumber)
{
    thread_local std::map<juce::Typeface*, std::map<int, juce::juce_wchar>> known;
    auto& map = known[&typeface];

    if (map.empty())
    {
        juce::String characters;

        for (juce::juce_wchar c = 33; c < 127; ++c)
            characters << juce::String::charToString (c);

        characters << juce::String::charToString ((juce::juce_wchar) 0x2026)
                   << juce::String::charToString ((juce::juce_wchar) 0x2212);

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (characters, glyphs, offsets);
        auto p = characters.getCharPointer();

        for (int i = 0; i < glyphs.size() && ! p.isEmpty(); ++i, ++p)
            map.emplace (glyphs[i], *p);

        map.emplace (-1, 0); // the map is never empty once made
    }

    const auto found = map.find (glyphNumber);
    return found != map.end() ? found->second : 0;
}

/** The glyphs drawn into one cached layer image (see RecordingImageType), in the layer's pixels. */
struct RecordedLayerGlyphs
{
    std::vector<PaintedGlyph> glyphs;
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
        const auto glyphTransform =
            juce::AffineTransform::scale (h * font.getHorizontalScale(), h).followedBy (t).followedBy (toDevice);
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);

        if (! outline.isEmpty() && stack->clip != nullptr)
        {
            PaintedGlyph glyph;
            glyph.character = characterOfGlyph (*font.getTypefacePtr(), glyphNumber);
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

    /** A cached layer drawn into this picture brings the text recorded in it along, placed where the layer lands
        and cut by the clip it is drawn through. */
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        if (auto* layer = image.getPixelData() != nullptr ? recordedGlyphsOf (*image.getPixelData()) : nullptr;
            layer != nullptr && stack->clip != nullptr)
        {
            const auto toDevice = t.followedBy (stack->transform.getTransform());
            const auto scale = std::sqrt (std::abs (toDevice.getDeterminant()));
            const auto clip = stack->clip->getClipBounds().toFloat().getIntersection (
                image.getBounds().toFloat().transformedBy (toDevice));
            const auto firstRun = glyphs.empty() ? 0 : glyphs.back().run + 1;

            for (auto glyph : layer->glyphs)
            {
                glyph.ink = glyph.ink.transformedBy (toDevice);
                glyph.clip = glyph.clip.transformedBy (toDevice).getIntersection (clip);
                glyph.origin = glyph.origin.transformedBy (toDevice);
                glyph.height *= scale;
                glyph.run += firstRun;
                glyphs.push_back (glyph);
            }
        }

        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    /** The glyphs recorded in an image made by RecordingImageType, or nullptr. */
    static RecordedLayerGlyphs* recordedGlyphsOf (juce::ImagePixelData& data);
};

/** Pixel data of a software image whose drawing contexts record the glyphs they draw (kept until the next context
    is made, which clears or redraws the layer). */
class RecordingPixelData : public juce::ImagePixelData
{
public:
    RecordingPixelData (juce::Image::PixelFormat format, int width, int height, bool clear)
        : juce::ImagePixelData (format, width, height),
          pixels (juce::SoftwareImageType().create (format, width, height, clear))
    {
    }

    RecordedLayerGlyphs recorded;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        recorded.glyphs.clear();
        return std::make_unique<LayerRenderer> (juce::Image (this), recorded);
    }

    Ptr clone() override
    {
        auto copy = new RecordingPixelData (pixelFormat, width, height, false);
        juce::Image target (copy);
        juce::Image::BitmapData from (juce::Image (this), juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (from.lineStride));

        copy->recorded = recorded;
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override;

    void initialiseBitmapData (juce::Image::BitmapData& data, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        pixels->initialiseBitmapData (data, x, y, mode);

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

private:
    class LayerRenderer : public RecordingRenderer
    {
    public:
        LayerRenderer (const juce::Image& image, RecordedLayerGlyphs& target)
            : RecordingRenderer (image), layer (target)
        {
        }
        ~LayerRenderer() override { layer.glyphs.insert (layer.glyphs.end(), glyphs.begin(), glyphs.end()); }

    private:
        RecordedLayerGlyphs& layer;
    };

    juce::ImagePixelData::Ptr pixels;
};

/** The image type the meter views' cached layers are made as in the legibility tests. */
class RecordingImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int width, int height, bool clear) const override
    {
        return *new RecordingPixelData (format, width, height, clear);
    }

    int getTypeID() const override { return 0x7265636f; }
};

inline std::unique_ptr<juce::ImageType> RecordingPixelData::createType() const
{
    return std::make_unique<RecordingImageType>();
}

inline RecordedLayerGlyphs* RecordingRenderer::recordedGlyphsOf (juce::ImagePixelData& data)
{
    auto* recording = dynamic_cast<RecordingPixelData*> (&data);
    return recording != nullptr ? &recording->recorded : nullptr;
}

/** The text of each run of glyphs, in the order drawn; characters not known print as '?'. */
inline std::map<int, juce::String> paintedRunTexts (const std::vector<PaintedGlyph>& glyphs)
{
    std::map<int, juce::String> texts;

    for (const auto& g : glyphs)
        texts[g.run] << juce::String::charToString (g.character != 0 ? g.character : (juce::juce_wchar) '?');

    return texts;
}

/** Legibility faults of painted text: glyphs outside the image or cut by their clip, glyphs of two lines
    printed over each other, text under minimumHeight pixels and text whose colour stands out from the
    painted pixels around it by less than minimumContrast. One line per fault. */
inline std::vector<juce::String> paintedTextFaults (const juce::Image& image, const std::vector<PaintedGlyph>& glyphs,
                                                    float minimumHeight, float minimumContrast)
{
    std::vector<juce::String> faults;
    const auto bounds = image.getBounds().toFloat().expanded (0.5f);

    // the text of each run, for the messages
    const auto runText = paintedRunTexts (glyphs);
    const auto describe = [&] (const PaintedGlyph& g) {
        return "\"" + runText.at (g.run) + "\" (run " + juce::String (g.run) + ") at "
               + g.ink.toNearestInt().toString();
    };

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

    // text cut with an ellipsis: a meter says it whole or abbreviates it on purpose
    for (const auto& [run, text] : paintedRunTexts (glyphs))
        if (text.contains ("...") || text.containsChar ((juce::juce_wchar) 0x2026))
            faults.push_back ("cut with an ellipsis: \"" + text + "\" (run " + juce::String (run) + ")");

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

        std::sort (colours.begin(), colours.end(),
                   [] (juce::Colour a, juce::Colour b)
                   { return a.getPerceivedBrightness() < b.getPerceivedBrightness(); });
        const auto background = colours[colours.size() / 2];
        const auto ratio = contrastRatio (text.withAlpha (1.0f), background);

        if (text.getFloatAlpha() > 0.2f && ratio < minimumContrast)
            faults.push_back ("contrast " + juce::String (ratio, 2) + ":1 of run " + juce::String (run) + " at "
                              + box.first.toNearestInt().toString());
    }

    return faults;
}

} // namespace veldranix::test
