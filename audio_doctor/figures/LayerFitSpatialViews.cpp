#include "audio_doctor/figures/LayerFitSpatialViews.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/ImpressionPlane.h"
#include "audio_doctor/figures/LayerFitSupport.h"
#include "audio_doctor/figures/SpatialFigures.h"
#include "audio_doctor/figures/TerrainRenderer.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    bool hasAudio (const Asset* asset) noexcept
    {
        return asset != nullptr && asset->buffer.getNumChannels() > 0 && asset->buffer.getNumSamples() > 0;
    }

    // Entries of entryWidth along the row, the last taking what is left; where that leaves a name too little room, the
    // entries share the row evenly instead, and a name too long for its share is set smaller to fit.
    void drawLegend (juce::Graphics& g, float x, float rowY, float width, float rowHeight, float entryWidth,
                     const std::vector<const FigureSeries*>& entries, const FigureLook& look)
    {
        const auto& palette = look.palette();
        auto remaining = std::max (0.0f, width);

        auto left = remaining;

        for (const auto* s : entries)
        {
            const auto entry = std::min (left, entryWidth);
            left -= entry;

            if (std::min (entry, 18.0f) + 8.0f + FigureText::width (s->label, 18.0f, true) > entry + 1.0f)
            {
                entryWidth = std::min (entryWidth, remaining / (float) entries.size());
                break;
            }
        }

        for (const auto* s : entries)
        {
            const auto entry = std::min (remaining, entryWidth);
            const auto swatch = std::min (entry, 18.0f);
            g.setColour (s->colour);
            g.fillRect (rect (x, rowY + 6, swatch, rowHeight - 12));

            const auto gap = std::min (entry - swatch, 8.0f);
            const auto name = rect (x + swatch + gap, rowY, entry - swatch - gap, rowHeight);
            g.setColour (palette.ink);
            text (g, s->label, name, FigureText::heightToFit (s->label, 18.0f, name.getWidth(), true, 12.5f), true,
                  juce::Justification::centredLeft);

            x += entry;
            remaining -= entry;
        }
    }
} // namespace

bool hasSpatialImage (const Asset* asset) noexcept
{
    return asset != nullptr && asset->spatialHeatmap.valid && asset->spatialHeatmap.image.isValid();
}

std::vector<FigureSeries> seriesWithSpatialImage (const std::vector<FigureSeries>& series)
{
    std::vector<FigureSeries> shown;

    for (const auto& s : series)
        if (hasSpatialImage (s.asset))
            shown.push_back (s);

    return shown;
}

std::vector<FigureSeries> layerFitBounceSeries (const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot,
                                                const FigureLook& look, std::unique_ptr<Asset>& autoBounce)
{
    const Asset* bounce = snapshot.bounceAsset;
    juce::String bounceLabel = snapshot.bounceLabel;

    if (snapshot.autoBounce)
    {
        // the bounce takes the first half of what is left of the drawing's progress
        const FigureProgress::Scope bouncing (FigureProgress::current().part (0.0f, 0.5f));
        autoBounce = buildAutoBounceAsset (series);
        bounce = autoBounce.get();
        bounceLabel = "Auto Bounce";
    }

    std::vector<FigureSeries> bounceSeries;

    if (hasSpatialImage (bounce))
        bounceSeries.push_back ({ bounce, bounceLabel, layerFitBounceColour (look), 0 });

    return bounceSeries;
}

std::unique_ptr<Asset> buildAutoBounceAsset (const std::vector<FigureSeries>& series)
{
    std::vector<const Asset*> stems;

    for (const auto& s : series)
        if (hasAudio (s.asset))
            stems.push_back (s.asset);

    double rate = 0.0;

    for (const auto* stem : stems)
    {
        if (stem->sampleRate > 0.0)
        {
            rate = stem->sampleRate;
            break;
        }
    }

    if (stems.empty() || rate <= 0.0)
        return {};

    // An hour of audio takes a while at every step: each looks at the stop request at least every block of its work
    // (a channel resampled looks at it itself, every few thousand samples) and reports how far it has come, and a
    // drawing asked to stop meanwhile leaves the bounce out. The resampling takes the first 40 % of the progress, the
    // mix the next 40 %, the bounce's level and its spatial heatmap the rest.
    const auto progress = FigureProgress::current();
    const auto stopped = [] { return FigureProgress::stopRequested(); };

    // each stem at the bounce rate, resampled channel by channel where its rate differs
    std::vector<juce::AudioBuffer<float>> resampled (stems.size());
    std::vector<const juce::AudioBuffer<float>*> sources (stems.size());
    int length = 0, channels = 0;

    for (size_t k = 0; k < stems.size(); ++k)
    {
        if (stopped())
            return {};

        const auto& buffer = stems[k]->buffer;
        sources[k] = &buffer;

        if (stems[k]->sampleRate > 0.0 && std::abs (stems[k]->sampleRate - rate) > 0.5)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                // the channel as a buffer of its own, without a copy of it
                auto* data = const_cast<float*> (buffer.getReadPointer (ch));
                const juce::AudioBuffer<float> one (&data, 1, buffer.getNumSamples());
                const auto converted = resampleLinear (one, stems[k]->sampleRate, rate, progress.cancelFlag());
                if (stopped())
                    return {};

                if (ch == 0)
                    resampled[k].setSize (buffer.getNumChannels(), converted.getNumSamples());

                resampled[k].copyFrom (ch, 0, converted, 0, 0,
                                       std::min (converted.getNumSamples(), resampled[k].getNumSamples()));
            }

            sources[k] = &resampled[k];
        }

        progress.set (0.4f * (float) (k + 1) / (float) stems.size());
        length = std::max (length, sources[k]->getNumSamples());
        channels = std::max (channels, sources[k]->getNumChannels());
    }

    auto bounce = std::make_unique<Asset>();
    bounce->name = "Auto Bounce Selected Stems";
    bounce->sourcePath = "auto_bounce_selected_stems";
    bounce->sampleRate = rate;
    bounce->buffer.setSize (std::max (channels, 2), length);
    bounce->buffer.clear();

    // the mix a block of frames at a time (a block is a fraction of a millisecond of work)
    constexpr int mixBlock = 1 << 18;
    const auto bounceChannels = bounce->buffer.getNumChannels();
    const auto blocksPerChannel = (length + mixBlock - 1) / mixBlock;
    const auto blocks = (float) std::max<std::int64_t> (1, (std::int64_t) sources.size() * bounceChannels
                                                               * (std::int64_t) blocksPerChannel);
    std::int64_t mixed = 0;

    for (const auto* source : sources)
        for (int ch = 0; ch < bounceChannels; ++ch)
            for (int first = 0; first < length; first += mixBlock)
            {
                if (stopped())
                    return {};

                const auto count = std::min (mixBlock, source->getNumSamples() - first);
                if (count > 0)
                    bounce->buffer.addFrom (ch, first, *source, std::min (ch, source->getNumChannels() - 1), first,
                                            count);
                progress.set (0.4f + 0.4f * (float) ++mixed / blocks);
            }

    // The bounce's level and heatmap read the hour too: each looks at the drawing's stop request as it goes.
    if (stopped())
        return {};
    bounce->stats = computeAudioStats (bounce->buffer, rate, nullptr, progress.part (0.8f, 0.85f));
    if (stopped())
        return {};
    bounce->spatialHeatmap = computeSpatialHeatmap (bounce->buffer, rate, 1536, 10, progress.part (0.85f, 1.0f));
    if (stopped())
        return {};
    progress.set (1.0f);
    return bounce;
}

namespace
{
    /** A series beside its impression grid and the window the grid gathers. */
    struct SeriesGrid
    {
        const FigureSeries* series;
        ImpressionGrid grid;
        SpatialWindow window;
    };

    /** The panel card with its title row; returns the body below the title. */
    juce::Rectangle<float> drawStemsPanelCard (juce::Graphics& g, juce::Rectangle<float> area,
                                               const std::vector<FigureSeries>& series, const FigureLook& look)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        drawFigurePanelCard (g, area, look, 0.28f);

        const auto th = std::min (h, 42.0f);
        g.setColour (look.palette().ink);
        text (g, series.size() == 1 ? series.front().label : juce::String ("Selected Stems / Same L-C-R Space"),
              rect (x + 16, y, w - 32, th), 24.0f, true, juce::Justification::centredLeft);

        const auto body = rect (x + 24, y + th + 16, w - 48, h - th - 32);
        FigureTextLog::noteScene (body);
        fillShadedBody (g, body, look, 0.1f, 0.16f, 0.26f);
        return body;
    }

    /** The grids of the series with a valid spatial heatmap, with the band highlight left out of their weights. */
    std::vector<SeriesGrid> stemImpressionGrids (const std::vector<FigureSeries>& series,
                                                 const FigureSnapshot& snapshot, const TerrainScale& scale)
    {
        std::vector<SeriesGrid> grids;

        for (const auto& s : series)
        {
            if (s.asset == nullptr || ! s.asset->spatialHeatmap.valid)
                continue;

            SeriesGrid entry { &s, {}, {} };
            entry.grid = buildImpressionGrid (
                s.asset->spatialHeatmap, snapshot.timeWindow, snapshot.timePositionSeconds, snapshot.windowStartSeconds,
                snapshot.windowEndSeconds, scale, snapshot.bandHighlight, true, entry.window);
            grids.push_back (std::move (entry));
        }

        return grids;
    }

    ImpressionPlane placeStemsPlane (juce::Rectangle<float> body, int camera)
    {
        const auto bx = body.getX(), by = body.getY(), bw = body.getWidth(), bh = body.getHeight();
        ImpressionPlane plane;
        plane.setCamera (camera);
        const auto aw = std::max (0.0f, bw - 96.0f), k = std::max (0.0f, bh - 56.0f);
        const auto ah = k - std::min (k, 30.0f), top = by + 28.0f;
        plane.place (bx + 48.0f, top, aw, ah);
        return plane;
    }

    /** One series' cells in its own colour over the heatmap's (out-of-band rows fade to the masking colour)
        and every fifth row's ridge. */
    void drawStemSurface (juce::Graphics& g, const ImpressionPlane& plane, const SeriesGrid& entry, bool single,
                          const FigureSnapshot& snapshot, const FigureLook& look)
    {
        const auto white = argb (0xFFFFFFFF), black = argb (0xFF000000);
        const auto baseAlpha = single ? 0.72f : 0.38f;
        const auto masking = snapshot.bandHighlight.hasActiveBand();
        const auto& grid = entry.grid;
        const auto& s = *entry.series;

        // Out-of-band rows fade to the masking colour; the focus test is made once per row.
        auto rowHz = -1.0f;
        auto outOfBand = false;

        const auto colourOf = [&] (const ImpressionCell& cell)
        {
            if (cell.frequencyHz != rowHz)
            {
                rowHz = cell.frequencyHz;
                outOfBand = masking && ! isFrequencyInFocus (snapshot.bandHighlight, rowHz);
            }

            if (outOfBand)
                return alpha (outOfBandCellColour (look, cell.level, cell.depth),
                              std::clamp (0.12f * cell.level + 0.1f, 0.08f, 0.24f));

            auto colour = towards (s.colour, heatmapColour (cell.position, clamp01 (0.44f * cell.level + 0.48f)),
                                   single ? 0.46f : 0.2f);
            colour = towards (colour, white, cell.level * (look.isDark() ? 0.16f : 0.08f));
            colour = towards (colour, black, cell.depth * (look.isDark() ? 0.14f : 0.04f));
            return alpha (colour, std::clamp (0.2f * cell.level + baseAlpha, 0.08f, 0.86f));
        };

        fillImpressionCells (g, plane, grid, impressionTopFrequency (s.asset->spatialHeatmap), colourOf);

        const auto ridge = towards (s.colour, white, look.isDark() ? 0.44f : 0.2f);

        for (int n = 0; n <= 125; n += 5)
        {
            float crest = 0.0f;
            const auto line = plane.rowRidge (grid, n, crest);

            if (crest > 0.018f)
            {
                g.setColour (alpha (ridge, (single ? 0.72f : 0.62f) * (0.62f * crest + 0.4f)));
                g.strokePath (line, juce::PathStrokeType (0.9f * crest + 0.55f, juce::PathStrokeType::mitered,
                                                          juce::PathStrokeType::butt));
            }
        }
    }

    /** L, C and R beside the front edge, in the current colour. */
    void drawStemsSideLabels (juce::Graphics& g, const ImpressionPlane& plane)
    {
        auto p = [&plane] (float position, float frequency, float z) { return plane.project (position, frequency, z); };
        const auto o = plane.side ? -34.0f : 8.0f;
        const auto left = p (0, 0, 0), centre = p (0.5f, 0, 0), right = p (1, 0, 0);
        text (g, "L", labelRect (left.x - 16, left.y + o, 36, 30), 24.0f, true, juce::Justification::centred);
        text (g, "C", labelRect (centre.x - 18, centre.y + o, 38, 30), 24.0f, true, juce::Justification::centred);
        text (g, "R", labelRect (right.x - 16, right.y + o, 36, 30), 24.0f, true, juce::Justification::centred);
    }

    // the window's caption at the top right of the body; in print, where the labels are larger, their ink is
    // at least the printable height
    void drawStemsFrequencyLabels (juce::Graphics& g, const ImpressionPlane& plane, juce::Rectangle<float> body,
                                   const juce::String& windowCaption, float topHz, bool print)
    {
        const auto bx = body.getX(), by = body.getY(), bw = body.getWidth(), bh = body.getHeight();
        const auto captionBox =
            labelRect (bx + 18, by + 12, std::max (0.0f, bw - 36), std::min (std::max (0.0f, bh - 24), 38.0f));
        const ImpressionTickLabels labels {
            8.0f, 10.0f, -16.0f, 80.0f, 30.0f, 24.0f, std::max (24.0f, FigureText::minimumHeight())
        };
        drawImpressionFrequencyLabels (g, plane, topHz, labels, print, windowCaption, captionBox, 24.0f);
    }

    /** The height of the stems' legend row and the top of it in the body. */
    std::pair<float, float> stemsLegendRow (juce::Rectangle<float> body)
    {
        const auto usable = std::max (0.0f, body.getHeight() - 24.0f);
        const auto rh = std::min (usable, 32.0f);
        return { rh, body.getY() + 12 + usable - rh };
    }

    /** The plane in the body; on screen, where the stems' legend runs along the body's foot, a plane whose L, C and R
        would stand on the legend's row is placed above that row. */
    ImpressionPlane placeStemsPlaneAboveLegend (juce::Rectangle<float> body, int camera, bool print)
    {
        auto plane = placeStemsPlane (body, camera);

        if (print)
            return plane;

        const auto [rh, legendTop] = stemsLegendRow (body);
        const auto o = plane.side ? -34.0f : 8.0f;
        auto labelsBottom = 0.0f;

        for (const auto position : { 0.0f, 0.5f, 1.0f })
            labelsBottom = std::max (labelsBottom, plane.project (position, 0, 0).y + o + 30.0f);

        if (labelsBottom <= legendTop)
            return plane;

        return placeStemsPlane (body.withTrimmedBottom (std::min (body.getHeight(), labelsBottom - legendTop)), camera);
    }

    /** The row of the stems' swatches and names along the body's foot. */
    void drawStemsLegend (juce::Graphics& g, juce::Rectangle<float> body, const std::vector<SeriesGrid>& grids,
                          const FigureLook& look)
    {
        const auto bx = body.getX(), bw = body.getWidth();
        const auto [rh, top] = stemsLegendRow (body);
        std::vector<const FigureSeries*> entries;

        for (const auto& entry : grids)
            entries.push_back (entry.series);

        drawLegend (g, bx + 18, top, bw - 36, rh, 220.0f, entries, look);
    }
} // namespace

void drawStemsImpressionPanel (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<FigureSeries>& series,
                               const FigureSnapshot& snapshot, const FigureLook& look, const TerrainScale& scale)
{
    const auto& palette = look.palette();
    const juce::String noData ("No spatial data for the selected stem.");

    if (series.empty())
    {
        g.setColour (palette.secondaryText);
        text (g, noData, area, 22.0f, true, juce::Justification::centred);
        return;
    }

    const auto body = drawStemsPanelCard (g, area, series, look);
    const auto grids = stemImpressionGrids (series, snapshot, scale);

    if (grids.empty())
    {
        g.setColour (palette.secondaryText);
        text (g, noData, body, 22.0f, true, juce::Justification::centred);
        return;
    }

    const auto plane = placeStemsPlaneAboveLegend (body, snapshot.terrainCamera, look.print);
    const auto ui = look.isUiDark();
    const auto white = argb (0xFFFFFFFF);
    const auto faint = look.isDark() ? alpha (white, ui ? 0.23f : 0.15f) : alpha (argb (0xFF64748B), 0.22f);
    const auto strong = look.isDark() ? alpha (white, ui ? 0.96f : 0.84f) : alpha (argb (0xFF334155), 0.92f);
    const auto floorFill =
        look.isDark() ? alpha (argb (0xFF111820), ui ? 0.72f : 0.6f) : alpha (argb (0xFFE8EDF3), 0.84f);

    g.saveState();
    g.reduceClipRegion (body.toNearestInt());
    drawImpressionFloor (g, plane, floorFill, faint);

    for (const auto& entry : grids)
        drawStemSurface (g, plane, entry, series.size() == 1, snapshot, look);

    g.setColour (strong);
    drawStemsSideLabels (g, plane);
    drawStemsFrequencyLabels (g, plane, body, grids.front().window.caption,
                              impressionTopFrequency (grids.front().series->asset->spatialHeatmap), look.print);

    // in print the stems' legend row under the figure names them
    if (! look.print)
        drawStemsLegend (g, body, grids, look);

    g.restoreState();
}

void drawTerrainOverlayPanel (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<FigureSeries>& series,
                              const FigureSnapshot& snapshot, const juce::String& title, const FigureLook& look,
                              const TerrainScale& scale, float maxDurationSeconds)
{
    const auto& palette = look.palette();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    drawFigurePanelCard (g, area, look);

    // a title in two parts (" / ") too wide for its row is set on two lines, never cut
    const auto parts = FigureText::splitItems (title, " / ");
    const auto twoLines = parts.size() == 2 && FigureText::width (title, 24.0f, true) > w - 32.0f;
    const auto lineHeight = std::max (24.0f, FigureText::minimumHeight()) * 1.1f;
    const auto th = std::min (h, twoLines ? 2.0f * lineHeight + 4.0f : 42.0f);
    g.setColour (palette.ink);

    if (twoLines)
    {
        text (g, parts[0] + " /", rect (x + 16, y + 3, w - 32, lineHeight), 24.0f, true,
              juce::Justification::centredLeft);
        text (g, parts[1], rect (x + 16, y + 3 + lineHeight, w - 32, lineHeight), 24.0f, true,
              juce::Justification::centredLeft);
    }
    else
    {
        text (g, title, rect (x + 16, y, w - 32, th), 24.0f, true, juce::Justification::centredLeft);
    }

    const auto body = rect (x + 24, y + th + 16, w - 48, h - th - 32);
    const auto bx = body.getX(), by = body.getY(), bw = body.getWidth(), bh = body.getHeight();
    FigureTextLog::noteScene (body);

    if (series.empty())
    {
        g.setColour (palette.secondaryText);
        text (g, "No 2.5D terrain data for the selected source.", body, 22.0f, true, juce::Justification::centred);
        return;
    }

    fillShadedBody (g, body, look, 0.12f, 0.18f, 0.28f);

    // the legend takes a row along the body's top and the terrain the rest, so no swatch lands on the time
    // labels along the terrain's front edge
    const auto rh = std::min (std::max (0.0f, bh - 28.0f), 34.0f);
    // the time labels stand left of the terrain's front corner: room for them inside the body
    const auto labelRoom = 28.0f + FigureText::width ("0.0s", std::max (24.0f, FigureText::minimumHeight()), true);
    const auto terrain =
        rect (bx + 12 + labelRoom, by + 10 + rh + 6, bw - 24 - labelRoom, std::max (0.0f, bh - 26 - rh));
    const SpatialHeatmap none;
    const auto& first = series.front().asset != nullptr ? series.front().asset->spatialHeatmap : none;
    const auto single = series.size() == 1;

    drawTerrainFrame (g, terrain, first, maxDurationSeconds, look, snapshot.terrainCamera, snapshot.terrainTimeReversed,
                      true, false);

    for (const auto& s : series)
    {
        if (s.asset == nullptr)
            continue;

        drawTerrainSurface (g, terrain, s.asset->spatialHeatmap, s.asset->sampleRate, maxDurationSeconds, look,
                            snapshot.terrainCamera, snapshot.terrainTimeReversed, scale, snapshot.bandHighlight,
                            s.colour, single ? 0.26f : 0.42f, single ? 0.92f : 0.58f, false, true);
    }

    drawTerrainFrame (g, terrain, first, maxDurationSeconds, look, snapshot.terrainCamera, snapshot.terrainTimeReversed,
                      false, true);

    std::vector<const FigureSeries*> entries;

    for (const auto& s : series)
        entries.push_back (&s);

    // in print the stems' legend row under the figure names them, and this row keys the terrain's levels
    if (! look.print)
        drawLegend (g, bx + 18, by + 8, bw - 36, rh, 260.0f, entries, look);
    else
        drawTerrainLevelKey (g, rect (bx + 18, by + 8, bw - 36, rh), scale, look);
}

namespace
{
    /** The stems with a spatial image beside the bounce a sub-view compares them with, on one dB scale. */
    struct StemsBesideBounce
    {
        std::unique_ptr<Asset> autoBounce; // the automatic bounce the bounce series shows, when there is one
        std::vector<FigureSeries> stems, bounce, together;
        TerrainScale scale;
    };

    StemsBesideBounce stemsBesideBounce (const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot,
                                         const FigureLook& look)
    {
        StemsBesideBounce views;
        views.stems = seriesWithSpatialImage (series);
        views.bounce = layerFitBounceSeries (series, snapshot, look, views.autoBounce);

        views.together = views.stems;
        views.together.insert (views.together.end(), views.bounce.begin(), views.bounce.end());
        views.scale = layerFitTerrainScale (views.together, snapshot);
        return views;
    }
} // namespace

void drawLayerFitSpatialView (juce::Graphics& g, juce::Rectangle<float> left, juce::Rectangle<float> right,
                              const FigureSnapshot& snapshot, const std::array<const Asset*, 3>& stems,
                              const std::array<juce::String, 3>& stemLabels, const FigureLook& look)
{
    const auto views = stemsBesideBounce (buildStemSeries (stems, stemLabels, look), snapshot, look);

    drawStemsImpressionPanel (g, left, views.stems, snapshot, look, views.scale);
    drawStemsImpressionPanel (g, right, views.bounce, snapshot, look, views.scale);
}

void drawLayerFitTerrainView (juce::Graphics& g, juce::Rectangle<float> left, juce::Rectangle<float> right,
                              const FigureSnapshot& snapshot, const std::vector<FigureSeries>& series,
                              const juce::String& bounceTitle, const FigureLook& look)
{
    const auto views = stemsBesideBounce (series, snapshot, look);
    const auto longest = longestHeatmapDuration (views.together);

    drawTerrainOverlayPanel (g, left, views.stems, snapshot, "Selected Stems / 2.5D Time-Frequency-Energy", look,
                             views.scale, longest);
    drawTerrainOverlayPanel (g, right, views.bounce, snapshot, bounceTitle, look, views.scale, longest);
}

} // namespace veldranix::audio_doctor
