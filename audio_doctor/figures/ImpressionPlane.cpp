/*
 * Turns a heatmap's time-frequency cells into a grid of frequency by left-right position and draws
 * it as a raised surface in a simple oblique projection. A time window is chosen first, the cells
 * inside it are spread over the grid's columns as bell curves, and the sum is scaled to its own
 * peak. drawImpressionPanel runs the whole chain: card, grid, plane, then floor, surface, front
 * wall, ridges and labels, each painted over the one before. ImpressionPlane::project places all
 * of them, so its camera and its place in the panel must be set before anything is drawn.
 */
#include "audio_doctor/figures/ImpressionPlane.h"

#include "audio_doctor/figures/FigureTextLog.h"

#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/TerrainRenderer.h"
#include "audio_doctor/figures/TimeWindow.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    juce::String seconds2 (float value) { return formatFixed (value, 2); }

    // At least 1 ms, which also keeps the clamps below valid: std::clamp needs its lower limit no
    // greater than its upper one, and the attack window clamps between 0.001 and this value.
    float durationOf (const SpatialHeatmap& heatmap) noexcept
    {
        return std::max ((float) heatmap.durationSeconds, 0.001f);
    }

    void strokePolyline (juce::Graphics& g, const juce::Path& path, float width)
    {
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Kept in ascending order: labels are placed in this order and an overlapping one is dropped,
    // so the lower frequency wins.
    constexpr int frequencyTicks[] = { 100, 500, 1000, 2000, 5000, 10000, 20000 };
} // namespace

// Call this before place, which picks its proportions from side and high.
void ImpressionPlane::setCamera (int camera) noexcept
{
    side = isSideCamera (camera);
    high = isHighCamera (camera);
}

// The front view runs position across and frequency into the depth; the side view swaps the two.
// Width shrinks with depth around the plane's middle: at the back edge of a low camera e is 0.88,
// so the edge spans 0.06 to 0.94 of planeWidth, then moves right by xShift. Height only lifts the
// point, and is held to 0..1 so that no value can rise above heightScale.
juce::Point<float> ImpressionPlane::project (float position, float frequency, float height) const noexcept
{
    const auto a = side ? frequency : position;
    const auto d = side ? position : frequency;
    const auto e = 1.0f - (high ? 0.18f : 0.12f) * d;

    return { planeWidth * a * e + xOrigin + d * xShift + (1.0f - e) * planeWidth * 0.5f,
             baseline - d * depthHeight - clamp01 (height) * heightScale };
}

// The fractions keep the projected plane inside the given box. In the low front view the back
// right corner lies at 0.065 + 0.155 + 0.94 * 0.72, about 0.90 of the width, and a full peak at
// the back reaches 0.965 - 0.48 - 0.31 = 0.175 of the height below the top. With the high camera
// that peak comes to 0.085, so raising depthHeight or heightScale soon uses up the room.
void ImpressionPlane::place (float left, float top, float width, float height) noexcept
{
    planeWidth = width * (side ? 0.82f : 0.72f);
    xShift = width * (side ? 0.105f : 0.155f);
    xOrigin = left + width * (side ? 0.04f : 0.065f);
    depthHeight = height * (high ? 0.54f : 0.48f);
    heightScale = height * (high ? 0.34f : 0.31f);
    baseline = top + height - 0.035f * height;
}

// Follows one frequency row over all positions, and overwrites crest with the row's highest value
// so the caller can skip a flat row or weight its line without reading the grid again.
juce::Path ImpressionPlane::rowRidge (const ImpressionGrid& grid, int row, float& crest) const
{
    constexpr float lastRow = (float) (ImpressionGrid::rows - 1), lastColumn = (float) (ImpressionGrid::columns - 1);
    juce::Path line;
    crest = 0.0f;

    for (int i = 0; i < ImpressionGrid::columns; ++i)
    {
        const auto point = project ((float) i / lastColumn, (float) row / lastRow, grid.at (row, i));
        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
        crest = std::max (crest, grid.at (row, i));
    }

    return line;
}

juce::Path ImpressionPlane::columnRidge (const ImpressionGrid& grid, int column, float& crest) const
{
    constexpr float lastRow = (float) (ImpressionGrid::rows - 1), lastColumn = (float) (ImpressionGrid::columns - 1);
    juce::Path line;
    crest = 0.0f;

    for (int r = 0; r < ImpressionGrid::rows; ++r)
    {
        const auto point = project ((float) column / lastColumn, (float) r / lastRow, grid.at (r, column));
        if (r == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
        crest = std::max (crest, grid.at (r, column));
    }

    return line;
}

SpatialWindow timeWindowRange (const SpatialHeatmap& heatmap, int window)
{
    const auto dur = durationOf (heatmap);
    // A tail start outside the sound is pulled to its nearest end, so the windows below stay
    // ordered within 0..dur.
    const auto ts = std::clamp ((float) heatmap.tailStartSeconds, 0.0f, dur);

    switch (window)
    {
        case attack:
            return { 0.0f, std::clamp (ts, 0.001f, dur), "Attack 0-" + seconds2 (ts) + "s" };

        case body:
        {
            // The body takes the first 42 % of what follows the tail start, and the tail window
            // starts at the same point, so the two overlap. With a 3 s sound and a tail start at 1
            // s, the body is 1.00-1.84 s and the tail 1.00-3.00 s.
            const auto end = std::clamp (ts + 0.42f * (dur - ts), ts, dur);
            return { ts, end, "Body " + seconds2 (ts) + "-" + seconds2 (end) + "s" };
        }

        case tail:
            return { ts, dur, "Tail " + seconds2 (ts) + "-" + seconds2 (dur) + "s" };

        default:
            return { 0.0f, dur, "Full 0-" + seconds2 (dur) + "s" };
    }
}

// A negative time means no position was chosen and gives the full window. Otherwise the window is
// centred on the time and 8.5 % of the duration wide, within 0.08 to 0.42 s: for a 2 s sound at 1
// s it is 0.17 s wide and runs from 0.915 to 1.085 s. Near either end it is cut off, not shifted,
// so a time past the end of that sound reads only 1.915-2 s.
SpatialWindow timePositionWindow (const SpatialHeatmap& heatmap, float seconds)
{
    if (seconds < 0.0f)
        return timeWindowRange (heatmap, full);

    const auto dur = durationOf (heatmap);
    const auto width = std::clamp (0.085f * dur, 0.08f, 0.42f);
    const auto tt = std::min (dur, seconds);
    const auto start = std::clamp (tt - width / 2.0f, 0.0f, dur);
    const auto end = start + 0.001f > tt + width / 2.0f ? start + 0.001f : std::min (dur, tt + width / 2.0f);

    return { start, end, "Time " + seconds2 (tt) + "s | window " + seconds2 (start) + "-" + seconds2 (end) + "s" };
}

SpatialWindow customSpatialWindow (const SpatialHeatmap& heatmap, float start, float end, const juce::String& caption)
{
    const auto dur = durationOf (heatmap);
    SpatialWindow w;
    w.startSeconds = std::clamp (start, 0.0f, dur);
    // An end at or before the start still gives a 1 ms window. When the start is clamped to the
    // very end of the sound, that window reaches 1 ms past it.
    w.endSeconds = end < w.startSeconds + 0.001f ? w.startSeconds + 0.001f : std::min (dur, end);
    w.caption =
        caption.isNotEmpty() ? caption : "Window " + seconds2 (w.startSeconds) + "-" + seconds2 (w.endSeconds) + "s";
    return w;
}

float impressionTopFrequency (const SpatialHeatmap& heatmap) noexcept
{
    return heatmap.maxFrequencyHz > 0.0f ? heatmap.maxFrequencyHz : 20000.0f;
}

float impressionFrequencyFraction (float hz, float topHz) noexcept
{
    // The top is held at 125 Hz or more so that the logarithm divided by stays above zero. On a 20
    // kHz scale 1000 Hz gives log 10 / log 200, about 0.435; anything at or below 100 Hz gives 0.
    const auto mh = std::max (topHz, 125.0f);
    return clamp01 (std::log (std::max (100.0f, std::min (mh, hz)) / 100.0f) / std::log (mh / 100.0f));
}

// The values are relative to the loudest point of this one grid, so the peak is 1 whatever scale
// is passed; the scale only shapes how quieter cells compare with it. A heatmap that is not valid
// or has no cells returns an all-zero grid and leaves windowUsed as the caller passed it.
ImpressionGrid buildImpressionGrid (const SpatialHeatmap& heatmap, int timeWindow, float timePositionSeconds,
                                    float windowStartSeconds, float windowEndSeconds, const TerrainScale& scale,
                                    const BandHighlightSettings& bands, bool ignoreBands, SpatialWindow& windowUsed)
{
    ImpressionGrid grid;

    if (! heatmap.valid || heatmap.cells.empty())
        return grid;

    // An explicit window wins over a time position, and a time position over the named window. An
    // explicit window counts only when its start is not negative and lies before its end.
    if (windowStartSeconds >= 0.0f && windowStartSeconds < windowEndSeconds)
        windowUsed = customSpatialWindow (heatmap, windowStartSeconds, windowEndSeconds, {});
    else if (timePositionSeconds >= 0.0f)
        windowUsed = timePositionWindow (heatmap, timePositionSeconds);
    else
        windowUsed = timeWindowRange (heatmap, timeWindow);

    const auto floorDb = scale.valid ? scale.floorDb : heatmap.floorDb;
    const auto ceilingDb = scale.valid ? scale.ceilingDb : heatmap.ceilingDb;
    // At least 1 dB, so a floor and ceiling that are equal or reversed cannot make the division
    // below blow up.
    const auto range = std::max (ceilingDb - floorDb, 1.0f);
    const auto topHz = impressionTopFrequency (heatmap);
    const auto lastColumn = (float) (ImpressionGrid::columns - 1);

    const auto windowLength = std::max (windowUsed.endSeconds - windowUsed.startSeconds, 0.001f);

    size_t read = 0;
    for (const auto& cell : heatmap.cells)
    {
        // Polled once in 4096 cells to keep the check cheap. A stop leaves the loop, not the
        // function: the part summed so far is still scaled and returned.
        if (++read % 4096 == 0 && FigureProgress::stopRequested())
            break;

        // A cell stands for its display window (the time up to the next stored cell of a long file): a window that
        // falls inside it reads it whole, one that covers part of it reads that part.
        const auto overlap = std::max (0.0f, std::min (windowUsed.endSeconds, cell.displayTimeEndSeconds)
                                                 - std::max (windowUsed.startSeconds, cell.displayTimeStartSeconds));

        if (overlap <= 0.0f)
            continue;

        // Capping the cell's length at the window's makes the share below reach 1 for a window
        // inside a long cell: a 0.1 s window in a 0.5 s cell gives 0.1 / 0.1. A 0.2 s cell half
        // covered by a longer window gives 0.1 / 0.2 = 0.5.
        const auto cellDuration =
            std::min (std::max (cell.displayTimeEndSeconds - cell.displayTimeStartSeconds, 0.001f), windowLength);
        const auto fc = std::max (20.0f, (cell.frequencyLowHz + cell.frequencyHighHz) / 2.0f);
        // The row is the log-frequency fraction times the last row index: 1000 Hz on a 20 kHz
        // scale gives 127 * 0.435, row 55. Cells below 100 Hz all gather in row 0.
        const auto row = std::clamp ((int) std::lround (127.0f * impressionFrequencyFraction (fc, topHz)), 0, 127);
        const auto lr = cell.lrBalanceDb;
        const auto rho = cell.correlation;
        // A balance of -30 dB maps to the left edge, 0 to the middle and +30 dB to the right edge,
        // before the pull towards the middle below.
        const auto position = clamp01 (lr / 60.0f + 0.5f);
        const auto s = clamp01 (std::abs (lr) / 30.0f);
        const auto anti = clamp01 (-rho);
        // Pulls the position towards the middle, most for small balances and for negative
        // correlation. At +15 dB and correlation 1, position is 0.75 and s is 0.5, so spread is
        // about 0.617 and the centre lands near 0.654. Even at +30 dB the centre stops at 0.95.
        const auto spread = std::clamp (0.72f * std::pow (s, 0.72f) + 0.18f - 0.12f * anti, 0.12f, 0.92f);
        const auto centre = (position - 0.5f) * spread + 0.5f;
        // The bell widens with the width index and falling correlation, and narrows for cells far
        // to one side. The lower limit matters: width 0, correlation 1 and a full side balance sum
        // to 0, which would divide by zero below. At 0.018 the bell is still about 1.4 columns
        // wide, so a narrow cell cannot slip between columns.
        const auto sigma = std::clamp (0.15f * std::pow (clamp01 (cell.widthIndex), 1.32f) + 0.022f
                                           + 0.05f * clamp01 ((1.0f - rho) / 2.0f) - 0.022f * s,
                                       0.018f, 0.235f);
        const auto bandFactor = ignoreBands ? 1.0f : bands.emphasisForFrequency (fc);
        const auto level = std::pow (clamp01 ((cell.energyDb - floorDb) / range), 1.18f);
        const auto weight = clamp01 (overlap / cellDuration) * level * bandFactor;

        if (weight <= 0.002f)
            continue;

        for (int i = 0; i < ImpressionGrid::columns; ++i)
        {
            const auto z = ((float) i / lastColumn - centre) / sigma;
            // Cells that share a row add up, so values may pass 1 here; the scaling after the loop
            // brings them back to 0..1.
            grid.at (row, i) += weight * std::exp (-0.5f * z * z);
        }
    }

    const auto m = *std::max_element (grid.values.begin(), grid.values.end());

    // Values under 2.6 % of the peak become exactly 0, which clears the far ends of the bells. The
    // power lifts the rest, so half the peak becomes about 0.55. An all-zero grid is left alone,
    // as there is no peak to divide by.
    if (m > 0.0f)
        for (auto& v : grid.values)
            v = v / m < 0.026f ? 0.0f : std::pow (v / m, 0.86f);

    return grid;
}

void drawImpressionFloor (juce::Graphics& g, const ImpressionPlane& plane, juce::Colour floorFill,
                          juce::Colour faintLine)
{
    auto p = [&] (float position, float frequency) { return plane.project (position, frequency, 0.0f); };

    const auto floor = quadPath (p (0, 0), p (1, 0), p (1, 1), p (0, 1));
    g.setColour (floorFill);
    g.fillPath (floor);
    g.setColour (faintLine);
    g.strokePath (floor, juce::PathStrokeType (1.0f));

    // Nine lines at equal steps of the log-frequency fraction, not at the labelled ticks: on a 20
    // kHz scale the middle one stands for about 1414 Hz. The heavier first line marks the
    // low-frequency edge.
    for (int i = 0; i <= 8; ++i)
    {
        const auto f = (float) i / 8.0f;
        g.drawLine ({ p (0, f), p (1, f) }, i == 0 ? 1.2f : 0.7f);
    }

    for (auto position : { 0.0f, 0.5f, 1.0f })
        g.drawLine ({ p (position, 0), p (position, 1) }, 0.8f);
}

void fillImpressionCells (juce::Graphics& g, const ImpressionPlane& plane, const ImpressionGrid& grid, float topHz,
                          const std::function<juce::Colour (const ImpressionCell&)>& colourOf)
{
    const auto mh = std::max (topHz, 125.0f);
    constexpr float lastRow = (float) (ImpressionGrid::rows - 1), lastColumn = (float) (ImpressionGrid::columns - 1);
    auto p = [&] (float position, float frequency, float height)
    { return plane.project (position, frequency, height); };

    // Rows run from the highest frequency down, so in the front view, where frequency is depth,
    // nearer cells paint over those behind them. The loop starts at rows - 2 because each cell
    // also reads the row above it.
    for (int n = ImpressionGrid::rows - 2; n >= 0; --n)
    {
        // A stop leaves the remaining lower rows unpainted, so the surface may be incomplete when
        // this returns.
        if (FigureProgress::stopRequested())
            return;

        // The inverse of impressionFrequencyFraction at the middle of the row, with the same 125
        // Hz minimum: row 63 gives 63.5 / 127 = 0.5, about 1414 Hz on a 20 kHz scale. Change both
        // together, or the colours' bands drift away from the cells' rows.
        const auto fq = 100.0f * std::pow (mh / 100.0f, clamp01 (((float) n + 0.5f) / lastRow));

        for (int c = 0; c < ImpressionGrid::columns - 1; ++c)
        {
            const auto e00 = grid.at (n, c), e01 = grid.at (n, c + 1);
            const auto e11 = grid.at (n + 1, c + 1), e10 = grid.at (n + 1, c);
            const auto m = (e00 + e01 + e11 + e10) / 4.0f;

            if (m <= 0.006f)
                continue;

            const auto c0 = (float) c / lastColumn, c1 = (float) (c + 1) / lastColumn;
            const auto r0 = (float) n / lastRow, r1 = (float) (n + 1) / lastRow;

            g.setColour (colourOf ({ m, fq, ((float) c + 0.5f) / lastColumn, r0 }));
            fillSmallPath (g, quadPath (p (c0, r0, e00), p (c1, r0, e01), p (c1, r1, e11), p (c0, r1, e10)));
        }
    }
}

void drawImpressionFrequencyLabels (juce::Graphics& g, const ImpressionPlane& plane, float topHz,
                                    const ImpressionTickLabels& labels, bool print, const juce::String& caption,
                                    juce::Rectangle<int> captionBox, float captionHeight)
{
    const auto captionWidth =
        std::min ((float) captionBox.getWidth(), FigureText::width (caption, captionHeight, true));
    // The caption is set against the right of its box, so the room it really covers is found by
    // trimming the unused left part. Reserving it first makes tick labels give way to the caption.
    const auto captionInk = captionBox.toFloat().withTrimmedLeft ((float) captionBox.getWidth() - captionWidth);
    std::vector<juce::Rectangle<float>> placed { captionInk };

    for (auto tick : frequencyTicks)
    {
        if ((float) tick > topHz)
            continue;

        const auto q = impressionFrequencyFraction ((float) tick, topHz);
        // The labels follow the right edge of the plane in the front view and the front edge,
        // position 0, in the side view.
        const auto at = plane.side ? plane.project (0, q, 0) : plane.project (1, q, 0);
        const auto label = formatFrequencyTick ((float) tick);
        const auto box = labelRect (at.x + labels.dx, at.y + (plane.side ? labels.dySide : labels.dyFront),
                                    labels.boxWidth, labels.boxHeight);

        // a label that would print over one before it (or the caption) is left out, in print and on screen, where a
        // small figure crowds the ticks together
        {
            const auto inkHeight = print ? labels.inkHeight : 0.7f * labels.textHeight;
            // The estimated area of the glyphs, centred on the label box and narrower than it,
            // since testing whole boxes would drop labels that do not touch. On screen, text 28
            // high is taken as 19.6 of ink and tested 23.5 high. Only labels that are kept join
            // the list, so a dropped one blocks nothing.
            const auto ink =
                juce::Rectangle<float> ((float) box.getX(), (float) box.getCentreY() - 0.6f * inkHeight,
                                        FigureText::width (label, labels.textHeight, true), 1.2f * inkHeight);

            if (std::any_of (placed.begin(), placed.end(), [&] (const auto& other) { return other.intersects (ink); }))
                continue;

            placed.push_back (ink);
        }

        text (g, label, box, labels.textHeight, true, juce::Justification::centredLeft);
    }

    text (g, caption, captionBox, captionHeight, true, juce::Justification::centredRight);
}

namespace
{
    /** The header row and the body card below it, which the plane, its labels and the caption share. */
    struct ImpressionPanelFrame
    {
        float x = 0.0f, y = 0.0f, width = 0.0f;
        float headerHeight = 0.0f, bodyHeight = 0.0f;
        juce::Rectangle<float> body;
    };

    /** The inks of the plane's lines, floor, wall, ridges and labels. */
    struct ImpressionInks
    {
        // impressionInks fills these by position, and as all are colours a changed order would
        // still compile.
        juce::Colour faint, strong, floorFill, wallShade, ridge;
    };

    // a print layout gives the room below the body to the plane; its labels are set at 9 pt
    ImpressionPanelFrame drawImpressionHeaderAndCard (juce::Graphics& g, juce::Rectangle<float> area,
                                                      const FigureSeries& series, const FigureLook& look)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        const auto ui = look.isUiDark();
        const auto white = argb (0xFFFFFFFF);
        const auto print = look.print;
        const auto hh = std::min (h, print ? 34.0f : 44.0f);
        g.setColour (series.colour);
        text (g, series.label, rect (x, y, w, hh), print ? 26.0f : 32.0f, true, juce::Justification::centredLeft);

        // On screen 42 units stay free below the body, in print 8: an area 400 high gives a body
        // of 314 or 358. An area shorter than its header gives a body of height 0.
        const auto bh = std::max (0.0f, h - hh - (print ? 8.0f : 42.0f));
        const auto body = rect (x, y + hh, w, bh);
        g.setColour (look.isDark() ? argb (ui ? 0xFF0D141C : 0xFF0C1118) : argb (0xFFF5F7FA));
        g.fillRoundedRectangle (body, 8.0f);
        g.setColour (look.isDark() ? alpha (white, ui ? 0.3f : 0.18f) : argb (0xFFD7DEE8));
        g.drawRoundedRectangle (body, 8.0f, 1.0f);
        FigureTextLog::noteScene (body);
        return { x, y, w, hh, bh, body };
    }

    ImpressionPlane placeImpressionPlane (const ImpressionPanelFrame& frame, int camera)
    {
        ImpressionPlane plane;
        plane.setCamera (camera);
        const auto aw = std::max (0.0f, frame.width - 96.0f);
        // Each margin is taken only as far as there is room, so a small body gives a flat plane
        // and never a negative size. A body 314 high leaves k = 266: the plane starts 28 below the
        // body's top and is 244 high, with 42 left under it.
        const auto k = std::max (0.0f, frame.bodyHeight - 48.0f);
        const auto top = frame.y + frame.headerHeight + 24.0f + std::min (k, 4.0f);
        const auto ah = (k - std::min (k, 4.0f)) - std::min (k - std::min (k, 4.0f), 18.0f);
        plane.place (frame.x + 48.0f, top, aw, ah);
        return plane;
    }

    ImpressionInks impressionInks (const FigureLook& look)
    {
        const auto ui = look.isUiDark();
        const auto white = argb (0xFFFFFFFF);
        return { look.isDark() ? alpha (white, ui ? 0.24f : 0.16f) : alpha (argb (0xFF64748B), 0.2f),
                 look.isDark() ? alpha (white, ui ? 0.96f : 0.82f) : alpha (argb (0xFF334155), 0.9f),
                 look.isDark() ? alpha (argb (0xFF111820), ui ? 0.78f : 0.66f) : alpha (argb (0xFFE8EDF3), 0.88f),
                 look.isDark() ? alpha (argb (0xFF000000), 0.18f) : alpha (argb (0xFF94A3B8), 0.16f),
                 look.isDark() ? alpha (white, ui ? 0.58f : 0.42f) : argb (0x57111827) };
    }

    /** The cells in the heatmap's colour of their position, tinted for the highlighted bands. */
    void drawImpressionSurface (juce::Graphics& g, const ImpressionPlane& plane, const ImpressionGrid& grid,
                                float topHz, const FigureLook& look, const BandHighlightSettings& bands)
    {
        const auto white = argb (0xFFFFFFFF);

        const auto colourOf = [&] (const ImpressionCell& cell)
        {
            // Stronger cells get a higher second argument, from about 0.28 up to 0.90 at full
            // level. The band tint, the lightening by level and the darkening by depth follow in
            // that order, so the darkening also acts on tinted cells. Depth here is the row's
            // frequency fraction in both views, so in the side view high frequencies darken, not
            // the far edge.
            auto colour = heatmapColour (cell.position, std::clamp (0.62f * cell.level + 0.28f, 0.0f, 0.94f));
            colour = tintForBand (colour, bands, cell.frequencyHz, look, cell.level);
            colour = towards (colour, white, cell.level * (look.isDark() ? 0.18f : 0.08f));
            return towards (colour, argb (0xFF000000), cell.depth * (look.isDark() ? 0.2f : 0.05f));
        };

        fillImpressionCells (g, plane, grid, topHz, colourOf);
    }

    /** The front wall under the lowest row, shaded in the colour of each column's position. */
    void drawImpressionFrontWall (juce::Graphics& g, const ImpressionPlane& plane, const ImpressionGrid& grid,
                                  juce::Colour wallShade)
    {
        auto p = [&plane] (float position, float frequency, float z) { return plane.project (position, frequency, z); };
        constexpr float lastColumn = (float) (ImpressionGrid::columns - 1);

        for (int c = 0; c < ImpressionGrid::columns - 1; ++c)
        {
            const auto e0 = grid.at (0, c), e1 = grid.at (0, c + 1);

            // A sum of 0.012 is a mean of 0.006, the same limit below which fillImpressionCells
            // leaves a cell out, so wall and surface end together.
            if (e0 + e1 <= 0.012f)
                continue;

            const auto c0 = (float) c / lastColumn, c1 = (float) (c + 1) / lastColumn;
            const auto position = ((float) c + 0.5f) / lastColumn;
            g.setColour (towards (alpha (heatmapColour (position, 1.0f), 0.42f), wallShade, 0.32f));
            fillSmallPath (g, quadPath (p (c0, 0, 0), p (c1, 0, 0), p (c1, 0, e1), p (c0, 0, e0)));
        }
    }

    /** Every fourth row's ridge, stronger where it rises, and every seventh column's in a light line. */
    void drawImpressionRidges (juce::Graphics& g, const ImpressionPlane& plane, const ImpressionGrid& grid,
                               juce::Colour ridge)
    {
        // The limits are the last multiples of 4 and 7 inside the grid's 128 rows and 80 columns;
        // ImpressionGrid::at does not check its indices, so they must follow if the grid's size
        // changes.
        for (int n = 0; n <= 124; n += 4)
        {
            float crest = 0.0f;
            const auto line = plane.rowRidge (grid, n, crest);

            // The smallest non-zero value buildImpressionGrid leaves is about 0.043, so this skips
            // just the rows that are flat. A crest of 0.5 gives a line about 1.08 wide at 0.73 of
            // the ink's alpha.
            if (crest > 0.018f)
            {
                g.setColour (ridge.withMultipliedAlpha (0.82f * crest + 0.32f));
                strokePolyline (g, line, 1.05f * crest + 0.55f);
            }
        }

        for (int c = 0; c <= 77; c += 7)
        {
            float crest = 0.0f;
            const auto line = plane.columnRidge (grid, c, crest);

            if (crest > 0.018f)
            {
                g.setColour (ridge.withMultipliedAlpha (0.52f));
                strokePolyline (g, line, 0.52f);
            }
        }
    }

    /** L, C and R beside the front edge, in the current colour. */
    void drawImpressionSideLabels (juce::Graphics& g, const ImpressionPlane& plane, float labelHeight)
    {
        auto p = [&plane] (float position, float frequency, float z) { return plane.project (position, frequency, z); };
        // The side view has these points going back along the plane's left edge, so the labels are
        // lifted; the front view has them along the bottom edge, so they hang below it.
        const auto o = plane.side ? -36.0f : 10.0f;
        const auto left = p (0, 0, 0), centre = p (0.5f, 0, 0), right = p (1, 0, 0);
        text (g, "L", labelRect (left.x - 18, left.y + o, 40, 32), labelHeight, true, juce::Justification::centred);
        text (g, "C", labelRect (centre.x - 20, centre.y + o, 42, 32), labelHeight, true, juce::Justification::centred);
        text (g, "R", labelRect (right.x - 18, right.y + o, 40, 32), labelHeight, true, juce::Justification::centred);
    }

    // the window's caption at the top right of the body; print sets the labels at 9 pt
    void drawImpressionPanelFrequencyLabels (juce::Graphics& g, const ImpressionPlane& plane,
                                             const ImpressionPanelFrame& frame, const juce::String& windowCaption,
                                             float topHz, float labelHeight, bool print)
    {
        const auto captionBox =
            labelRect (frame.x + 22, frame.y + frame.headerHeight + 16, std::max (0.0f, frame.width - 44),
                       std::min (std::max (0.0f, frame.bodyHeight - 32), print ? 34.0f : 46.0f));
        const ImpressionTickLabels labels { 10.0f, 12.0f, -18.0f, 96.0f, 36.0f, labelHeight, labelHeight };
        drawImpressionFrequencyLabels (g, plane, topHz, labels, print, windowCaption, captionBox,
                                       print ? 24.0f : 32.0f);
    }
} // namespace

void drawImpressionPanel (juce::Graphics& g, juce::Rectangle<float> area, const FigureSeries& series,
                          const FigureLook& look, int timeWindow, float timePositionSeconds, float windowStartSeconds,
                          float windowEndSeconds, int camera, const TerrainScale& scale,
                          const BandHighlightSettings& bands)
{
    const auto frame = drawImpressionHeaderAndCard (g, area, series, look);

    // Stands in for a series without an asset; heatmap may refer to it until the end of the
    // function.
    const SpatialHeatmap empty;
    const auto& heatmap = series.asset != nullptr ? series.asset->spatialHeatmap : empty;
    SpatialWindow window;
    const auto grid = buildImpressionGrid (heatmap, timeWindow, timePositionSeconds, windowStartSeconds,
                                           windowEndSeconds, scale, bands, false, window);

    const auto plane = placeImpressionPlane (frame, camera);
    const auto inks = impressionInks (look);

    // The clip holds the plane and labels inside the card, while the header above it is already
    // drawn. The state must be restored on every way out, so a return added before restoreState
    // would leave the caller clipped.
    g.saveState();
    g.reduceClipRegion (frame.body.toNearestInt());

    drawImpressionFloor (g, plane, inks.floorFill, inks.faint);

    const auto topHz = impressionTopFrequency (heatmap);
    drawImpressionSurface (g, plane, grid, topHz, look, bands);
    drawImpressionFrontWall (g, plane, grid, inks.wallShade);
    drawImpressionRidges (g, plane, grid, inks.ridge);

    const auto labelHeight = look.print ? 24.0f : 28.0f;
    // The label functions set no colour of their own, so this has to come after the ridges, which
    // leave theirs in the context.
    g.setColour (inks.strong);
    drawImpressionSideLabels (g, plane, labelHeight);
    drawImpressionPanelFrequencyLabels (g, plane, frame, window.caption, topHz, labelHeight, look.print);

    g.restoreState();
}

} // namespace veldranix::audio_doctor
