#include "audio_doctor/figures/SpatialFigures.h"

#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/ImpressionPlane.h"
#include "audio_doctor/figures/TerrainRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    // the colour of the centre in the L-C-R key
    constexpr juce::uint32 impressionCentreColour = 0xFFFFD166;

    bool hasTerrainData (const Asset* asset) noexcept
    {
        return asset != nullptr && asset->spatialHeatmap.valid && asset->spatialHeatmap.image.isValid();
    }

    void drawCard (juce::Graphics& g, juce::Rectangle<float> area, const FigureLook& look)
    {
        const auto& palette = look.palette();
        g.setColour (palette.panelFill);
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (palette.panelOutline);
        g.drawRoundedRectangle (area, 12.0f, 1.2f);
    }

    constexpr float columnGap = 28.0f;

    /** The heatmap's correlation numbers, named for what they are: the correlation per STFT bin (unlike the
        whole-file "Corr" of the reverb metrics), its power-weighted mean and 5th percentile (p5). */
    juce::String binCorrelationText (const SpatialHeatmap& hm)
    {
        return "bin corr mean " + formatFixed (hm.stereoCorrelationMean, 2) + " / p5 "
               + formatFixed (hm.stereoCorrelationMin, 2);
    }

    /** The three lines of a source's spatial metrics on screen: its name and bin correlation, its side levels, and the
        tail window, bins and scale of its heatmap. */
    std::array<juce::String, 3> spatialMetricTexts (const FigureSeries& s)
    {
        const auto& hm = s.asset->spatialHeatmap;
        return { s.label + " | " + binCorrelationText (hm),
                 "S/M mean " + formatBoundedDb (hm.sideToMidDbMean, -60.0, 60.0) + " | tail "
                     + formatBoundedDb (hm.sideToMidDbTail, -60.0, 60.0) + " | L/R diff "
                     + formatBoundedDb (hm.lrRmsDiffDb, -60.0, 60.0),
                 "Tail " + formatFixed (hm.tailStartSeconds, 2) + "-" + formatFixed (hm.tailEndSeconds, 2)
                     + " s | bins " + juce::String (hm.timeBins) + " x " + juce::String (hm.frequencyBins) + " | scale "
                     + formatFixed (hm.floorDb, 1) + " to " + formatFixed (hm.ceilingDb, 1) + " dB" };
    }

    // the pitch of the metrics' lines where they are wrapped, in their type's heights
    constexpr float metricsLinePitch = 1.22f;

    /** The height of a source's metric lines wrapped between their items into `width`, the first set bold at `first`,
        the others at `other`. */
    float wrappedMetricsHeight (const std::array<juce::String, 3>& texts, float width, float first, float other)
    {
        auto height = 0.0f;

        for (size_t i = 0; i < texts.size(); ++i)
        {
            const auto size = i == 0 ? first : other;
            height += (float) FigureText::wrapItems (texts[i], width, size, i == 0).size() * size * metricsLinePitch;
        }

        return height;
    }

    /** One column per series (one to three) side by side, 28 units apart. */
    std::vector<juce::Rectangle<float>> columnAreas (size_t count, float x0, float y, float width, float height)
    {
        const auto n = (float) std::max<size_t> (count, 1);
        const auto cw = std::max (0.0f, (width - columnGap * (n - 1.0f)) / n);
        std::vector<juce::Rectangle<float>> areas;

        for (size_t k = 0; k < std::max<size_t> (count, 1); ++k)
            areas.push_back (rect (x0 + (float) k * (cw + columnGap), y, cw, height));

        return areas;
    }

    struct FigureFrame
    {
        float x0, y0, width, rem;
    };

    FigureFrame cardFrame (juce::Rectangle<float> area, const FigureLook& look)
    {
        // a print layout gives the card's margins to the pictures
        const auto mx = look.print ? 16.0f : 44.0f, my = look.print ? 12.0f : 34.0f;
        return { area.getX() + mx, area.getY() + my, std::max (0.0f, area.getWidth() - 2.0f * mx),
                 std::max (0.0f, area.getHeight() - 2.0f * my) };
    }

    /** The height of the metrics below the panels: three lines a source on screen, one full-width row a source in
        print, where the panels need the height more. */
    float spatialMetricsHeight (size_t count, const FigureLook& look) noexcept
    {
        return look.print ? 28.0f * (float) std::max<size_t> (count, 1) + 6.0f : 174.0f;
    }

    /** Note, panels and metrics below a header of height headerHeight, with a row of keyRowHeight below the metrics
        when there are panels; returns that row (empty without). */
    template <typename DrawPanel>
    juce::Rectangle<float> drawBody (juce::Graphics& g, const FigureSnapshot& snapshot, const FigureLook& look,
                                     FigureFrame frame, float headerHeight, const std::vector<FigureSeries>& series,
                                     const juce::String& emptyText, DrawPanel&& drawPanel, float keyRowHeight = 0.0f)
    {
        const auto& palette = look.palette();
        auto rem = frame.rem;
        float nh = 0.0f;

        if (snapshot.processingNote.isNotEmpty())
        {
            nh = std::min (rem, 30.0f);
            g.setColour (palette.secondaryText);
            text (g, snapshot.processingNote, rect (frame.x0, frame.y0 + headerHeight, frame.width, nh), 18.0f, false,
                  juce::Justification::centredLeft);
            rem -= nh;
        }

        const auto kh = series.empty() ? 0.0f : std::min (rem, keyRowHeight);
        const auto mh = std::min (rem - kh, spatialMetricsHeight (series.size(), look)) + kh;
        const auto ph = (rem - mh) - std::min (rem - mh, 12.0f);
        const auto py = frame.y0 + headerHeight + nh;

        if (series.empty())
        {
            g.setColour (palette.ink);
            text (g, emptyText, rect (frame.x0, py, frame.width, ph), 22.0f, false, juce::Justification::centred);
            return {};
        }

        const auto areas = columnAreas (series.size(), frame.x0, py, frame.width, ph);

        // each panel draws inside its own column: no label of one crosses into its neighbour
        for (size_t k = 0; k < areas.size(); ++k)
        {
            const juce::Graphics::ScopedSaveState panelOnly (g);
            g.reduceClipRegion (areas[k].getSmallestIntegerContainer());
            drawPanel (areas[k], series[k]);
        }

        drawSpatialMetrics (g, rect (frame.x0, py + rem - mh, frame.width, mh - kh), series, look);
        return rect (frame.x0, py + rem - kh, frame.width, kh);
    }

} // namespace

std::vector<FigureSeries> spatialFigureSeries (const FigureSnapshot& snapshot, const FigureLook& look)
{
    const auto& palette = look.palette();
    std::vector<FigureSeries> series;

    for (int slot = 0; slot < 3; ++slot)
    {
        const auto* asset = snapshot.displayAssets[(size_t) slot];

        if (hasTerrainData (asset))
            series.push_back ({ asset, snapshot.displayLabels[(size_t) slot], palette.series[(size_t) slot], slot });
    }

    return series;
}

TerrainScale sharedTerrainScale (const std::vector<FigureSeries>& series, bool sharedScale) noexcept
{
    if (! sharedScale || series.size() < 2)
        return {};

    bool any = false;
    float lowest = 0.0f, highest = 0.0f;

    for (const auto& s : series)
    {
        if (s.asset == nullptr || ! s.asset->spatialHeatmap.valid)
            continue;

        const auto& heatmap = s.asset->spatialHeatmap;
        lowest = any ? std::min (lowest, heatmap.floorDb) : heatmap.floorDb;
        highest = any ? std::max (highest, heatmap.ceilingDb) : heatmap.ceilingDb;
        any = true;
    }

    if (! any || ! (lowest < highest - 1.0f))
        return {};

    return { true, lowest, highest };
}

float longestHeatmapDuration (const std::vector<FigureSeries>& series) noexcept
{
    float longest = 0.001f;

    for (const auto& s : series)
        if (s.asset != nullptr)
            longest = std::max (longest, (float) s.asset->spatialHeatmap.durationSeconds);

    return longest;
}

float terrainPanelDuration (const std::vector<FigureSeries>& series, const FigureSeries& panel) noexcept
{
    const auto longest = longestHeatmapDuration (series);
    auto shortest = longest;

    for (const auto& s : series)
        if (s.asset != nullptr && s.asset->spatialHeatmap.durationSeconds > 0.0)
            shortest = std::min (shortest, (float) s.asset->spatialHeatmap.durationSeconds);

    if (shortest * maxSharedTimeAxisRatio >= longest || panel.asset == nullptr)
        return longest;
    return std::max ((float) panel.asset->spatialHeatmap.durationSeconds, 0.001f);
}

juce::String bandLegendText (const BandHighlightBand& band)
{
    // both edges from 1 kHz on in whole kilohertz, so that the default bands read
    // Low 20-200, Mid 200-2k and High 2k-20k and fit their chips
    const auto edge = [] (float hz)
    { return hz >= 1000.0f ? formatFixed (hz / 1000.0f, 0) + "k" : juce::String ((int) hz); };
    return band.label + " " + edge (band.minHz) + "-" + edge (band.maxHz);
}

void drawBandHighlightLegend (juce::Graphics& g, juce::Rectangle<float> area, const BandHighlightSettings& bands,
                              const FigureLook& look)
{
    if (! bands.enabled || bands.bands.empty() || area.getWidth() < 220.0f || area.getHeight() < 24.0f)
        return;

    const auto& palette = look.palette();
    const auto inner = rect (area.getX() + 4, area.getY() + 2, area.getWidth() - 8, area.getHeight() - 4);
    const auto n = (int) bands.bands.size();
    const auto anyActive =
        std::any_of (bands.bands.begin(), bands.bands.end(), [] (const auto& b) { return b.active; });

    // each chip as wide as its swatch and text, the room left shared out evenly; where the texts do not fit at their
    // size they are set smaller together, never cut
    auto textHeight = 20.0f;
    const auto spacing = 10.0f * (float) (n - 1);
    const auto chipChrome = 30.0f + 6.0f + 4.0f;
    auto textsWidth = [&] (float height)
    {
        auto sum = 0.0f;
        for (const auto& band : bands.bands)
            sum += FigureText::width (bandLegendText (band), height, true);
        return sum;
    };
    const auto roomForTexts = std::max (1.0f, inner.getWidth() - spacing - chipChrome * (float) n);
    const auto set = FigureText::setHeight (textHeight);
    if (textsWidth (set) > roomForTexts)
        textHeight = std::max (FigureText::minimumHeight(), set * roomForTexts / textsWidth (set));
    const auto spare =
        std::max (0.0f, roomForTexts - textsWidth (FigureText::setHeight (textHeight))) / (float) std::max (n, 1);

    auto x = inner.getX();
    auto remaining = inner.getWidth();

    for (const auto& band : bands.bands)
    {
        const auto chipWidth =
            chipChrome + FigureText::width (bandLegendText (band), FigureText::setHeight (textHeight), true) + spare;
        const auto chip = std::max (0.0f, std::min (remaining, chipWidth));
        const auto shownActive = band.active || ! anyActive;
        const auto swatch = std::min (chip, 30.0f);

        g.setColour (alpha (juce::Colour (band.colour), shownActive ? 0.95f : 0.22f));
        g.fillRoundedRectangle (rect (x, inner.getY() + 6, swatch, inner.getHeight() - 12), 2.0f);

        const auto gap = std::min (chip - swatch, 6.0f);
        g.setColour (shownActive ? palette.ink : palette.secondaryText.withMultipliedAlpha (0.48f));
        text (g, bandLegendText (band), rect (x + swatch + gap, inner.getY(), chip - swatch - gap, inner.getHeight()),
              textHeight, true, juce::Justification::centredLeft);

        x += chip;
        remaining -= chip;
        const auto after = std::max (0.0f, std::min (remaining, 10.0f));
        x += after;
        remaining -= after;
    }
}

void drawImpressionColourKey (juce::Graphics& g, juce::Rectangle<float> area, const FigureLook& look)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (w < 280.0f || h < 42.0f)
        return;

    const auto bh = std::min (std::max (0.0f, std::max (0.0f, h - 8.0f) - 30.0f), 18.0f);

    for (int i = 0; i < 96; ++i)
    {
        const auto t = (float) i / 96.0f;
        const auto c = t < 0.5f ? towards (argb (0xFF22D3EE), argb (impressionCentreColour), 2.0f * t)
                                : towards (argb (impressionCentreColour), argb (0xFFE6335F), 2.0f * (t - 0.5f));
        g.setColour (c.withAlpha ((juce::uint8) 242));
        g.fillRect (rect (x + w * t, y + 8, w / 96.0f + 1.0f, bh));
    }

    const auto ly = y + 8 + bh + 4;
    const auto lh = std::max (0.0f, y + h - ly);
    g.setColour (look.palette().secondaryText);
    const auto th = look.print ? 24.0f : 28.0f;
    text (g, "left / L", rect (x, ly, 0.32f * w, lh), th, true, juce::Justification::centredLeft);
    const auto cw = std::min (0.68f * w, 0.36f * w);
    text (g, "center / C", rect (x + 0.32f * w, ly, cw, lh), th, true, juce::Justification::centred);
    text (g, "right / R", rect (x + 0.32f * w + cw, ly, w - 0.32f * w - cw, lh), th, true,
          juce::Justification::centredRight);
}

void drawSpatialMetrics (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<FigureSeries>& series,
                         const FigureLook& look)
{
    if (series.empty())
        return;

    const auto& palette = look.palette();

    if (look.print)
    {
        // one row a source across the width: its swatch, name, correlation and side level; the tail window, bins and
        // scale are in the data files
        const auto rowHeight = std::min (28.0f, (area.getHeight() - 6.0f) / (float) series.size());
        auto ry = area.getY() + 6.0f;

        for (const auto& s : series)
        {
            if (s.asset == nullptr)
                continue;

            const auto& hm = s.asset->spatialHeatmap;
            g.setColour (s.colour);
            g.fillRect (rect (area.getX(), ry + 5.0f, 24.0f, rowHeight - 10.0f));
            g.setColour (palette.ink);
            text (g,
                  s.label + " | " + binCorrelationText (hm) + " | S/M mean "
                      + formatBoundedDb (hm.sideToMidDbMean, -60.0, 60.0) + " | tail "
                      + formatBoundedDb (hm.sideToMidDbTail, -60.0, 60.0) + " | L/R diff "
                      + formatBoundedDb (hm.lrRmsDiffDb, -60.0, 60.0),
                  rect (area.getX() + 36.0f, ry, area.getWidth() - 36.0f, rowHeight), 21.0f, false,
                  juce::Justification::centredLeft);
            ry += rowHeight;
        }

        return;
    }

    const auto y = area.getY(), height = area.getHeight();
    const auto columns = columnAreas (series.size(), area.getX(), y, area.getWidth(), height);

    // three columns share the width of two, so their lines are set smaller
    const auto three = series.size() > 2;
    const auto firstText = three ? 28.0f : 36.0f, otherText = three ? 24.0f : 30.0f;
    const auto textWidth = [] (float cw)
    {
        const auto sw = std::min (cw, 24.0f);
        return cw - sw - std::min (cw - sw, 18.0f);
    };

    // each source's three lines on a line each where they fit so, else wrapped between their items, all columns set
    // alike, as large as the metrics' height allows
    auto oneLineEach = true;
    std::vector<std::array<juce::String, 3>> texts;

    for (size_t k = 0; k < series.size(); ++k)
    {
        texts.push_back (series[k].asset != nullptr ? spatialMetricTexts (series[k]) : std::array<juce::String, 3> {});
        const auto tw = textWidth (columns[k].getWidth());

        for (size_t i = 0; i < 3; ++i)
            oneLineEach =
                oneLineEach
                && FigureText::width (texts[k][i], (i == 0 ? firstText : otherText) * 0.8f, i == 0) <= tw + 1.0f;
    }

    // wrapped, the lines are set smaller in steps, never below 12.5, until every column's fit the height
    auto scale = 1.0f;

    for (auto fits = oneLineEach; ! fits && scale * otherText >= 12.5f; scale *= 0.9f)
    {
        fits = true;

        for (size_t k = 0; k < series.size() && fits; ++k)
            fits =
                wrappedMetricsHeight (texts[k], textWidth (columns[k].getWidth()), firstText * scale, otherText * scale)
                <= height - 8.0f;

        if (fits || scale * 0.9f * otherText < 12.5f)
            break;
    }

    for (size_t k = 0; k < series.size(); ++k)
    {
        const auto& s = series[k];
        const auto x = columns[k].getX();
        const auto cw = columns[k].getWidth();

        if (cw > 0.0f && s.asset != nullptr)
        {
            const auto sw = std::min (cw, 24.0f);
            g.setColour (s.colour);
            g.fillRect (rect (x, y + 6, sw, height - 12));

            const auto gap = std::min (cw - sw, 18.0f);
            const auto tx = x + sw + gap, tw = cw - sw - gap;

            if (! oneLineEach)
            {
                auto ly = y + 4.0f;

                for (size_t i = 0; i < 3; ++i)
                {
                    const auto size = (i == 0 ? firstText : otherText) * scale;
                    g.setColour (i == 0 ? palette.ink : palette.secondaryText);

                    for (const auto& line : FigureText::wrapItems (texts[k][i], tw, size, i == 0))
                    {
                        text (g, line, rect (tx, ly, tw, size * metricsLinePitch), size, i == 0,
                              juce::Justification::centredLeft);
                        ly += size * metricsLinePitch;
                    }
                }

                continue;
            }

            const auto h1 = std::min (height, 58.0f);
            const auto h2 = std::min (height - h1, 50.0f);
            const auto h3 = std::min (height - h1 - h2, 50.0f);

            g.setColour (palette.ink);
            text (g, texts[k][0], rect (tx, y, tw, h1), firstText, true, juce::Justification::centredLeft);

            g.setColour (palette.secondaryText);
            text (g, texts[k][1], rect (tx, y + h1, tw, h2), otherText, false, juce::Justification::centredLeft);
            text (g, texts[k][2], rect (tx, y + h1 + h2, tw, h3), otherText, false, juce::Justification::centredLeft);
        }
    }
}

void drawTerrainPanel (juce::Graphics& g, juce::Rectangle<float> area, const FigureSeries& series,
                       float maxDurationSeconds, const FigureLook& look, int camera, bool timeReversed,
                       const TerrainScale& scale, const BandHighlightSettings& bands)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const auto hh = std::min (h, look.print ? 34.0f : 44.0f);
    g.setColour (series.colour);
    text (g, series.label, rect (x, y, w, hh), look.print ? 26.0f : 32.0f, true, juce::Justification::centredLeft);

    // below the body the labels of the front edge; in print they are smaller, and the labels left of the box are
    // kept inside the panel
    const auto bh = std::max (0.0f, h - hh - (look.print ? 32.0f : 46.0f));
    const auto body = rect (x, y + hh, w, bh);
    fillShadedBody (g, body, look, 0.12f, 0.18f, 0.28f);
    FigureTextLog::noteScene (body);

    if (series.asset == nullptr)
        return;

    const auto left = look.print ? 76.0f : 12.0f;
    drawTerrainSurface (g, rect (x + left, y + hh + 10, w - left - 12, bh - 20), series.asset->spatialHeatmap,
                        series.asset->sampleRate, maxDurationSeconds, look, camera, timeReversed, scale, bands,
                        juce::Colours::transparentBlack, 0.0f, 1.0f, true, false);
}

void drawSpatialEnergyTerrainFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                     const FigureLook& look)
{
    const auto& palette = look.palette();
    drawCard (g, area, look);
    auto frame = cardFrame (area, look);

    const auto th = std::min (frame.rem, 42.0f);
    frame.rem -= th;
    float lw = 0.0f;

    if (snapshot.bandHighlight.enabled)
    {
        lw = std::min (frame.width, 520.0f);
        drawBandHighlightLegend (g, rect (frame.x0 + frame.width - lw, frame.y0, lw, th), snapshot.bandHighlight, look);
    }

    g.setColour (palette.ink);
    text (g, "Spatial Energy Terrain", rect (frame.x0, frame.y0, frame.width - lw, th), 32.0f, true,
          juce::Justification::centredLeft);

    const auto series = spatialFigureSeries (snapshot, look);
    const auto scale = sharedTerrainScale (series, snapshot.sharedScale);

    // in print, where the metrics leave out the scale, a key row under them gives the levels the surface shows
    const auto keyRow = drawBody (
        g, snapshot, look, frame, th, series, "No spatial terrain data.",
        [&] (juce::Rectangle<float> panel, const FigureSeries& s)
        {
        drawTerrainPanel (g, panel, s, terrainPanelDuration (series, s), look, snapshot.terrainCamera,
                          snapshot.terrainTimeReversed, scale, snapshot.bandHighlight);
        },
        look.print ? 30.0f : 0.0f);

    if (look.print)
        drawTerrainLevelKey (g, keyRow, scale, look);
}

namespace
{
    // The L-C-R key runs from cyan through yellow (the centre) to red: in print, where the key and the band legend
    // stand together, a band drawn in a colour near the centre's yellow would mean "centre" too, so the impression
    // draws such a band (the default mid band) in violet, which the key does not use.
    BandHighlightSettings bandsBesideTheLcrKey (BandHighlightSettings bands)
    {
        const auto centre = juce::Colour (impressionCentreColour);

        for (auto& band : bands.bands)
        {
            const auto c = juce::Colour (band.colour);
            const auto dr = (float) c.getRed() - (float) centre.getRed();
            const auto dg = (float) c.getGreen() - (float) centre.getGreen();
            const auto db = (float) c.getBlue() - (float) centre.getBlue();

            if (std::sqrt (dr * dr + dg * dg + db * db) < 96.0f)
                band.colour = 0xFF8E6CEF;
        }

        return bands;
    }
} // namespace

void drawSpatialImpressionFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                  const FigureLook& look)
{
    const auto bands = look.print ? bandsBesideTheLcrKey (snapshot.bandHighlight) : snapshot.bandHighlight;
    const auto& palette = look.palette();
    drawCard (g, area, look);
    auto frame = cardFrame (area, look);

    // with the band legend above it the L-C-R key needs a taller header to be drawn at all
    const auto hh = std::min (frame.rem, snapshot.bandHighlight.enabled ? 84.0f : 68.0f);
    frame.rem -= hh;
    // in print the key leaves the title its width
    const auto kw = std::min (frame.width, look.print ? std::max (0.0f, frame.width - 440.0f) : 600.0f);
    const auto kx = frame.x0 + frame.width - kw;

    if (snapshot.bandHighlight.enabled)
    {
        const auto lh = std::min (hh, 32.0f);
        const auto gap = std::min (hh - lh, 4.0f);
        // the legend, above the key, may also take the width the title leaves beside the key
        const auto titleWidth = FigureText::width ("Spatial Impression L-C-R", look.print ? 30.0f : 32.0f, true);
        const auto lx = std::max (frame.x0, std::min (kx, frame.x0 + titleWidth + 24.0f));
        drawBandHighlightLegend (g, rect (lx, frame.y0, frame.x0 + frame.width - lx, lh), bands, look);
        drawImpressionColourKey (g, rect (kx, frame.y0 + lh + gap, kw, hh - lh - gap), look);
    }
    else
    {
        drawImpressionColourKey (g, rect (kx, frame.y0, kw, hh), look);
    }

    g.setColour (palette.ink);
    text (g, "Spatial Impression L-C-R", rect (frame.x0, frame.y0, frame.width - kw, hh), look.print ? 30.0f : 32.0f,
          true, juce::Justification::centredLeft);

    const auto series = spatialFigureSeries (snapshot, look);
    const auto scale = sharedTerrainScale (series, snapshot.sharedScale);

    drawBody (g, snapshot, look, frame, hh, series, "No spatial impression data.",
              [&] (juce::Rectangle<float> panel, const FigureSeries& s)
              {
        drawImpressionPanel (g, panel, s, look, snapshot.timeWindow, snapshot.timePositionSeconds,
                             snapshot.windowStartSeconds, snapshot.windowEndSeconds, snapshot.terrainCamera, scale,
                             bands);
    });
}

} // namespace veldranix::audio_doctor
