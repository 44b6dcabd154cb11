/*
 * Draws the cells of a layer-fit result as bars over a perspective plane, with time along one
 * axis, frequency bands along the other and level as height. The panel function works out one dB
 * range, then draws in painter's order: frame, bars, risk marks for the stems panel, and the tick
 * labels last so that bars cannot hide them. Each drawing step builds the same plane mapping from
 * the plot, result, camera and time direction, so all of them must be given equal values or bars,
 * marks and ticks drift apart. The extent of both axes comes from the last frame of cells, while
 * the bars come from the whole list. Long loops poll for a stop request and leave early, so a
 * cancelled figure may be partly drawn.
 */
#include "audio_doctor/figures/CriticalBandTerrain.h"

#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/LayerFitSupport.h"
#include "audio_doctor/figures/TerrainRenderer.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    // Turns seconds and band edges into fractions of the plane and those into screen points. The
    // duration comes from layerFitDuration, which is never below 0.001, so the division by it is
    // defined.
    struct PlaneMapping
    {
        juce::Rectangle<float> plot;
        int camera;
        bool timeReversed;
        float duration;
        int bands;

        // The result is not clamped here; span does that. With a duration of 4 s, 1 s gives 0.25,
        // or 0.75 when time is reversed.
        float timeFraction (float seconds) const noexcept
        {
            const auto t = seconds / duration;
            return timeReversed ? 1.0f - t : t;
        }

        // Takes an edge number, not a band number: band b lies between edges b and b + 1. With 12
        // bands, band 3 runs from 0.25 to 0.333.
        float bandPosition (int edge) const noexcept { return (float) edge / (float) std::max (bands, 1); }

        juce::Point<float> point (float t, float v, float z) const noexcept
        {
            return projectTerrainPoint (plot, t, v, z, camera);
        }

        /** Time span K..S of a cell on the plane, the earlier edge first. */
        std::pair<float, float> span (const LayerFitCell& cell) const noexcept
        {
            return span (cell.timeStartSeconds, cell.timeEndSeconds);
        }

        /** The same for a cell from startSeconds to endSeconds. */
        std::pair<float, float> span (float startSeconds, float endSeconds) const noexcept
        {
            auto a0 = timeFraction (startSeconds), a1 = timeFraction (endSeconds);

            // Mirroring turns the start into the later fraction, so the pair is swapped back. A
            // cell from 1 s to 2 s of 4 s gives 0.75 and 0.5, which become 0.5 and 0.75.
            if (timeReversed)
                std::swap (a0, a1);

            const auto k = clamp01 (a0);
            // A very short cell is widened to 0.001 so that it still has an extent to draw. That
            // widening is not held to 1, so a cell starting exactly at the far edge can reach
            // 1.001.
            const auto s = a1 < k + 0.001f ? k + 0.001f : std::min (a1, 1.0f);
            return { k, s };
        }
    };

    PlaneMapping mappingFor (juce::Rectangle<float> plot, const LayerFitResult& result, int camera, bool timeReversed)
    {
        // The values follow the order of the struct's fields. Each call scans the last frame
        // twice, so callers build the mapping once and keep it for their loops.
        return { plot, camera, timeReversed, layerFitDuration (result), layerFitBandCount (result) };
    }

    // Height of a level within the dB range, 0 to 1. Clamping before the power keeps its base from
    // going negative, and the divisor is at least 1 dB. The exponent lifts the middle: halfway
    // through the range gives about 0.55.
    float normalisedLevel (float db, std::pair<float, float> range) noexcept
    {
        return std::pow (clamp01 ((db - range.first) / std::max (range.second - range.first, 1.0f)), 0.86f);
    }

    float geometricCentre (const LayerFitCell& cell) noexcept
    {
        // Edges of 100 Hz and 400 Hz give 200 Hz. The product is kept at 1 or more, so a band
        // starting at 0 Hz gets 1 Hz.
        return std::sqrt (std::max (cell.frequencyLowHz * cell.frequencyHighHz, 1.0f));
    }

    // Butt caps end the line flush at a and b, so an edge does not stick out past its bar.
    void strokeSegment (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width)
    {
        juce::Path path;
        path.startNewSubPath (a);
        path.lineTo (b);
        strokeSmallPath (g, path,
                         juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
} // namespace

// Latest end time among the cells of the last frame, which relies on the list being in time order.
// The starting value of 0.001 s is what callers get when no cell ends later, and it keeps their
// divisions by the duration valid.
float layerFitDuration (const LayerFitResult& result) noexcept
{
    float d = 0.001f;
    LayerFitCells::Reader reader (result.cells);

    for (auto i = result.cells.lastFrameStart(); i < result.cells.size(); ++i)
        d = std::max (d, reader.at (i).timeEndSeconds);

    return d;
}

// One more than the highest band index in the last frame, and at least 1. A cell of an earlier
// frame with a higher index does not widen the plane; drawBandTerrainSeries leaves such a cell
// out.
int layerFitBandCount (const LayerFitResult& result) noexcept
{
    int n = 0;
    LayerFitCells::Reader reader (result.cells);

    for (auto i = result.cells.lastFrameStart(); i < result.cells.size(); ++i)
        n = std::max (n, reader.at (i).bandIndex + 1);

    return std::max (n, 1);
}

// Slot 0 and every index other than 1 and 2 read the first stem.
float stemDensityDb (const LayerFitCell& cell, int stemIndex) noexcept
{
    switch (stemIndex)
    {
        case 1:
            return cell.energyDensityStem2Db;
        case 2:
            return cell.energyDensityStem3Db;
        default:
            return cell.energyDensityStem1Db;
    }
}

// The range reaches from 72 dB below the loudest density to 3 dB above it, so a loudest value of
// -10 dB gives -82 to -7. The loudest bar then stands at about 0.97 of full height, leaving a
// little headroom. The stems in the series list count even when the bounce is included.
std::pair<float, float> layerFitDbRange (const LayerFitResult& result, const std::vector<FigureSeries>& series,
                                         bool includeBounce) noexcept
{
    if (result.cells.empty())
        return { -72.0f, 3.0f };

    float m = -120.0f;
    size_t read = 0;

    for (const auto& cell : result.cells)
    {
        // After a stop request the range covers just the cells read so far.
        if (++read % 4096 == 0 && FigureProgress::stopRequested())
            break;

        if (includeBounce)
            m = std::max (m, cell.mixDensityDb);

        for (const auto& s : series)
            m = std::max (m, stemDensityDb (cell, s.seriesIndex));
    }

    // A loudest value at or below -119 dB counts as silence and gets the fixed range, which keeps
    // the scale from sinking to the floor of -120.
    if (m > -119.0f)
        return { m - 72.0f, m + 3.0f };

    return { -72.0f, 3.0f };
}

namespace
{
    // One pass over the frame's ticks: the time ticks along the front edge and the band ticks along the left one.
    template <typename TimeTick, typename BandTick>
    void forEachTerrainTick (const LayerFitResult& result, juce::Rectangle<float> plot, int camera, bool timeReversed,
                             TimeTick&& timeTick, BandTick&& bandTick)
    {
        const auto map = mappingFor (plot, result, camera, timeReversed);
        auto p = [&] (float t, float v) { return map.point (t, v, 0.0f); };
        const auto d = map.duration;

        // the ticks at round times (at most four intervals); the far end is an outer line without a label when
        // no tick falls on it
        const auto duration = std::max (d, 0.001f);
        const auto step = timeTickStep (duration, 4);
        auto endTicked = false;

        for (const auto seconds : timeTicks (duration, 4))
        {
            const auto fraction = std::clamp (seconds / duration, 0.0f, 1.0f);
            const auto u = timeReversed ? 1.0f - fraction : fraction;
            // Remembers whether a round tick already lies on the end of the time axis, so that the
            // far line is not drawn twice.
            endTicked = endTicked || fraction > 0.999f;
            timeTick (p (u, 0), p (u, 1), seconds, step, fraction < 0.001f || fraction > 0.999f, true);
        }

        // With a last tick at 4 s of 4.5 s the fraction is 0.889, so the outer line is added here
        // and flagged as unlabelled. On a reversed axis the end of time lies at 0.
        if (! endTicked)
        {
            const auto u = timeReversed ? 0.0f : 1.0f;
            timeTick (p (u, 0), p (u, 1), duration, step, true, false);
        }

        const auto n = map.bands;
        // Integer division aims at about five intervals: 24 bands give a step of 4. Fewer than 10
        // bands give a step of 1, which also keeps the loop below from running with a step of 0.
        auto bandStep = n / 5;

        if (bandStep < 2)
            bandStep = 1;

        for (int s = 0; s <= n; s += bandStep)
        {
            const auto v = (float) s / (float) std::max (n, 1);
            // Ticks stand on band edges but carry one-based band numbers. With 24 bands, edge 0 is
            // band 1 and edge 4 is band 5; edge 24 has no band above it and takes the number 24.
            bandTick (p (0, v), p (1, v), std::min (s, n - 1) + 1, s == 0 || s >= n);
        }
    }
} // namespace

// Draws the four outer edges, then the tick lines across the plane at height 0. It has to run
// before the bars, which are painted over it.
void drawBandTerrainFrame (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                           const FigureLook& look, int camera, bool timeReversed)
{
    const auto ui = look.isUiDark();
    const auto white = argb (0xFFFFFFFF);
    const auto edge = look.isDark() ? alpha (white, ui ? 0.58f : 0.40f) : argb (0x7564748B);
    const auto grid = look.isDark() ? alpha (white, ui ? 0.26f : 0.18f) : argb (0x5794A3B8);
    const auto map = mappingFor (plot, result, camera, timeReversed);
    auto p = [&] (float t, float v) { return map.point (t, v, 0.0f); };

    g.setColour (edge);
    g.drawLine ({ p (0, 0), p (1, 0) }, 1.35f);
    g.drawLine ({ p (0, 0), p (0, 1) }, 1.15f);
    g.drawLine ({ p (0, 1), p (1, 1) }, 1.0f);
    g.drawLine ({ p (1, 0), p (1, 1) }, 1.0f);

    g.setColour (grid);
    forEachTerrainTick (
        result, plot, camera, timeReversed,
        [&] (juce::Point<float> a, juce::Point<float> b, float, float, bool outer, bool) {
        g.drawLine ({ a, b }, outer ? 1.0f : 0.68f);
        },
        [&] (juce::Point<float> a, juce::Point<float> b, int, bool outer) {
        g.drawLine ({ a, b }, outer ? 1.0f : 0.68f);
    });
}

// Places the labels first come, first served. Time ticks are visited before band ticks, so where
// the two axes meet it is the band label that gives way.
void drawBandTerrainLabels (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                            const FigureLook& look, int camera, bool timeReversed)
{
    const auto label = look.palette().secondaryText;
    const auto plate = look.palette().panelFill.withAlpha (0.82f);

    // drawn after the bars, each on a plate of the panel's colour, so a bar standing in front of a tick leaves it
    // readable; one that would print over an earlier one (in print, where the labels are larger, or on a small
    // screen figure, where the time and band labels meet at the front corner) is left out
    std::vector<juce::Rectangle<float>> placed;

    const auto tick = [&] (const juce::String& s, juce::Rectangle<int> area, juce::Justification justification)
    {
        const auto width = FigureText::width (s, 18.0f, true) + 8.0f;
        auto box = area.toFloat().withSizeKeepingCentre (width, 22.0f);

        // The text is right-aligned in its area, so the plate moves from the centre to the right
        // edge to stay behind it.
        if (justification == juce::Justification::centredRight)
            box.setX ((float) area.getRight() - width);

        {
            // The collision test uses a box that grows with the minimum text height, while the
            // plate drawn below keeps its height of 22.
            const auto ink =
                box.withSizeKeepingCentre (box.getWidth(), std::max (22.0f, 1.1f * FigureText::minimumHeight()));

            if (std::any_of (placed.begin(), placed.end(), [&] (const auto& other) { return other.intersects (ink); }))
                return;

            placed.push_back (ink);
        }

        g.setColour (plate);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (label);
        text (g, s, area, 18.0f, true, justification);
    };

    // Along a time axis that runs into the depth, the labels after the front corner's stand in a column left of that
    // corner, each at its time's height: the bars rise from the axis over the room right of it, so a label under its
    // own point of the axis would sit on them.
    const auto map = mappingFor (plot, result, camera, timeReversed);
    const auto axisStart = map.point (0.0f, 0.0f, 0.0f), axisEnd = map.point (1.0f, 0.0f, 0.0f);
    // The axis counts as running into the depth when its screen rise exceeds its run: from (100,
    // 400) to (160, 250) it rises 150 over 60.
    const auto intoDepth = std::abs (axisEnd.y - axisStart.y) > std::abs (axisEnd.x - axisStart.x);
    const auto column = std::min (axisStart.x, axisEnd.x);
    // Screen y grows downwards, so the larger value is the front corner.
    const auto frontY = std::max (axisStart.y, axisEnd.y);

    forEachTerrainTick (
        result, plot, camera, timeReversed,
        [&] (juce::Point<float> at, juce::Point<float>, float seconds, float step, bool, bool labelled)
        {
        if (! labelled)
            return;
        // The one pixel of tolerance keeps the label of the front corner itself under the axis.
        // The others end 12 pixels left of the column.
        if (intoDepth && at.y < frontY - 1.0f)
            tick (formatTimeTick (seconds, step),
                  juce::Rectangle<int> ((int) column - 12 - 88, (int) at.y - 13, 88, 26),
                  juce::Justification::centredRight);
        else
            tick (formatTimeTick (seconds, step), juce::Rectangle<int> ((int) at.x - 44, (int) at.y + 10, 88, 26),
                  juce::Justification::centred);
        },
        [&] (juce::Point<float> at, juce::Point<float>, int band, bool)
        {
        tick ("B" + juce::String (band), juce::Rectangle<int> ((int) at.x - 62, (int) at.y - 12, 54, 24),
              juce::Justification::centredRight);
    });
}

// Draws one series, or the bounce when isBounce is set, in two passes: the cells are first sorted
// into bands, then painted band by band. Bounce bars in focus also shift towards green with
// positive mix gain, by gain / 18 up to a limit of 0.32, which is reached at 5.76 dB.
void drawBandTerrainSeries (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                            const FigureSeries& series, bool isBounce, const FigureLook& look, int camera,
                            bool timeReversed, std::pair<float, float> range, const BandHighlightSettings& bands)
{
    const auto ui = look.isUiDark();
    const auto edge = look.isDark() ? alpha (argb (0xFFFFFFFF), ui ? 0.44f : 0.30f) : argb (0x42111827);
    const auto map = mappingFor (plot, result, camera, timeReversed);
    const auto n = map.bands;

    // what each bar needs of its cell, grouped by band, each group in list order
    struct Bar
    {
        float startSeconds, endSeconds, db, mixGainDb, centreHz;
    };
    // Grouping reads the cell list once; picking out each band while drawing would need a full
    // scan per band.
    std::vector<std::vector<Bar>> byBand ((size_t) n);
    const auto progress = FigureProgress::current();
    const auto cellCount = (float) std::max<size_t> (result.cells.size(), 1);
    size_t read = 0;

    for (const auto& cell : result.cells)
    {
        if (++read % 4096 == 0)
        {
            if (FigureProgress::stopRequested())
                return;
            // Reading takes the first 30 percent of the progress and drawing the rest.
            progress.set (0.3f * (float) read / cellCount);
        }

        // The band count comes from the last frame alone, so an index from another frame may
        // exceed it and would write outside byBand.
        if (cell.bandIndex >= 0 && cell.bandIndex < n)
            byBand[(size_t) cell.bandIndex].push_back (
                { cell.timeStartSeconds, cell.timeEndSeconds,
                  isBounce ? cell.mixDensityDb : stemDensityDb (cell, series.seriesIndex), cell.mixGainDb,
                  geometricCentre (cell) });
    }

    size_t drawn = 0;

    // The highest band is painted first, so bars of lower bands cover those behind them.
    for (int b = n - 1; b >= 0; --b)
    {
        const auto m = map.bandPosition (b), l = map.bandPosition (b + 1);
        const auto c = (m + l) / 2.0f;

        for (const auto& bar : byBand[(size_t) b])
        {
            if (++drawn % 256 == 0)
            {
                if (FigureProgress::stopRequested())
                    return;
                progress.set (0.3f + 0.7f * (float) drawn / cellCount);
            }

            const auto db = bar.db;
            const auto centreHz = bar.centreHz;
            const auto inFocus = isFrequencyInFocus (bands, centreHz);
            auto level = normalisedLevel (db, range);

            // Bars outside the focus are lowered before the cutoff below, so faint ones vanish
            // sooner: a level of 0.02 becomes 0.0124 and is skipped.
            if (! inFocus)
                level *= 0.62f;

            if (level < 0.014f)
                continue;

            const auto [k, s] = map.span (bar.startSeconds, bar.endSeconds);

            juce::Colour colour;
            float fillAlpha;

            if (inFocus)
            {
                // Louder bars are mixed further towards white, so level shows in the colour as
                // well as in the height.
                colour = towards (series.colour, argb (0xFFFFFFFF), (look.isDark() ? 0.32f : 0.18f) * level);
                // Higher bands are darkened more, from 0.1 at the lowest position up to 0.28 at
                // the highest. A light look applies 18 percent of that.
                const auto q = 0.18f * c + 0.1f;
                colour = towards (colour, argb (0xFF000000), look.isDark() ? q : 0.18f * q);

                // the bars keep their series' hue, as its swatch shows it; the highlight shows in the dimmed bars
                // outside the active bands

                if (isBounce)
                    colour = towards (colour, argb (0xFF7DDC8A),
                                      std::clamp (std::max (bar.mixGainDb, 0.0f) / 18.0f, 0.0f, 0.32f));

                fillAlpha = look.isDark() ? 0.28f * level + 0.54f : 0.24f * level + 0.5f;
            }
            else
            {
                colour = outOfBandCellColour (look, level, c);
                fillAlpha = look.isDark() ? 0.14f * level + 0.12f : 0.12f * level + 0.16f;
            }

            // A bar is a single flat quad with all four corners at its level; no side faces are
            // drawn.
            const auto a = map.point (k, m, level), bPoint = map.point (s, m, level);
            g.setColour (alpha (colour, fillAlpha));
            fillSmallPath (g, quadPath (a, bPoint, map.point (s, l, level), map.point (k, l, level)));

            // Low bars get no edge line, which would otherwise outweigh their fill. The line runs
            // along the lower band edge.
            if (level > 0.2f)
            {
                g.setColour (edge.withMultipliedAlpha (inFocus ? 0.65f * level + 0.45f : 0.18f * level + 0.1f));
                strokeSegment (g, a, bPoint, inFocus ? 0.85f * level + 0.55f : 0.35f * level + 0.35f);
            }
        }
    }
}

// Marks cells with notable masking or fusion by a translucent upright strip and a line along its
// top. With a single source there is nothing to interact, so nothing is drawn.
void drawBandTerrainRiskMarks (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                               const FigureLook& look, int camera, bool timeReversed, std::pair<float, float> range,
                               const BandHighlightSettings& bands)
{
    if (result.summary.sourceCount <= 1)
        return;

    const auto map = mappingFor (plot, result, camera, timeReversed);
    size_t read = 0;

    for (const auto& cell : result.cells)
    {
        if (++read % 256 == 0 && FigureProgress::stopRequested())
            return;

        // Either value reaching its own threshold is enough to keep the cell.
        if (cell.maskingRiskIndex < 0.22f && cell.fusionTendency < 0.28f)
            continue;

        const auto centreHz = geometricCentre (cell);

        if (! isFrequencyInFocus (bands, centreHz))
            continue;

        // The loudest of the three stem densities sets the height, whichever series the panel
        // shows.
        const auto loudest =
            std::max ({ cell.energyDensityStem1Db, cell.energyDensityStem2Db, cell.energyDensityStem3Db });
        // The mark sits 0.04 above the level of the loudest stem so that its top line clears the
        // bar: 0.5 becomes 0.54. Quiet cells still get 0.06, and the cap at 1 removes the gap for
        // the very loudest.
        const auto height = std::clamp (normalisedLevel (loudest, range) + 0.04f, 0.06f, 1.0f);
        const auto [k, s] = map.span (cell);
        const auto c = (map.bandPosition (cell.bandIndex) + map.bandPosition (cell.bandIndex + 1)) / 2.0f;
        const auto r = clamp01 (cell.maskingRiskIndex), f = clamp01 (cell.fusionTendency);
        const auto strength = std::max (r, f);
        // Fusion moves the red towards violet, by at most 55 percent.
        const auto colour =
            tintForBand (towards (argb (0xFFFF365F), argb (0xFFC77DFF), 0.55f * f), bands, centreHz, look, strength);

        const auto top0 = map.point (k, c, height), top1 = map.point (s, c, height);
        g.setColour (alpha (colour, 0.22f * strength + 0.1f));
        // The strip stands on the centre line of the band and stops at 16 percent of its height,
        // so a mark of height 0.5 ends at 0.08 above the plane.
        fillSmallPath (g, quadPath (top0, top1, map.point (s, c, 0.16f * height), map.point (k, c, 0.16f * height)));
        g.setColour (alpha (colour, 0.4f * strength + 0.38f));
        strokeSegment (g, top0, top1, 2.1f * strength + 0.8f);
    }
}

// Draws the card, title and terrain of one panel, either the stems over each other or the bounce.
// Both kinds need a non-empty series list and otherwise show a message.
void drawCriticalBandTerrainPanel (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                                   const std::vector<FigureSeries>& series, bool bounceSide, const juce::String& title,
                                   const FigureLook& look, int camera, bool timeReversed,
                                   const BandHighlightSettings& bands)
{
    const auto& palette = look.palette();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    drawFigurePanelCard (g, area, look);

    const auto th = std::min (h, 42.0f);
    g.setColour (palette.ink);
    text (g, title, rect (x + 16, y, w - 32, th), 24.0f, true, juce::Justification::centredLeft);

    // The plot starts 16 below the title row and ends 16 above the bottom of the panel: a height
    // of 400 leaves 326.
    const auto plot = rect (x + 24, y + th + 16, w - 48, h - th - 32);
    FigureTextLog::noteScene (plot);

    if (series.empty())
    {
        g.setColour (palette.secondaryText);
        text (g, bounceSide ? "Auto Bounce needs at least one selected stem." : "No selected stem is available.", plot,
              22.0f, true, juce::Justification::centred);
        return;
    }

    // One range serves all series of the panel, so their bar heights can be compared.
    const auto range = layerFitDbRange (result, series, bounceSide);
    drawBandTerrainFrame (g, plot, result, look, camera, timeReversed);

    if (bounceSide)
    {
        // The index 0 has no effect here, because the bounce flag makes the bars read the mix
        // density instead of a stem's.
        const FigureSeries bounce { nullptr, "Auto Bounce", layerFitBounceColour (look), 0 };
        drawBandTerrainSeries (g, plot, result, bounce, true, look, camera, timeReversed, range, bands);
        drawBandTerrainLabels (g, plot, result, look, camera, timeReversed);
        return;
    }

    // each series takes its share of the panel's progress
    const auto progress = FigureProgress::current();

    for (size_t i = 0; i < series.size(); ++i)
    {
        // While this scope lives, the progress set inside drawBandTerrainSeries fills this series'
        // share: with three series, the second covers one third to two thirds. The parts are taken
        // from the panel's own progress, fetched before the loop, so they do not nest.
        const FigureProgress::Scope share (
            progress.part ((float) i / (float) series.size(), (float) (i + 1) / (float) series.size()));
        drawBandTerrainSeries (g, plot, result, series[i], false, look, camera, timeReversed, range, bands);
    }

    // The marks follow the last series, as a later one would paint over them.
    drawBandTerrainRiskMarks (g, plot, result, look, camera, timeReversed, range, bands);
    drawBandTerrainLabels (g, plot, result, look, camera, timeReversed);
}

} // namespace veldranix::audio_doctor
