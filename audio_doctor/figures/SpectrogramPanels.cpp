#include "audio_doctor/figures/SpectrogramPanels.h"

#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/ChartKitColours.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/FigureTextLog.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    // R, G and B multiplied by the factor and truncated, alpha kept.
    juce::Colour scaledColour (juce::Colour c, float factor) noexcept
    {
        return juce::Colour ((juce::uint8) (int) ((float) c.getRed() * factor),
                             (juce::uint8) (int) ((float) c.getGreen() * factor),
                             (juce::uint8) (int) ((float) c.getBlue() * factor), c.getAlpha());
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
                // the grid is translucent, as in the light style: a line of energy under it still shows
                return { juce::Colour (0xFFEEF2F7), juce::Colour (0x33334155), juce::Colour (0xFF374151) };
            case FigureStyle::uiDark:
                return { juce::Colour (0xFF111923), withFigureAlpha (juce::Colours::white, 0.18f),
                         withFigureAlpha (juce::Colours::white, 0.86f) };
            case FigureStyle::dark:
                break;
        }

        return { juce::Colour (0xFF060A10), withFigureAlpha (juce::Colours::white, 0.18f),
                 withFigureAlpha (juce::Colours::white, 0.86f) };
    }

    // A panel's name at its top left, on a plate of the panel's paper: the lines it is set on (a name wider than a
    // narrow panel is broken between words onto two) and the plate's place.
    struct PanelName
    {
        juce::StringArray lines;
        juce::Rectangle<float> text, plate;
        float lineHeight = 0.0f;
    };

    PanelName layOutPanelName (juce::Rectangle<float> panel, const juce::String& label)
    {
        PanelName name;
        name.text = panel.reduced (10.0f, 6.0f);

        if (label.isEmpty() || name.text.isEmpty())
            return name;

        name.lines = { label };
        const auto words = juce::StringArray::fromTokens (label, " ", {});

        if (FigureText::width (label, 18.0f, true) > name.text.getWidth() && words.size() > 1)
        {
            auto split = words.size() - 1;

            while (split > 1
                   && FigureText::width (words.joinIntoString (" ", 0, split), 18.0f, true) > name.text.getWidth())
                --split;

            name.lines = { words.joinIntoString (" ", 0, split), words.joinIntoString (" ", split) };
        }

        name.lineHeight = juce::jmax (18.0f, FigureText::minimumHeight()) * 1.15f;
        auto widest = 0.0f;

        for (const auto& line : name.lines)
            widest = juce::jmax (widest, FigureText::width (line, 18.0f, true));

        const auto plateHeight = name.lines.size() > 1 ? name.lineHeight * (float) name.lines.size() + 4.0f
                                                       : juce::jmax (26.0f, name.lineHeight + 4.0f);
        name.plate = { name.text.getX() - 4.0f, name.text.getY() - 2.0f,
                       juce::jmin (name.text.getWidth(), widest) + 8.0f,
                       juce::jmin (name.text.getHeight() + 4.0f, plateHeight) };
        return name;
    }

    // The name drawn last, so no grid line or marker strikes through it.
    void drawPanelName (juce::Graphics& g, const PanelName& name, juce::Colour colour, juce::Colour paper)
    {
        if (name.lines.isEmpty())
            return;

        g.setColour (paper);
        g.fillRoundedRectangle (name.plate, 3.0f);
        g.setColour (colour);

        if (name.lines.size() == 1)
        {
            FigureText::draw (g, name.lines[0], name.text, 18.0f, true, juce::Justification::topLeft);
            return;
        }

        auto rows = name.text;

        for (const auto& line : name.lines)
            FigureText::draw (g, line, rows.removeFromTop (juce::jmin (rows.getHeight(), name.lineHeight)), 18.0f, true,
                              juce::Justification::topLeft);
    }

    void drawPanelName (juce::Graphics& g, juce::Rectangle<float> panel, const juce::String& label, juce::Colour colour,
                        juce::Colour paper)
    {
        drawPanelName (g, layOutPanelName (panel, label), colour, paper);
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
} // namespace

namespace
{
    constexpr float abcMinimumHz = 50.0f;

    float nyquistOf (double sampleRate) noexcept { return sampleRate > 0.0 ? (float) (sampleRate * 0.5) : 24000.0f; }

    float logFrequencyToY (float hz, juce::Rectangle<float> area, float minHz, float maxHz) noexcept
    {
        const auto u = juce::jlimit (0.0f, 1.0f, std::log (juce::jmax (hz, minHz) / minHz) / std::log (maxHz / minHz));
        return area.getBottom() - area.getHeight() * u;
    }

    // The style's version of a spectrogram image: the stored colours on dark styles, the paper remaps on light ones.
    juce::Image styledSpectrogram (const juce::Image& image, juce::Colour colour, const FigureLook& look)
    {
        if (! image.isValid() || look.isDark())
            return image;

        return look.style == FigureStyle::academic ? makeAcademicSpectrogramImage (image, colour)
                                                   : makeLightSpectrogramImage (image, colour);
    }

} // namespace

namespace
{
    // Without a panel to draw the area says so; true then.
    bool saysNoSpectrogramData (juce::Graphics& g, juce::Rectangle<float> area,
                                const std::vector<SpectrogramPanelEntry>& entries, const FigureLook& look)
    {
        if (! entries.empty())
            return false;

        g.setColour (look.palette().ink);
        FigureText::draw (g, "No spectrogram data.", area, 22.0f, false, juce::Justification::centred);
        return true;
    }

    // A palette's ramp from the loudest bin (top) to 80 dB below it, in the style's colours, outlined.
    void drawPaletteRamp (juce::Graphics& g, juce::Rectangle<float> bar, int palette, juce::Colour colour,
                          const FigureLook& look, juce::Colour labelColour)
    {
        juce::Image ramp (juce::Image::ARGB, 1, 256, false);

        for (int y = 0; y < 256; ++y)
            ramp.setPixelAt (0, y, spectrogramPaletteColour (palette, 1.0f - (float) y / 255.0f));

        g.saveState();
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (styledSpectrogram (ramp, colour, look), bar, juce::RectanglePlacement::stretchToFit);
        g.restoreState();

        g.setColour (labelColour.withMultipliedAlpha (0.5f));
        g.drawRect (bar, 1.0f);
    }
} // namespace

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
        e.position = i;
        entries.push_back (std::move (e));
    }

    return entries;
}

void drawSpectrogramPanels (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                            const FigureLook& look, bool withStageMarkers)
{
    const auto entries = collectSpectrogramPanels (snapshot, look);

    if (saysNoSpectrogramData (g, area, entries, look))
        return;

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

        drawSpectrogramPanel (g, panel, e.image, e.sampleRate, e.durationSeconds, maxDuration, e.label, e.colour, look,
                              withStageMarkers ? e.asset : nullptr);
    }
}

namespace
{
    // A panel's name reads in a darker shade of its colour on paper, in white on dark styles.
    juce::Colour panelNameColour (const FigureLook& look, juce::Colour colour) noexcept
    {
        return ! look.isDark() ? scaledColour (colour, 0.6896551f) : withFigureAlpha (juce::Colours::white, 0.88f);
    }

    // The panel's picture in the style's colours, stretched over the part of the panel its length takes.
    void drawPanelPicture (juce::Graphics& g, juce::Rectangle<float> panel, juce::Rectangle<float> imageArea,
                           const juce::Image& image, double sampleRate, juce::Colour colour, const FigureLook& look,
                           bool logarithmic)
    {
        juce::Image drawn = image;

        if (image.isValid() && logarithmic)
        {
            const auto width = juce::roundToInt (imageArea.getWidth() * look.scale);
            const auto height = juce::roundToInt (imageArea.getHeight() * look.scale);
            drawn = styledSpectrogram (logFrequencySpectrogramImage (image, sampleRate, abcMinimumHz, width, height),
                                       colour, look);
        }
        else if (image.isValid())
        {
            // resampled here, at the size it is drawn, so that a line one row high is not averaged away
            const auto width = juce::roundToInt (imageArea.getWidth() * look.scale);
            const auto height = juce::roundToInt (imageArea.getHeight() * look.scale);
            drawn =
                styledSpectrogram (linearFrequencySpectrogramImage (image, sampleRate, width, height), colour, look);
        }

        if (drawn.isValid() && panel.getHeight() > 0.0f)
        {
            g.saveState();
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImage (drawn, imageArea, juce::RectanglePlacement::stretchToFit);
            g.restoreState();
            FigureTextLog::notePicture (imageArea);
        }
    }

    // The frequency axis of one panel: where a frequency sits, and its grid lines and labels at the panel's right.
    struct PanelFrequencyAxis
    {
        juce::Graphics& g;
        juce::Rectangle<float> panel;
        PanelColours colours;
        float nyquist = 0.0f;
        bool logarithmic = false;
        juce::Rectangle<float> keepClear; // the panel's name: no label is set over it
        juce::Rectangle<float> outside;   // where not empty, the labels stand here, left of the panel, off the picture

        // labels are set at 14, or at the printable size for print, on plates a little taller
        float labelHeight = juce::jmax (14.0f, FigureText::minimumHeight());
        float plateHeight = labelHeight + 2.0f;

        float yOf (float f) const
        {
            return logarithmic ? logFrequencyToY (f, panel, abcMinimumHz, nyquist)
                               : panel.getY() + panel.getHeight()
                                     - panel.getHeight() * juce::jlimit (0.0f, 1.0f, f / juce::jmax (nyquist, 1.0f));
        }

        float labelTop (float y) const
        {
            return juce::jlimit (panel.getY(), juce::jmax (panel.getY(), panel.getBottom() - plateHeight),
                                 y - plateHeight / 2.0f);
        }

        static juce::String labelText (float f)
        {
            return f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
        }

        juce::Rectangle<float> labelPlate (float f, float top) const
        {
            const auto labelWidth = FigureText::width (labelText (f), labelHeight, false) + 6.0f;
            return { panel.getRight() - 6.0f - labelWidth, top, labelWidth, plateHeight };
        }

        void drawLabel (float f, float top) const
        {
            const auto text = labelText (f);

            if (! outside.isEmpty())
            {
                g.setColour (colours.frequencyLabel);
                FigureText::draw (g, text,
                                  juce::Rectangle<float> (outside.getX(), top,
                                                          juce::jmax (0.0f, outside.getWidth() - 6.0f), plateHeight),
                                  labelHeight, false, juce::Justification::centredRight);
                return;
            }

            const auto labelWidth = FigureText::width (text, labelHeight, false) + 6.0f;

            // on a plate of the panel's paper, so the label reads over the energy behind it
            g.setColour (colours.fill.withAlpha (0.82f));
            g.fillRoundedRectangle (
                juce::Rectangle<float> (panel.getRight() - 6.0f - labelWidth, top, labelWidth, plateHeight), 3.0f);
            g.setColour (colours.frequencyLabel);
            FigureText::draw (g, text,
                              juce::Rectangle<float> (panel.getRight() - 6.0f - juce::jmax (38.0f, labelWidth), top,
                                                      juce::jmax (38.0f, labelWidth), plateHeight),
                              labelHeight, false, juce::Justification::centredRight);
        }

        void drawGridLine (float y) const
        {
            if (panel.getWidth() > 0.0f)
            {
                g.setColour (colours.grid);
                g.drawHorizontalLine ((int) y, panel.getX(), panel.getRight());
            }
        }

        // every grid line first; then the labels, 1k first (a panel with room for one label names the middle of
        // the axis), the highest and the lowest next and the ones between as they fit
        void drawLogarithmic() const
        {
            for (auto f : { 20000.0f, 10000.0f, 5000.0f, 2000.0f, 1000.0f, 500.0f, 200.0f, 100.0f })
                if (f <= nyquist)
                    drawGridLine (yOf (f));

            std::vector<float> placed;

            for (auto f : { 1000.0f, 20000.0f, 100.0f, 10000.0f, 200.0f, 5000.0f, 500.0f, 2000.0f })
            {
                if (f > nyquist || panel.getHeight() < plateHeight)
                    continue;

                const auto top = labelTop (yOf (f));

                if (std::any_of (placed.begin(), placed.end(),
                                 [&] (float other) { return std::abs (top - other) < plateHeight + 1.0f; })
                    || (outside.isEmpty() && labelPlate (f, top).intersects (keepClear)))
                    continue;

                placed.push_back (top);
                drawLabel (f, top);
            }
        }

        // from the top down; on the linear axis the low frequencies crowd together, so a label closer
        // than a line to the one above it is left out (its grid line stays)
        void drawLinear() const
        {
            auto lastLabelTop = panel.getBottom() + plateHeight;

            for (auto f : { 20000.0f, 10000.0f, 5000.0f, 2000.0f, 1000.0f, 500.0f, 100.0f })
            {
                if (f > nyquist)
                    continue;

                const auto y = yOf (f);
                drawGridLine (y);
                const auto top = labelTop (y);

                if (panel.getHeight() < plateHeight
                    || (lastLabelTop <= panel.getBottom() && top < lastLabelTop + plateHeight + 1.0f))
                    continue;

                lastLabelTop = top;
                drawLabel (f, top);
            }
        }
    };
} // namespace

namespace
{
    // One panel with its frequency axis logarithmic from 50 Hz (where the Nyquist frequency lies above that) or linear
    // from 0 Hz.
    void drawPanel (juce::Graphics& g, juce::Rectangle<float> panel, const juce::Image& image, double sampleRate,
                    float durationSeconds, float maxDurationSeconds, const juce::String& label, juce::Colour colour,
                    const FigureLook& look, const Asset* stageMarkerAsset, bool logarithmicWanted,
                    float outsideLabelWidth = 0.0f);
} // namespace

void drawSpectrogramPanel (juce::Graphics& g, juce::Rectangle<float> panel, const juce::Image& image, double sampleRate,
                           float durationSeconds, float maxDurationSeconds, const juce::String& label,
                           juce::Colour colour, const FigureLook& look, const Asset* stageMarkerAsset)
{
    // for print, where a panel is short, frequency runs logarithmically from 50 Hz, as in the spectrogram figure, so
    // the low band has room and labels of its own; on screen it runs linearly from 0 Hz
    drawPanel (g, panel, image, sampleRate, durationSeconds, maxDurationSeconds, label, colour, look, stageMarkerAsset,
               look.print);
}

namespace
{
    void drawPanel (juce::Graphics& g, juce::Rectangle<float> panel, const juce::Image& image, double sampleRate,
                    float durationSeconds, float maxDurationSeconds, const juce::String& label, juce::Colour colour,
                    const FigureLook& look, const Asset* stageMarkerAsset, bool logarithmicWanted,
                    float outsideLabelWidth)
    {
        const auto colours = panelColours (look);

        g.setColour (colours.fill);
        g.fillRect (panel);

        const auto proportion = juce::jlimit (0.0f, 1.0f, durationSeconds / juce::jmax (maxDurationSeconds, 0.001f));
        const juce::Rectangle<float> imageArea (panel.getX(), panel.getY(),
                                                juce::jmax (1.0f, panel.getWidth() * proportion), panel.getHeight());

        const auto nyquist = nyquistOf (sampleRate);
        const auto logarithmic = logarithmicWanted && nyquist > abcMinimumHz;

        drawPanelPicture (g, panel, imageArea, image, sampleRate, colour, look, logarithmic);

        const auto name = layOutPanelName (panel, label);
        PanelFrequencyAxis axis { g, panel, colours, nyquist, logarithmic, name.plate, {} };

        // labels left of the panel, where the caller leaves room for them, rather than on plates over the picture
        if (outsideLabelWidth > 0.0f)
            axis.outside = { panel.getX() - outsideLabelWidth, panel.getY(), outsideLabelWidth, panel.getHeight() };

        if (logarithmic)
            axis.drawLogarithmic();
        else
            axis.drawLinear();

        if (stageMarkerAsset != nullptr)
            drawStageMarkers (g, panel, stageMarkerAsset, look, maxDurationSeconds, colour, false);

        drawPanelName (g, name, panelNameColour (look, colour), colours.fill);
    }
} // namespace

namespace
{
    // A vertical colour scale of one panel: the palette from the loudest bin (top) to 80 dB below it, with ticks.
    void drawColourScale (juce::Graphics& g, juce::Rectangle<float> bar, int palette, juce::Colour colour,
                          const FigureLook& look, juce::Colour labelColour)
    {
        drawPaletteRamp (g, bar, palette, colour, look, labelColour);

        // 20 dB steps, fewer when the bar is short; labels at least a line apart (set at 14, or at the printable size)
        const auto labelHeight = juce::jmax (14.0f, FigureText::minimumHeight());
        const auto step = bar.getHeight() >= 4.0f * (labelHeight + 8.0f) ? 20.0f : 40.0f;

        for (float db = 0.0f; db <= spectrogramRangeDb + 0.01f; db += step)
        {
            const auto y = bar.getY() + bar.getHeight() * db / spectrogramRangeDb;
            g.setColour (labelColour);
            g.drawHorizontalLine ((int) y, bar.getRight(), bar.getRight() + 4.0f);
            FigureText::draw (g, formatFixed (-db, 0),
                              juce::Rectangle<float> (bar.getRight() + 6.0f, y - (labelHeight + 4.0f) / 2.0f, 40.0f,
                                                      labelHeight + 4.0f),
                              labelHeight, false, juce::Justification::centredLeft);
        }
    }
} // namespace

namespace
{
    // A panel's colour key for print: the palette from the loudest bin (top) to 80 dB below it beside the panel, with
    // 0 at its top, -80 at its foot and -40 between where the bar has room for it.
    void drawPanelKey (juce::Graphics& g, juce::Rectangle<float> bar, int palette, juce::Colour colour,
                       const FigureLook& look, juce::Colour labelColour, float labelHeight)
    {
        drawPaletteRamp (g, bar, palette, colour, look, labelColour);

        if (! (labelHeight > 0.0f))
            return;

        const auto box = labelHeight + 2.0f;
        const auto labels = bar.getHeight() >= 3.0f * box + 8.0f ? 3 : 2;
        g.setColour (labelColour);

        for (int i = 0; i < labels; ++i)
        {
            const auto db = spectrogramRangeDb * (float) i / (float) (labels - 1);
            const auto y = bar.getY() + bar.getHeight() * db / spectrogramRangeDb;
            const auto top = juce::jlimit (bar.getY(), bar.getBottom() - box, y - box / 2.0f);
            g.drawHorizontalLine ((int) y, bar.getRight(), bar.getRight() + 3.0f);
            FigureText::draw (g, formatFixed (-db, 0), juce::Rectangle<float> (bar.getRight() + 5.0f, top, 44.0f, box),
                              labelHeight, false, juce::Justification::centredLeft);
        }
    }
} // namespace

namespace
{
    float keyLabelHeight() { return juce::jmax (14.0f, FigureText::minimumHeight()); }

    // the keys' caption column at the right of the area, and each panel's key beside it
    float keyCaptionWidth() { return keyLabelHeight() + 6.0f; }
    float panelKeyWidth() { return 10.0f + 5.0f + FigureText::width ("-80", keyLabelHeight(), false) + 6.0f; }
} // namespace

float spectrogramKeyWidth() { return keyCaptionWidth() + panelKeyWidth(); }

float spectrogramLabelColumnWidth() { return FigureText::width ("20k", keyLabelHeight(), false) + 12.0f; }

void drawKeyedSpectrogramPanels (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                 const FigureLook& look, const KeyedPanelsOptions& options)
{
    const auto entries = collectSpectrogramPanels (snapshot, look);

    if (saysNoSpectrogramData (g, area, entries, look))
        return;

    const auto colours = panelColours (look);
    const auto labelHeight = keyLabelHeight();
    const auto plate = labelHeight + 2.0f;

    // the keys' caption reads upwards along the right edge; each panel's key stands at its right
    const auto captionColumn = area.removeFromRight (juce::jmin (area.getWidth(), keyCaptionWidth()));
    g.setColour (colours.frequencyLabel);
    const juce::String caption (FigureText::width ("dB re loudest bin", 15.0f, false) <= captionColumn.getHeight()
                                    ? "dB re loudest bin"
                                    : "dB");
    FigureText::drawUpwards (g, caption, captionColumn.getCentre(), captionColumn.getHeight(), 15.0f, false);
    const auto keyWidth = panelKeyWidth();

    const auto n = (int) entries.size();
    const auto gap = 12.0f;
    float maxDuration = juce::jmax (0.001f, options.spanSeconds);

    for (const auto& e : entries)
        maxDuration = juce::jmax (maxDuration, e.durationSeconds);

    // stacked while each panel keeps the height of three frequency labels (or always, under a chart whose time axis
    // they share), else side by side as small multiples
    const auto stackedHeight = (area.getHeight() - (float) (n - 1) * gap) / (float) n;
    const auto stacked = options.alwaysStacked || stackedHeight >= 3.4f * plate + 6.0f;
    std::vector<juce::Rectangle<float>> pictures;

    if (stacked)
    {
        auto rest = area;

        for (const auto& e : entries)
        {
            auto cell = rest.removeFromTop (juce::jmin (rest.getHeight(), stackedHeight));
            rest.removeFromTop (juce::jmin (rest.getHeight(), gap));
            const auto keyArea = cell.removeFromRight (juce::jmin (cell.getWidth(), keyWidth));
            drawPanel (g, cell, e.image, e.sampleRate, e.durationSeconds, maxDuration, e.label, e.colour, look, e.asset,
                       look.print || options.logarithmic, spectrogramLabelColumnWidth());
            FigureTextLog::noteTimeAxis (cell, maxDuration);
            drawPanelKey (g, keyArea.withWidth (juce::jmin (keyArea.getWidth(), 10.0f)).translated (3.0f, 0.0f),
                          e.position, e.colour, look, colours.frequencyLabel, labelHeight);
            pictures.push_back (cell);
        }
    }
    else
    {
        // the panels side by side under their names, the frequency axis of the first at their left (the others share
        // its scale when their sample rates agree) and their keys side by side at their right, one bar each
        auto rest = area;
        const auto nyquist = nyquistOf (entries.front().sampleRate);
        const auto axis =
            rest.withWidth (spectrogramLabelColumnWidth()).translated (-spectrogramLabelColumnWidth(), 0.0f);
        const auto barWidth = 8.0f;
        const auto keys = rest.removeFromRight (
            juce::jmin (rest.getWidth(),
                        (float) n * (barWidth + 3.0f) + 5.0f + FigureText::width ("-80", labelHeight, false) + 6.0f));
        const auto lineHeight = juce::jmax (18.0f, FigureText::minimumHeight()) * 1.15f;
        const auto columnWidth = (rest.getWidth() - (float) (n - 1) * gap) / (float) n;
        // the names take a second line only where one of them is broken onto two (see layOutPanelName): the pictures
        // keep the rest of the height
        const auto nameLines = std::any_of (entries.begin(), entries.end(),
                                            [&] (const SpectrogramPanelEntry& e)
                                            { return FigureText::width (e.label, 18.0f, true) > columnWidth; })
                                   ? 2.0f
                                   : 1.0f;
        const auto names = rest.removeFromTop (juce::jmin (rest.getHeight(), nameLines * lineHeight + 4.0f));

        // the frequency labels' unit over them, on the names' row
        g.setColour (colours.frequencyLabel);
        FigureText::draw (g, "Hz", names.withX (axis.getX()).withWidth (juce::jmax (0.0f, axis.getWidth() - 6.0f)),
                          labelHeight, false, juce::Justification::centredRight);

        for (const auto& e : entries)
        {
            const auto column = rest.removeFromLeft (juce::jmin (rest.getWidth(), columnWidth));
            rest.removeFromLeft (juce::jmin (rest.getWidth(), gap));
            const juce::Rectangle<float> nameCell (column.getX(), names.getY(), column.getWidth(), names.getHeight());
            drawPanelName (g, layOutPanelName (nameCell.expanded (10.0f, 6.0f), e.label),
                           panelNameColour (look, e.colour), look.palette().panelFill);

            g.setColour (colours.fill);
            g.fillRect (column);
            const auto proportion = juce::jlimit (0.0f, 1.0f, e.durationSeconds / maxDuration);
            drawPanelPicture (g, column, column.withWidth (juce::jmax (1.0f, column.getWidth() * proportion)), e.image,
                              e.sampleRate, e.colour, look, nyquistOf (e.sampleRate) > abcMinimumHz);

            const PanelFrequencyAxis grid { g, column, colours, nyquistOf (e.sampleRate), true, {}, {} };

            for (auto f : { 20000.0f, 10000.0f, 5000.0f, 2000.0f, 1000.0f, 500.0f, 200.0f, 100.0f })
                if (f <= grid.nyquist)
                    grid.drawGridLine (grid.yOf (f));

            drawStageMarkers (g, column, e.asset, look, maxDuration, e.colour, false);
            FigureTextLog::noteTimeAxis (column, maxDuration);
            pictures.push_back (column);
        }

        // the shared frequency labels, right-aligned beside the first panel, a line apart at least
        const PanelFrequencyAxis labels {
            g, pictures.front().withX (axis.getX()).withWidth (axis.getWidth()), colours, nyquist, true, {}, {}
        };
        std::vector<float> placed;

        for (auto f : { 1000.0f, 20000.0f, 100.0f, 10000.0f, 200.0f, 5000.0f, 500.0f, 2000.0f })
        {
            if (f > nyquist)
                continue;

            const auto top = labels.labelTop (labels.yOf (f));

            if (std::any_of (placed.begin(), placed.end(),
                             [&] (float other) { return std::abs (top - other) < plate + 1.0f; }))
                continue;

            placed.push_back (top);
            g.setColour (colours.frequencyLabel);
            FigureText::draw (g, PanelFrequencyAxis::labelText (f),
                              juce::Rectangle<float> (axis.getX(), top, axis.getWidth() - 6.0f, plate), labelHeight,
                              false, juce::Justification::centredRight);
        }

        // one bar per panel, in its palette, with the scale's values beside the last
        auto bars =
            keys.withTop (pictures.front().getY()).withBottom (pictures.front().getBottom()).withTrimmedLeft (5.0f);

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto bar = bars.removeFromLeft (barWidth);
            bars.removeFromLeft (3.0f);
            drawPanelKey (g, bar, entries[i].position, entries[i].colour, look, colours.frequencyLabel,
                          i + 1 == entries.size() ? labelHeight : 0.0f);
        }
    }

    // the time axis under the panels: once under the stack, under each panel when they stand side by side
    const auto kit = ChartKitColours::current (look);
    const auto tickHeight = juce::jmax (19.0f, FigureText::minimumHeight());
    // The tick labels carry the unit ("0.5s") where the picture is wide enough for at least three of them at one
    // interval per 75 units (up to six); a narrower picture (small multiples side by side) takes bare times, as a value
    // axis's are ("0", "0.5", "1"), as often as they fit, so it still reads 0 and the times after it, never 0 alone;
    // under no axis name ("seconds") the last of them carries the unit then.
    const auto axisNamed = ! chartsAreCompact() && options.namesTimeAxis;

    // The labels of the ticks at round times under a picture, each centred under its time and kept inside the
    // picture's width, left out where it would come nearer than gap to the one before it.
    struct PlacedTick
    {
        juce::String label;
        float x, width;
    };
    const auto placeTicks = [&] (juce::Rectangle<float> picture, int intervals, bool withUnits, float gap)
    {
        const auto step = timeTickStep (maxDuration, intervals);
        std::vector<PlacedTick> placed;
        auto lastRight = -1.0e9f;

        for (const auto seconds : timeTicks (maxDuration, intervals))
        {
            const auto label = withUnits ? formatTimeTick (seconds, step) : formatValueTick (seconds);
            const auto width = FigureText::width (label, tickHeight, false) + 4.0f;
            const auto x = juce::jlimit (picture.getX(), juce::jmax (picture.getX(), picture.getRight() - width),
                                         timeToPlotX (seconds, picture, maxDuration) - width / 2.0f);

            if (x < lastRight + gap)
                continue;

            lastRight = x + width;
            placed.push_back ({ label, x, width });
        }

        return placed;
    };
    constexpr float bareGap = 4.0f;

    for (size_t i = 0; i < (stacked ? (size_t) 1 : pictures.size()); ++i)
    {
        auto ticks = placeTicks (pictures[i], juce::jlimit (2, 6, (int) (pictures[i].getWidth() / 75.0f)), true, 8.0f);

        if (ticks.size() < 3)
        {
            ticks.clear();
            for (int intervals = 6; intervals >= 1; --intervals)
                if (auto placed = placeTicks (pictures[i], intervals, false, bareGap); placed.size() > ticks.size())
                    ticks = std::move (placed);

            if (! axisNamed && ! ticks.empty())
            {
                // the unit on the last label, which moves left as far as the picture's edge asks (where that would
                // meet the label before it, the last is left out and the one before takes the unit)
                const auto withUnit = [&] (const PlacedTick& tick)
                {
                    const auto label = tick.label + "s";
                    const auto width = FigureText::width (label, tickHeight, false) + 4.0f;
                    return PlacedTick { label, juce::jmin (tick.x, pictures[i].getRight() - width), width };
                };
                const auto rightOfBefore = [&ticks]
                { return ticks.size() > 1 ? ticks[ticks.size() - 2].x + ticks[ticks.size() - 2].width : -1.0e9f; };

                while (ticks.size() > 1 && withUnit (ticks.back()).x < rightOfBefore() + bareGap)
                    ticks.pop_back();
                ticks.back() = withUnit (ticks.back());
            }
        }

        g.setColour (kit.tickLabel);
        for (const auto& tick : ticks)
            FigureText::draw (g, tick.label,
                              juce::Rectangle<float> (tick.x, area.getBottom() + 6.0f, tick.width, 22.0f), tickHeight,
                              false, juce::Justification::centred);
    }

    // beside a compact chart, and under a chart that names the axis, the tick labels, which carry the unit, stand
    // alone as the chart's do
    if (chartsAreCompact() || ! options.namesTimeAxis)
        return;

    g.setColour (look.palette().ink);
    FigureText::draw (g, "seconds",
                      juce::Rectangle<float> (area.getX(), area.getBottom() + 28.0f, area.getWidth(), 26.0f), 23.0f,
                      true, juce::Justification::centred);
}

namespace
{
    /** The image resampled to width x height: output row y shows, in each column, the brightest of the linear source
        rows between the frequencies bandOf (y) gives (upper, lower). */
    template <typename BandOf>
    juce::Image spectrogramRowsResampled (const juce::Image& image, float nyquist, int width, int height,
                                          BandOf&& bandOf)
    {
        const auto sourceWidth = image.getWidth(), sourceHeight = image.getHeight();
        juce::Image result (juce::Image::RGB, width, height, true);

        // opaque ARGB or RGB pixels are read straight from the bitmap; anything else through the framework
        const auto copy = image.getFormat() == juce::Image::ARGB || image.getFormat() == juce::Image::RGB
                              ? image
                              : image.convertedToFormat (juce::Image::ARGB);
        const auto isArgb = copy.getFormat() == juce::Image::ARGB;
        const juce::Image::BitmapData src (copy, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (result, juce::Image::BitmapData::writeOnly);

        // row (h - 1 - k) of the source shows the linear frequency k / h of the Nyquist frequency
        const auto sourceRow = [&] (float hz)
        {
            return juce::jlimit (0, sourceHeight - 1,
                                 sourceHeight - 1 - (int) std::floor (hz / nyquist * (float) sourceHeight));
        };

        std::vector<int> columnOffset ((size_t) width);

        for (int x = 0; x < width; ++x)
            columnOffset[(size_t) x] =
                juce::jmin (sourceWidth - 1, (int) ((float) x * (float) sourceWidth / (float) width)) * src.pixelStride;

        std::vector<int> best ((size_t) width);

        for (int y = 0; y < height; ++y)
        {
            const auto [upper, lower] = bandOf (y);
            const auto first = sourceRow (upper), last = sourceRow (lower);
            auto* out = dst.getLinePointer (y);
            std::fill (best.begin(), best.end(), -1);

            for (int r = first; r <= last; ++r)
            {
                const auto* in = src.getLinePointer (r);

                for (int x = 0; x < width; ++x)
                {
                    const auto* p = in + columnOffset[(size_t) x];
                    juce::uint8 red, green, blue;

                    if (isArgb)
                    {
                        auto pixel = *reinterpret_cast<const juce::PixelARGB*> (p);
                        pixel.unpremultiply();
                        red = pixel.getRed();
                        green = pixel.getGreen();
                        blue = pixel.getBlue();
                    }
                    else
                    {
                        const auto* pixel = reinterpret_cast<const juce::PixelRGB*> (p);
                        red = pixel->getRed();
                        green = pixel->getGreen();
                        blue = pixel->getBlue();
                    }

                    const int v = juce::jmax (red, green, blue);

                    if (v > best[(size_t) x])
                    {
                        best[(size_t) x] = v;
                        reinterpret_cast<juce::PixelRGB*> (out + x * dst.pixelStride)->setARGB (255, red, green, blue);
                    }
                }
            }
        }

        return result;
    }
} // namespace

juce::Image logFrequencySpectrogramImage (const juce::Image& image, double sampleRate, float minHz, int width,
                                          int height)
{
    if (! image.isValid() || width <= 0 || height <= 0)
        return {};

    const auto nyquist = nyquistOf (sampleRate);

    if (! (nyquist > minHz))
        return juce::Image (juce::Image::RGB, width, height, true);

    // each row shows the loudest of its own band and the band of the row above it: a steady tone, one source row
    // high, is drawn two rows high at every size, so no grid line or resampling of the picture can hide it
    return spectrogramRowsResampled (image, nyquist, width, height,
                                     [&] (int y)
                                     {
        const auto at = [&] (int row)
        { return minHz * std::pow (nyquist / minHz, juce::jmin (1.0f, 1.0f - (float) row / (float) height)); };
        return std::pair { at (y - 1), at (y + 1) };
    });
}

juce::Image linearFrequencySpectrogramImage (const juce::Image& image, double sampleRate, int width, int height)
{
    if (! image.isValid() || width <= 0 || height <= 0)
        return {};

    // as on the log scale, each row takes the loudest of its band and the one above it
    const auto nyquist = nyquistOf (sampleRate);
    return spectrogramRowsResampled (image, nyquist, width, height,
                                     [&] (int y)
                                     {
        const auto at = [&] (int row)
        { return nyquist * juce::jlimit (0.0f, 1.0f, 1.0f - (float) row / (float) height); };
        return std::pair { at (y - 1), at (y + 1) };
    });
}

namespace
{
    // The rows and columns around each panel of the A/B/C spectrograms. Labels are set at 14, or at the printable
    // size for print, with their rows and spacing grown to match.
    struct AbcPanelMetrics
    {
        float labelHeight = juce::jmax (14.0f, FigureText::minimumHeight());
        float labelBox = labelHeight + 4.0f;
        float gap = 14.0f, timeRow = labelHeight + 10.0f, axisWidth = 56.0f, scaleWidth = 104.0f;
    };

    // The picture, remapped at the size it is drawn (in image pixels), so every pixel of the panel is read once.
    void drawAbcPicture (juce::Graphics& g, juce::Rectangle<float> image, const SpectrogramPanelEntry& e,
                         const FigureLook& look, const PanelColours& colours)
    {
        g.setColour (colours.fill);
        g.fillRect (image);

        const auto drawn =
            styledSpectrogram (logFrequencySpectrogramImage (e.image, e.sampleRate, abcMinimumHz,
                                                             juce::roundToInt (image.getWidth() * look.scale),
                                                             juce::roundToInt (image.getHeight() * look.scale)),
                               e.colour, look);

        if (drawn.isValid() && image.getHeight() > 0.0f)
        {
            g.saveState();
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImage (drawn, image, juce::RectanglePlacement::stretchToFit);
            g.restoreState();
            FigureTextLog::notePicture (image);
        }
    }

    // Frequency axis: grid lines across the image, labels left of it, a label at least a line from the last.
    void drawAbcFrequencyAxis (juce::Graphics& g, juce::Rectangle<float> image, float nyquist, const AbcPanelMetrics& m,
                               const PanelColours& colours)
    {
        auto lastLabelY = -1.0e9f;

        for (auto f : { 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
        {
            if (f > nyquist)
                continue;

            const auto y = logFrequencyToY (f, image, abcMinimumHz, nyquist);

            if (image.getWidth() > 0.0f)
            {
                g.setColour (colours.grid);
                g.drawHorizontalLine ((int) y, image.getX(), image.getRight());
            }

            if (std::abs (y - lastLabelY) < m.labelHeight + 3.0f || y < image.getY() + m.labelHeight / 2.0f - 1.0f)
                continue;

            lastLabelY = y;
            g.setColour (colours.frequencyLabel);
            FigureText::draw (g, formatFrequencyTick (f),
                              juce::Rectangle<float> (image.getX() - m.axisWidth, y - m.labelBox / 2.0f,
                                                      m.axisWidth - 8.0f, m.labelBox),
                              m.labelHeight, false, juce::Justification::centredRight);
        }
    }

    // Time axis: the source's own length, ticks at round times.
    void drawAbcTimeAxis (juce::Graphics& g, juce::Rectangle<float> image, float durationSeconds,
                          const AbcPanelMetrics& m, const PanelColours& colours)
    {
        const auto duration = juce::jmax (durationSeconds, 0.001f);
        const auto intervals = juce::jlimit (1, 10, (int) (image.getWidth() / 110.0f));
        const auto step = timeTickStep (duration, intervals);

        for (const auto seconds : timeTicks (duration, intervals))
        {
            const auto x = timeToPlotX (seconds, image, duration);
            g.setColour (colours.frequencyLabel);
            g.drawVerticalLine ((int) x, image.getBottom(), image.getBottom() + 4.0f);
            const auto label = formatTimeTick (seconds, step);
            const auto labelWidth = FigureText::width (label, m.labelHeight, false) + 4.0f;
            const auto lx =
                juce::jlimit (image.getX() - 4.0f, image.getRight() - labelWidth + 4.0f, x - labelWidth / 2.0f);
            FigureText::draw (g, label, juce::Rectangle<float> (lx, image.getBottom() + 5.0f, labelWidth, m.labelBox),
                              m.labelHeight, false, juce::Justification::centred);
        }
    }

    // One source's block: the frequency axis at its left, the picture with the time axis under it, and the colour
    // scale of the source's palette at its right.
    void drawAbcPanel (juce::Graphics& g, juce::Rectangle<float> block, const SpectrogramPanelEntry& e,
                       const FigureLook& look, const AbcPanelMetrics& m, const PanelColours& colours)
    {
        auto scaleArea = block.removeFromRight (juce::jmin (block.getWidth(), m.scaleWidth));
        block.removeFromLeft (juce::jmin (block.getWidth(), m.axisWidth));
        const auto image = block.withTrimmedBottom (juce::jmin (block.getHeight(), m.timeRow));

        drawAbcPicture (g, image, e, look, colours);
        drawAbcFrequencyAxis (g, image, nyquistOf (e.sampleRate), m, colours);
        drawAbcTimeAxis (g, image, e.durationSeconds, m, colours);

        // the colour scale of this source's palette beside its panel
        scaleArea.removeFromLeft (juce::jmin (scaleArea.getWidth(), 18.0f));
        const auto bar = scaleArea.withWidth (juce::jmin (scaleArea.getWidth(), 16.0f))
                             .withTop (image.getY())
                             .withBottom (image.getBottom());
        drawColourScale (g, bar, e.position, e.colour, look, colours.frequencyLabel);

        drawPanelName (g, image, e.label, panelNameColour (look, e.colour), colours.fill);
    }
} // namespace

void drawSpectrogramAbcPanels (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                               const FigureLook& look)
{
    const auto entries = collectSpectrogramPanels (snapshot, look);

    if (saysNoSpectrogramData (g, area, entries, look))
        return;

    const auto colours = panelColours (look);
    const auto n = (int) entries.size();
    const AbcPanelMetrics metrics;

    // the colour scales' caption reads upwards along the right edge
    auto rest = area;
    const auto captionColumn = rest.removeFromRight (juce::jmin (rest.getWidth(), 26.0f));
    g.setColour (colours.frequencyLabel);
    FigureText::drawUpwards (g, "dB re loudest bin", captionColumn.getCentre(), captionColumn.getHeight(), 15.0f,
                             false);

    const auto panelHeight = (rest.getHeight() - (float) (n - 1) * metrics.gap) / (float) n;

    for (const auto& e : entries)
    {
        const auto block = rest.removeFromTop (juce::jmin (rest.getHeight(), panelHeight));
        rest.removeFromTop (juce::jmin (rest.getHeight(), metrics.gap));
        drawAbcPanel (g, block, e, look, metrics, colours);
    }
}

juce::Image makeLightSpectrogramImage (const juce::Image& image, juce::Colour colour)
{
    const juce::Colour paper (0xFFFBFCFE);
    const auto tint = scaledColour (colour, 0.847458f);

    return remapImage (image,
                       [&] (float v)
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

    return remapImage (image,
                       [&] (float v)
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

namespace
{
    juce::String stageLabelText (const StageMarker& marker)
    {
        return marker.label.isNotEmpty() ? marker.label : juce::String ("stage");
    }

    constexpr float stageLabelTextHeight = 18.0f;
    constexpr float stageLabelRow = 28.0f;
} // namespace

std::vector<juce::Rectangle<float>> stageLabelBoxes (juce::Rectangle<float> plot, const Asset* asset,
                                                     float maxTimeSeconds)
{
    std::vector<juce::Rectangle<float>> boxes;

    if (asset == nullptr)
        return boxes;

    const auto t = juce::jmax (maxTimeSeconds, 0.001f);

    for (const auto& marker : asset->stageMarkers)
    {
        const auto x0 = plot.getX() + plot.getWidth() * juce::jlimit (0.0f, 1.0f, (float) marker.startSec / t);
        const auto width = FigureText::width (stageLabelText (marker), stageLabelTextHeight, true) + 12.0f;
        const auto x = juce::jmin (x0 + 6.0f, plot.getRight() - width - 2.0f);
        juce::Rectangle<float> placed;

        for (int row = 0; row < 3 && placed.isEmpty(); ++row)
        {
            const juce::Rectangle<float> box (x, plot.getY() + 8.0f + stageLabelRow * (float) row, width, 24.0f);
            const auto free = std::none_of (boxes.begin(), boxes.end(),
                                            [&] (const auto& b) { return b.expanded (4.0f, 0.0f).intersects (box); });

            if (free && box.getBottom() <= plot.getBottom() - 2.0f && box.getX() >= plot.getX())
                placed = box;
        }

        boxes.push_back (placed);
    }

    return boxes;
}

void drawStageMarkers (juce::Graphics& g, juce::Rectangle<float> plot, const Asset* asset, const FigureLook& look,
                       float maxTimeSeconds, juce::Colour colour, bool withLabels)
{
    if (asset == nullptr || asset->stageMarkers.empty())
        return;

    const auto light = ! look.isDark();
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
            FigureTextLog::noteStageLine ({ (float) (int) x0, plot.getY(), 1.0f, plot.getHeight() });
        }
    }

    if (! withLabels)
        return;

    // the labels after every band and line, so no band is drawn over a label
    const auto boxes = stageLabelBoxes (plot, asset, maxTimeSeconds);

    for (size_t i = 0; i < boxes.size() && i < asset->stageMarkers.size(); ++i)
    {
        const auto& box = boxes[i];

        if (box.isEmpty())
            continue;

        g.setColour (light ? withFigureAlpha (juce::Colours::white, 0.86f)
                           : withFigureAlpha (palette.panelFill, 0.78f));
        g.fillRoundedRectangle (box, 5.0f);

        g.setColour (colour);
        FigureText::draw (g, stageLabelText (asset->stageMarkers[i]), box.withTrimmedLeft (6.0f), stageLabelTextHeight,
                          true, juce::Justification::centredLeft);
    }
}

} // namespace veldranix::audio_doctor
