#include "audio_doctor/figures/SpectrogramPanels.h"

#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureText.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    bool isLightStyle (FigureStyle style) noexcept
    {
        return style == FigureStyle::light || style == FigureStyle::academic;
    }

    // R, G and B multiplied by the factor and truncated, alpha kept.
    juce::Colour scaledColour (juce::Colour c, float factor) noexcept
    {
        return juce::Colour ((juce::uint8) (int) ((float) c.getRed() * factor),
                             (juce::uint8) (int) ((float) c.getGreen() * factor),
                             (juce::uint8) (int) ((float) c.getBlue() * factor),
                             c.getAlpha());
    }

    struct PanelColours
    {
        juce::Colour fill, grid, frequencyLabel;
    };

    PanelColours panelColours (const FigureLook& look) noexcept
    {
        switch (look.style)
        {
            case FigureStyle::light:
                return { juce::Colour (0xFFFBFCFE), juce::Colour (0x33334155), juce::Colour (0xFF334155) };
            case FigureStyle::academic:
                return { juce::Colour (0xFFEEF2F7), juce::Colour (0xFFD7DEE8), juce::Colour (0xFF374151) };
            case FigureStyle::uiDark:
                return { juce::Colour (0xFF111923), withFigureAlpha (juce::Colours::white, 0.18f),
                         withFigureAlpha (juce::Colours::white, 0.86f) };
            case FigureStyle::dark:
                break;
        }

        return { juce::Colour (0xFF060A10), withFigureAlpha (juce::Colours::white, 0.18f),
                 withFigureAlpha (juce::Colours::white, 0.86f) };
    }

    // The remaps depend only on the brightest component of a pixel, so they go through a
    // 256-entry table.
    template <typename PixelMap>
    juce::Image remapImage (const juce::Image& source, PixelMap&& map)
    {
        if (! source.isValid())
            return {};

        juce::PixelRGB table[256];

        for (int i = 0; i < 256; ++i)
        {
            const auto c = map ((float) i / 255.0f);
            table[i].setARGB (255, c.getRed(), c.getGreen(), c.getBlue());
        }

        const auto w = source.getWidth();
        const auto h = source.getHeight();
        juce::Image result (juce::Image::RGB, w, h, false);

        const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
        const auto isArgb = source.getFormat() == juce::Image::ARGB;
        juce::Image::BitmapData dst (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
        {
            auto* out = dst.getLinePointer (y);

            const auto* in = src.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                juce::uint8 v;

                if (isArgb && reinterpret_cast<const juce::PixelARGB*> (in + x * src.pixelStride)->getAlpha() == 255)
                {
                    // opaque pixels need no unpremultiplying
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in + x * src.pixelStride);
                    v = juce::jmax (p->getRed(), p->getGreen(), p->getBlue());
                }
                else
                {
                    const auto c = src.getPixelColour (x, y);
                    v = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
                }

                *reinterpret_cast<juce::PixelRGB*> (out + x * dst.pixelStride) = table[v];
            }
        }

        return result;
    }
}

std::vector<SpectrogramPanelEntry> collectSpectrogramPanels (const FigureSnapshot& snapshot, const FigureLook& look)
{
    const auto& palette = look.palette();
    std::vector<SpectrogramPanelEntry> entries;

    for (int i = 0; i < 3; ++i)
    {
        auto* asset = snapshot.displayAssets[(size_t) i];

        if (asset == nullptr || ! asset->spectrograms[(size_t) i].isValid())
            continue;

        SpectrogramPanelEntry e;
        e.asset = asset;
        e.image = asset->spectrograms[(size_t) i];
        e.sampleRate = asset->sampleRate;
        e.durationSeconds = (float) asset->stats.durationSeconds;
        e.label = snapshot.displayLabels[(size_t) i];
        e.colour = palette.series[(size_t) i];
        entries.push_back (std::move (e));
    }

    return entries;
}

void drawSpectrogramPanels (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                            const FigureLook& look, bool withStageMarkers)
{
    const auto entries = collectSpectrogramPanels (snapshot, look);

    if (entries.empty())
    {
        g.setColour (look.palette().ink);
        FigureText::draw (g, "No spectrogram data.", area, 22.0f, false, juce::Justification::centred);
        return;
    }

    const auto n = (int) entries.size();
    const auto gap = n > 1 ? 12.0f : 0.0f;
    const auto panelHeight = (area.getHeight() - (float) (n - 1) * gap) / (float) n;

    float maxDuration = 0.001f;

    for (const auto& e : entries)
        maxDuration = juce::jmax (maxDuration, e.durationSeconds);

    auto remaining = area;

    for (const auto& e : entries)
    {
        const auto panel = remaining.removeFromTop (juce::jmin (remaining.getHeight(), panelHeight));
        remaining.removeFromTop (juce::jmin (remaining.getHeight(), gap));

        drawSpectrogramPanel (g, panel, e.image, e.sampleRate, e.durationSeconds, maxDuration, e.label, e.colour,
                              look, withStageMarkers ? e.asset : nullptr);
    }
}

void drawSpectrogramPanel (juce::Graphics& g, juce::Rectangle<float> panel, const juce::Image& image,
                           double sampleRate, float durationSeconds, float maxDurationSeconds,
                           const juce::String& label, juce::Colour colour, const FigureLook& look, const Asset* stageMarkerAsset)
{
    const auto style = look.style;
    const auto colours = panelColours (look);

    g.setColour (colours.fill);
    g.fillRect (panel);

    const auto proportion = juce::jlimit (0.0f, 1.0f, durationSeconds / juce::jmax (maxDurationSeconds, 0.001f));
    const juce::Rectangle<float> imageArea (panel.getX(), panel.getY(),
                                            juce::jmax (1.0f, panel.getWidth() * proportion), panel.getHeight());

    juce::Colour labelColour;
    juce::Image drawn = image;

    if (isLightStyle (style))
    {
        if (image.isValid())
            drawn = style == FigureStyle::academic ? makeAcademicSpectrogramImage (image, colour)
                                                   : makeLightSpectrogramImage (image, colour);
        labelColour = scaledColour (colour, 0.6896551f);
    }
    else
    {
        labelColour = withFigureAlpha (juce::Colours::white, 0.88f);
    }

    if (drawn.isValid() && panel.getHeight() > 0.0f)
    {
        g.saveState();
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (drawn, imageArea, juce::RectanglePlacement::stretchToFit);
        g.restoreState();
    }

    g.setColour (labelColour);
    FigureText::draw (g, label,
                      juce::Rectangle<float> (panel.getX() + 10.0f, panel.getY() + 6.0f,
                                              juce::jmax (0.0f, panel.getWidth() - 20.0f),
                                              juce::jmax (0.0f, panel.getHeight() - 12.0f)),
                      18.0f, true, juce::Justification::topLeft);

    const auto nyquist = sampleRate > 0.0 ? (float) (sampleRate * 0.5) : 24000.0f;
    auto lastLabelTop = panel.getBottom() + 16.0f;

    // from the top down; on the linear axis the low frequencies crowd together, so a label closer
    // than a line to the one above it is left out (its grid line stays)
    for (auto f : { 20000.0f, 10000.0f, 5000.0f, 2000.0f, 1000.0f, 500.0f, 100.0f })
    {
        if (f > nyquist)
            continue;

        const auto y = panel.getY() + panel.getHeight()
                     - panel.getHeight() * juce::jlimit (0.0f, 1.0f, f / juce::jmax (nyquist, 1.0f));

        if (panel.getWidth() > 0.0f)
        {
            g.setColour (colours.grid);
            g.drawHorizontalLine ((int) y, panel.getX(), panel.getRight());
        }

        const auto top = juce::jlimit (panel.getY(), juce::jmax (panel.getY(), panel.getBottom() - 16.0f), y - 8.0f);

        if (panel.getHeight() < 16.0f || (lastLabelTop <= panel.getBottom() && top < lastLabelTop + 17.0f))
            continue;

        lastLabelTop = top;
        const auto text = f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
        const auto labelWidth = FigureText::width (text, 14.0f, false) + 6.0f;

        // on a plate of the panel's paper, so the label reads over the energy behind it
        g.setColour (colours.fill.withAlpha (0.82f));
        g.fillRoundedRectangle (juce::Rectangle<float> (panel.getRight() - 6.0f - labelWidth, top, labelWidth, 16.0f), 3.0f);
        g.setColour (colours.frequencyLabel);
        FigureText::draw (g, text, juce::Rectangle<float> (panel.getRight() - 44.0f, top, 38.0f, 16.0f),
                          14.0f, false, juce::Justification::centredRight);
    }

    if (stageMarkerAsset != nullptr)
        drawStageMarkers (g, panel, stageMarkerAsset, look, maxDurationSeconds, colour, false);
}

juce::Image makeLightSpectrogramImage (const juce::Image& image, juce::Colour colour)
{
    const juce::Colour paper (0xFFFBFCFE);
    const auto tint = scaledColour (colour, 0.847458f);

    return remapImage (image, [&] (float v)
    {
        const auto v2 = juce::jlimit (0.0f, 1.0f, (v - 0.095f) / 0.84f);

        if (v2 < 0.018f)
            return paper;

        return paper.interpolatedWith (tint, std::pow (v2, 0.78f) * 0.86f);
    });
}

juce::Image makeAcademicSpectrogramImage (const juce::Image& image, juce::Colour colour)
{
    const juce::Colour paper (0xFFEEF2F7);
    const auto tint1 = scaledColour (colour, 0.909091f);
    const auto tint2 = scaledColour (colour, 0.78125f);

    return remapImage (image, [&] (float v)
    {
        auto u = (v - 0.075f) / 0.86f;

        if (u < 0.016f)
            return juce::Colour (0xFFFFFFFF);

        u = juce::jmin (u, 1.0f);
        const auto c = paper.interpolatedWith (tint1, std::pow (u, 0.72f) * 0.82f);

        if (u > 0.82f)
            return c.interpolatedWith (tint2, (u - 0.82f) * 0.75f);

        return c;
    });
}

void drawStageMarkers (juce::Graphics& g, juce::Rectangle<float> plot, const Asset* asset, const FigureLook& look,
                       float maxTimeSeconds, juce::Colour colour, bool withLabels)
{
    if (asset == nullptr || asset->stageMarkers.empty())
        return;

    const auto light = isLightStyle (look.style);
    const auto& palette = look.palette();
    const auto t = juce::jmax (maxTimeSeconds, 0.001f);

    for (const auto& marker : asset->stageMarkers)
    {
        const auto x0 = plot.getX() + plot.getWidth() * juce::jlimit (0.0f, 1.0f, (float) marker.startSec / t);
        const auto x1 = plot.getX() + plot.getWidth() * juce::jlimit (0.0f, 1.0f, (float) marker.endSec / t);

        g.setColour (withFigureAlpha (colour, light ? 0.10f : 0.13f));
        g.fillRect (juce::Rectangle<float> (x0, plot.getY(), juce::jmax (1.0f, x1 - x0), plot.getHeight()));

        if (plot.getHeight() > 0.0f)
        {
            g.setColour (withFigureAlpha (colour, light ? 0.62f : 0.78f));
            g.drawVerticalLine ((int) x0, plot.getY(), plot.getBottom());
        }

        if (withLabels)
        {
            const auto text = marker.label.isNotEmpty() ? marker.label : juce::String ("stage");
            g.setColour (light ? withFigureAlpha (juce::Colours::white, 0.86f)
                               : withFigureAlpha (palette.panelFill, 0.78f));
            g.fillRoundedRectangle (x0 + 6.0f, plot.getY() + 8.0f, 96.0f, 24.0f, 5.0f);

            g.setColour (colour);
            FigureText::draw (g, text, juce::Rectangle<int> ((int) (x0 + 10.0f), (int) (plot.getY() + 8.0f), 88, 24),
                              18.0f, true, juce::Justification::centredLeft);
        }
    }
}

} // namespace veldranix::audio_doctor
