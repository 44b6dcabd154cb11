/*
 * Draws a spectrogram image as a shaded relief over time and log frequency, with its frame, tick
 * labels and level key. For a surface, the image's alpha is sampled into energies, the energies
 * become heights in a projected vertex grid, and the grid is then filled cell by cell from the far
 * side to the near one. The frame is drawn in two passes around that fill, and the ridge lines
 * come last. Frame and surface share one projection and one log frequency axis starting at 100 Hz,
 * so a change to either must reach both. Long loops poll for a stop request, which can leave a
 * drawing partly painted.
 */
#include "audio_doctor/figures/TerrainRenderer.h"

#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureProgress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    // Proportions of the projected box: inset, across and depthShift are shares of the area's
    // width, depthRise and heightScale shares of its height. Perspective is the share by which the
    // far edge is narrower than the near one.
    struct CameraConstants
    {
        float inset, across, depthShift, depthRise, heightScale, perspective;
    };

    // The table's rows must stay in the order of the TerrainCamera values, since the camera number
    // is the index. A number outside 0 to 4 takes the diagonal row, so a stored setting can't read
    // past the table. The table is static, so the returned reference stays valid.
    const CameraConstants& cameraConstants (int camera) noexcept
    {
        static const std::array<CameraConstants, 5> table { {
            { 0.072f, 0.84f, 0.095f, 0.70f, 0.33f, 0.22f },  // front_high
            { 0.074f, 0.84f, 0.07f, 0.51f, 0.43f, 0.12f },   // front_low
            { 0.06f, 0.805f, 0.19f, 0.61f, 0.38f, 0.205f },  // diagonal
            { 0.062f, 0.835f, 0.06f, 0.50f, 0.42f, 0.115f }, // side_low
            { 0.06f, 0.83f, 0.12f, 0.70f, 0.33f, 0.23f },    // side_high
        } };

        return table[(size_t) (camera >= 0 && camera <= 4 ? camera : (int) diagonal)];
    }

    // Kept in ascending order, because the label spacing test compares a tick with the last one
    // labelled. 100 Hz is the origin of the log axis, so it lands on fraction 0.
    constexpr int frequencyTicks[] = { 100, 500, 1000, 2000, 5000, 10000, 20000 };

    /** Read access to a heatmap image for the length of one drawing. */
    class HeatmapPixels
    {
    public:
        // The pixel access is opened once here and kept for the object's life, instead of once per
        // sample. An invalid image gives size 0 and no data, so isValid() must be checked before a
        // pixel is read.
        explicit HeatmapPixels (const juce::Image& image)
            : width (image.isValid() ? image.getWidth() : 0), height (image.isValid() ? image.getHeight() : 0)
        {
            if (width > 0 && height > 0)
                data = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::readOnly);
        }

        bool isValid() const noexcept { return data != nullptr; }

        int alphaAt (int x, int y) const noexcept
        {
            // Premultiplied ARGB stores alpha unchanged, so it can be read directly without
            // converting the whole pixel to a colour. Other formats take the slower path below; an
            // RGB image reads as 255 throughout.
            if (data->pixelFormat == juce::Image::ARGB)
                return reinterpret_cast<const juce::PixelARGB*> (data->getPixelPointer (x, y))->getAlpha();

            return data->getPixelColour (x, y).getAlpha();
        }

        juce::Colour colourAt (int x, int y) const noexcept { return data->getPixelColour (x, y); }

        const int width, height;

    private:
        std::unique_ptr<juce::Image::BitmapData> data;
    };

    // Estimates the energy at a point from a 5 x 5 pixel neighbourhood of alpha values. Both
    // fractions are linear in the image, so a caller on the log axis has to convert its frequency
    // first. Without an image the energy is 0.
    float sampleEnergy (const HeatmapPixels& pixels, const SpatialHeatmap& heatmap, float timeFraction,
                        float frequencyFraction, const TerrainScale& scale) noexcept
    {
        if (! pixels.isValid())
            return 0.0f;

        const auto wi = pixels.width, hi = pixels.height;
        const auto fx = std::clamp ((float) (wi - 1) * timeFraction, 0.0f, (float) (wi - 1));
        // Row 0 holds the highest frequency, hence the inversion: in an image 513 rows high,
        // fraction 0.25 gives row 0.75 * 512 = 384.
        const auto fy = std::clamp ((1.0f - frequencyFraction) * (float) (hi - 1), 0.0f, (float) (hi - 1));
        const auto cx = (int) std::lround (fx), cy = (int) std::lround (fy);

        double weightSum = 0.0, valueSum = 0.0;
        float maximum = 0.0f;

        // The window is cut at the image's borders, and the division by the summed weights below
        // makes up for the missing pixels, so edges don't come out darker.
        for (int py = std::max (cy - 2, 0); py <= std::min (cy + 2, hi - 1); ++py)
        {
            for (int px = std::max (cx - 2, 0); px <= std::min (cx + 2, wi - 1); ++px)
            {
                const auto dx = ((float) px - fx) / 2.0f, dy = ((float) py - fy) / 2.0f;
                // Distances count in units of two pixels: a pixel two columns away weighs 1 - 0.36
                // = 0.64. When the point lies half a pixel off the centre, a corner can reach 1 -
                // 0.36 * 3.125 = -0.125, so the weight is held at 0.
                const auto weight = std::max (0.0f, 1.0f - 0.36f * (dx * dx + dy * dy));
                const auto value = (float) pixels.alphaAt (px, py) / 255.0f;
                weightSum += weight;
                valueSum += weight * value;
                maximum = std::max (maximum, value);
            }
        }

        const auto mean = weightSum > 0.0 ? (float) (valueSum / weightSum) : 0.0f;
        // The share of the maximum keeps a narrow peak visible that the mean alone would smooth
        // away.
        auto e = clamp01 (0.22f * maximum + 0.78f * mean);

        // Moves the value from the heatmap's own dB range to the common one. The exponent 1.5625
        // is 1 / 0.64, so the first step undoes the curve 0.96 * share^0.64 and the second applies
        // it again. For example, 0.616 in a range of -72 to 0 dB is -36 dB; on a scale of -90 to 0
        // dB that is share 0.6 and gives about 0.69. Both ranges count as at least 1 dB wide,
        // which avoids a division by zero.
        if (scale.valid)
        {
            const auto d =
                std::pow (clamp01 (e / 0.96f), 1.5625f) * std::max (heatmap.ceilingDb - heatmap.floorDb, 1.0f)
                + heatmap.floorDb;
            e = 0.96f
                * std::pow (clamp01 ((d - scale.floorDb) / std::max (scale.ceilingDb - scale.floorDb, 1.0f)), 0.64f);
        }

        // An exponent below 1 lifts weak energies more than strong ones, while 0 and 1 stay where
        // they are.
        return clamp01 (std::pow (e, 0.74f));
    }

    // Position of a frequency on the log axis from 100 Hz to mh. With mh = 24000, 1000 Hz gives ln
    // 10 / ln 240, about 0.42. The value of mh must be above 100, or the divisor is zero; the
    // caller passes at least 125.
    float tickFraction (float tick, float mh) noexcept
    {
        return clamp01 (std::log (std::max (100.0f, std::min (mh, tick)) / 100.0f) / std::log (mh / 100.0f));
    }

    void strokeLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width)
    {
        g.drawLine ({ a, b }, width);
    }

    void strokePolyline (juce::Graphics& g, const std::vector<juce::Point<float>>& points, float width)
    {
        // An empty list has no front() to start from, and a single point makes no line.
        if (points.size() < 2)
            return;

        juce::Path path;
        path.startNewSubPath (points.front());

        for (size_t k = 1; k < points.size(); ++k)
            path.lineTo (points[k]);

        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
} // namespace

// Maps a point of the unit box to the area, with height 0 on the floor. In an area 1000 wide and
// 500 high at the origin, front_high puts the near right corner at x = 72 + 840 = 912, y = 470,
// and the far right corner at x = 72 + 840 * 0.78 + 95 = 822.2, y = 120.
juce::Point<float> projectTerrainPoint (juce::Rectangle<float> area, float timeFraction, float frequencyFraction,
                                        float height, int camera) noexcept
{
    const auto& c = cameraConstants (camera);
    const auto front = isFrontCamera (camera);
    // Here a runs across the picture and b into its depth. A front camera looks along the
    // frequency axis, the others along the time axis, so the two inputs change places.
    const auto a = front ? timeFraction : frequencyFraction;
    const auto b = front ? frequencyFraction : timeFraction;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    return { x + c.inset * w + (c.across * w * a) * (1.0f - c.perspective * b) + c.depthShift * w * b,
             y + h - 0.06f * h - c.depthRise * h * b - c.heightScale * h * height };
}

// For single readings: it opens the image anew on each call, whereas the mesh builder keeps one
// HeatmapPixels for its whole grid.
float sampleHeatmapEnergy (const SpatialHeatmap& heatmap, float timeFraction, float frequencyFraction,
                           const TerrainScale& scale)
{
    const HeatmapPixels pixels (heatmap.image);
    return sampleEnergy (pixels, heatmap, timeFraction, frequencyFraction, scale);
}

juce::Colour tintForBand (juce::Colour base, const BandHighlightSettings& bands, float hz, const FigureLook& look,
                          float strength) noexcept
{
    if (! bands.hasActiveBand())
        return base;

    // An active band pulls the colour towards its own, more so on strong cells: with overlayAlpha
    // 0.8, strength 0 gives 0.36 and strength 1 gives 0.8. The cap of 0.86 leaves some of the
    // surface's shading visible.
    if (const auto* band = bands.bandContaining (hz); band != nullptr && band->active)
        return towards (base, juce::Colour (band->colour),
                        std::clamp ((0.55f * strength + 0.45f) * bands.overlayAlpha, 0.0f, 0.86f));

    if (! bands.dimInactiveBands)
        return base;

    // Outside the active bands the colour moves towards a background tone and loses opacity too.
    // With inactiveAlpha 0.5 it goes halfway, and an alpha of 255 becomes 255 * 0.675, about 172.
    // The lower limits keep dimmed cells faintly visible even at a setting of 0.
    const auto e = std::clamp (bands.inactiveAlpha, 0.08f, 1.0f);
    const auto c = towards (base, argb (look.isDark() ? 0xFF101820 : 0xFFE7ECF2), 1.0f - e);
    const auto a = std::min (255, (int) std::lround ((float) c.getAlpha() * std::clamp (1.35f * e, 0.18f, 1.0f)));
    return c.withAlpha ((juce::uint8) a);
}

// Mixes a grey from level, 0.08 of the way at level 0 and 0.30 at level 1, then darkens it
// slightly with depth, so masked terrain keeps a trace of its relief.
juce::Colour outOfBandCellColour (const FigureLook& look, float level, float depth) noexcept
{
    const auto c =
        towards (argb (look.isDark() ? 0xFF080D13 : 0xFFE8EDF3), argb (look.isDark() ? 0xFF6F7B87 : 0xFF6B7280),
                 std::clamp (0.22f * level + 0.08f, 0.0f, 0.34f));
    return towards (c, argb (0xFF000000), (look.isDark() ? 0.1f : 0.03f) * depth);
}

// An unset maximum, 0 or less, gives 24 kHz, and a small one is raised to 1 kHz, so the axis spans
// at least one decade above its 100 Hz origin.
float terrainTopFrequency (const SpatialHeatmap& heatmap) noexcept
{
    return heatmap.maxFrequencyHz > 0.0f ? std::max (heatmap.maxFrequencyHz, 1000.0f) : 24000.0f;
}

// The frequency of the image's top row, which can differ from the top of the drawn axis. Row
// numbers from the bottom are taken as FFT bins starting at 0 Hz: 513 rows with an FFT size of
// 2048 at 48 kHz reach 512 * 48000 / 2048 = 12000 Hz. Without a sample rate or at least two rows
// it falls back to the axis's top.
float heatmapImageTopFrequency (const SpatialHeatmap& heatmap, double sampleRate) noexcept
{
    const auto rows = heatmap.image.isValid() ? heatmap.image.getHeight() : 0;

    if (sampleRate <= 0.0 || rows < 2)
        return terrainTopFrequency (heatmap);

    const auto fftSize = heatmap.fftSize > 0 ? heatmap.fftSize : 2 * rows;
    return (float) ((double) (rows - 1) * sampleRate / (double) fftSize);
}

// The number of cells along time (x) and frequency (y), bounded so that drawing cost doesn't grow
// with the image. An image of 400 x 300 gives 57 x 60 cells, one of 700 x 590 gives 96 x 118.
juce::Point<int> terrainGridSize (int imageWidth, int imageHeight) noexcept
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return { 48, 56 };

    const auto n = imageWidth / 7 >= 48 ? std::min (imageWidth / 7, 96) : 48;
    return { n, std::clamp (imageHeight / 5, 56, 118) };
}

namespace
{
    /** What the frame's box, grid lines and tick labels share: the projection, the inks and the label sizes. */
    struct TerrainFrameStyle
    {
        juce::Rectangle<float> area;
        int camera;
        bool front, print;
        juce::Colour line, label;
        // Height of the text, height of the rectangle the text is placed in, and how far labels
        // are pulled towards the box. drawTerrainFrame fills this struct by position, so the order
        // of the fields matters.
        float labelHeight, labelBox, nearer;

        juce::Point<float> at (float t, float f) const { return projectTerrainPoint (area, t, f, 0.0f, camera); }
    };

    /** The grid lines (when all are drawn) and labels at round times, at most four intervals; a time label that would
        print over the one before it is left out (a flat box crowds them). */
    void drawTerrainTimeTicks (juce::Graphics& g, const TerrainFrameStyle& frame, float maxDurationSeconds,
                               bool timeReversed, bool allLines, bool labels)
    {
        auto p = [&] (float t, float f) { return frame.at (t, f); };
        const auto front = frame.front;
        const auto labelHeight = frame.labelHeight, labelBox = frame.labelBox, nearer = frame.nearer;

        // A length of zero would divide by zero in the tick fractions below.
        const auto duration = std::max (maxDurationSeconds, 0.001f);
        const auto step = timeTickStep (duration, 4);
        juce::Rectangle<float> lastTimeLabel;

        // Beside a time axis that runs into the depth, the labels stand in a column left of the box's front corner,
        // each at its time's height: the surface rises from the axis over the room right of that corner, so a label
        // beside its own point of the axis would sit on the terrain.
        const auto column = std::min (p (0, 0).x, p (1, 0).x);

        for (const auto seconds : timeTicks (duration, 4))
        {
            const auto fraction = std::clamp (seconds / duration, 0.0f, 1.0f);
            // Reversal mirrors the position but not the text: on an 8 s axis the label for 2 s
            // then stands at 0.75.
            const auto u = timeReversed ? 1.0f - fraction : fraction;

            // The lines at both ends are left out because drawTerrainFrame strokes them itself.
            if (allLines && u > 0.001f && u < 0.999f)
            {
                g.setColour (frame.line);
                strokeLine (g, p (u, 0), p (u, 1), 0.75f);
            }

            if (! labels)
                continue;

            auto q = p (u, 0);
            if (! front)
                q.x = std::min (q.x, column);
            g.setColour (frame.label);

            // a label that would print over the one before it is left out (a flat box, or a small figure, crowds them)
            {
                const auto width = FigureText::width (formatTimeTick (seconds, step), labelHeight, true);
                const auto height = 1.1f * std::max (labelHeight, FigureText::minimumHeight());
                // This estimate has to follow the box computed below: the same vertical centre for
                // a front camera, and the same right edge at q.x - 28 beside a depth axis. If one
                // is moved without the other, the overlap test no longer matches what is drawn.
                const auto ink = front ? juce::Rectangle<float> (width, height)
                                             .withCentre ({ q.x, q.y + 14 - nearer + (labelBox - 2) / 2 })
                                       : juce::Rectangle<float> (q.x - 28 - width, q.y - height / 2, width, height);

                // The rectangle starts out empty and an empty one intersects nothing, so the first
                // label passes this test.
                if (ink.intersects (lastTimeLabel))
                    continue;

                lastTimeLabel = ink;
            }

            // a label is kept inside the panel the terrain is drawn in (the clip), or left out where it has no room
            auto box = (front ? labelRect (q.x - 58, q.y + 14 - nearer, 116, labelBox - 2)
                              : labelRect (q.x - 150 + 5 * nearer, q.y - labelBox / 2, 122 - 5 * nearer, labelBox))
                           .toFloat();
            const auto inside = g.getClipBounds().toFloat();
            const auto inkWidth = FigureText::width (formatTimeTick (seconds, step), labelHeight, true) + 4.0f;
            // The box is wider than its text, so the clip test uses the text's own extent, placed
            // as the text will be justified: centred, or against the right edge.
            const auto ink = front ? box.withSizeKeepingCentre (inkWidth, box.getHeight())
                                   : box.withTrimmedLeft (juce::jmax (0.0f, box.getWidth() - inkWidth));

            // Too wide or too far above or below can't be cured by the sideways shift that
            // follows, so such a label is dropped. One unit of vertical overhang is tolerated.
            if (ink.getWidth() > inside.getWidth() || ink.getBottom() > inside.getBottom() + 1.0f
                || ink.getY() < inside.getY() - 1.0f)
                continue;

            // Pushes the label back by its overhang: text starting 10 units left of the clip moves
            // 10 to the right. The width was checked first, so correcting one side doesn't push it
            // out of the other beyond rounding.
            box.translate ((float) juce::roundToInt (juce::jmax (0.0f, inside.getX() - ink.getX())
                                                     - juce::jmax (0.0f, ink.getRight() - inside.getRight())),
                           0.0f);

            if (front)
                text (g, formatTimeTick (seconds, step), box, labelHeight, true, juce::Justification::centred);
            else
                text (g, formatTimeTick (seconds, step), box, labelHeight, true, juce::Justification::centredRight);
        }
    }

    /** The frequency grid lines (all, or 100 Hz and 20 kHz) and their labels up to the terrain's top frequency; a
        label too near the one before it is left out. */
    void drawTerrainFrequencyTicks (juce::Graphics& g, const TerrainFrameStyle& frame, float topHz, bool allLines,
                                    bool labels)
    {
        auto p = [&] (float t, float f) { return frame.at (t, f); };
        const auto labelHeight = frame.labelHeight, labelBox = frame.labelBox, nearer = frame.nearer;
        // The same floor of 125 Hz as in buildTerrainMesh, so that grid lines and surface share
        // one axis and the logarithm in tickFraction isn't zero.
        const auto mh = std::max (topHz, 125.0f);
        bool haveLast = false;
        juce::Point<float> last;

        for (auto tick : frequencyTicks)
        {
            if ((float) tick > topHz)
                continue;

            const auto q = tickFraction ((float) tick, mh);

            if (allLines || tick == 100 || tick == 20000)
            {
                g.setColour (frame.line);
                strokeLine (g, p (0, q), p (1, q), tick == 1000 || tick == 10000 ? 1.05f : 0.72f);
            }

            if (! labels)
                continue;

            const auto at = p (0, q);

            // A label is dropped when it is close in both directions at once. The comparison is
            // with the last label drawn, not the last tick, so a run of crowded ticks still gets
            // one as soon as there is room.
            if (haveLast && std::abs (at.x - last.x) < 86.0f && std::abs (at.y - last.y) < 42.0f)
                continue;

            g.setColour (frame.label);

            // With a front camera the frequency axis runs into the depth, so its labels stand to
            // the left of the edge; otherwise it runs along the bottom and they stand below it.
            if (frame.front)
                text (g, formatFrequencyTick ((float) tick),
                      labelRect (at.x - 116 + 5 * nearer, at.y - labelBox / 2, 100 - 5 * nearer, labelBox), labelHeight,
                      true, juce::Justification::centredRight);
            else
                text (g, formatFrequencyTick ((float) tick), labelRect (at.x - 52, at.y + 16 - nearer, 104, labelBox),
                      labelHeight, true, juce::Justification::centred);

            last = at;
            haveLast = true;
        }
    }
} // namespace

// Draws the floor outline, then the ticks, all at height 0. The flags let drawTerrainSurface call
// it twice: once with the full grid, and once with the labels and a reduced set of lines.
void drawTerrainFrame (juce::Graphics& g, juce::Rectangle<float> area, const SpatialHeatmap& heatmap,
                       float maxDurationSeconds, const FigureLook& look, int camera, bool timeReversed, bool allLines,
                       bool labels)
{
    const auto ui = look.isUiDark();
    const auto white = argb (0xFFFFFFFF);
    const auto edge = look.isDark() ? alpha (white, ui ? 0.62f : 0.42f) : argb (0x5C64748B);
    const auto line = look.isDark() ? alpha (white, ui ? 0.34f : 0.24f) : argb (0x4C94A3B8);
    const auto label = look.isDark() ? alpha (white, ui ? 0.98f : 0.88f) : argb (0xE0334155);

    // tick labels for print are set a little smaller (9 pt at 16 cm), nearer the box
    const TerrainFrameStyle frame { area,
                                    camera,
                                    isFrontCamera (camera),
                                    look.print,
                                    line,
                                    label,
                                    look.print ? 24.0f : 30.0f,
                                    look.print ? 30.0f : 38.0f,
                                    look.print ? 4.0f : 0.0f };
    auto p = [&] (float t, float f) { return frame.at (t, f); };

    g.setColour (edge);
    strokeLine (g, p (0, 0), p (1, 0), 1.35f);
    strokeLine (g, p (0, 0), p (0, 1), 1.2f);
    strokeLine (g, p (0, 1), p (1, 1), 1.05f);
    strokeLine (g, p (1, 0), p (1, 1), 1.05f);

    // the two ends, then the ticks
    g.setColour (line);
    strokeLine (g, p (0, 0), p (0, 1), 1.0f);
    strokeLine (g, p (1, 0), p (1, 1), 1.0f);

    drawTerrainTimeTicks (g, frame, maxDurationSeconds, timeReversed, allLines, labels);
    drawTerrainFrequencyTicks (g, frame, terrainTopFrequency (heatmap), allLines, labels);
}

namespace
{
    /** The projected vertex grid of a terrain: time rows 0..n by frequency columns 0..m, with each vertex's
        height (0..1), stereo width (0 left .. 1 right) and screen point. */
    struct TerrainMesh
    {
        int n = 0, m = 0;
        float topHz = 0.0f; // top of the frequency columns (at least 125 Hz)
        std::vector<float> heights, widths;
        std::vector<juce::Point<float>> points;

        // Row by row, with m + 1 vertices in a row: for m = 56, vertex (2, 3) is at 2 * 57 + 3 =
        // 117.
        size_t at (int i, int j) const noexcept { return (size_t) (i * (m + 1) + j); }
    };

    // Samples the image at each vertex and projects the result, so the later steps need only the
    // mesh. Longest must be above zero, as drawTerrainSurface ensures. A stop request ends the
    // loop early; rows not reached keep the zero heights from resize.
    TerrainMesh buildTerrainMesh (juce::Rectangle<float> area, const SpatialHeatmap& heatmap, double sampleRate,
                                  float longest, int camera, bool timeReversed, const TerrainScale& scale,
                                  const BandHighlightSettings& bands, bool bandMask)
    {
        const HeatmapPixels pixels (heatmap.image);
        const auto grid = terrainGridSize (pixels.width, pixels.height);
        TerrainMesh mesh;
        mesh.n = grid.x;
        mesh.m = grid.y;
        const int n = mesh.n, m = mesh.m;
        // The share of the time axis this source fills: 3 s on an axis of 12 s gives 0.25, and the
        // rest stays flat.
        const auto lengthFraction = clamp01 ((float) heatmap.durationSeconds / longest);
        const auto mh = std::max (terrainTopFrequency (heatmap), 125.0f);
        const auto imageTopHz = std::max (heatmapImageTopFrequency (heatmap, sampleRate), 1.0f);
        mesh.topHz = mh;

        const auto vertices = (size_t) ((n + 1) * (m + 1));
        mesh.heights.resize (vertices);
        mesh.widths.resize (vertices);
        mesh.points.resize (vertices);

        for (int i = 0; i <= n; ++i)
        {
            if (FigureProgress::stopRequested())
                break;

            const auto r = (float) i / (float) std::max (n, 1);
            const auto shown = timeReversed ? 1.0f - r : r;
            // Converts a place on the shared axis to one in this source's image: with a share of
            // 0.25, a place at 0.1 is 0.4 of the way through the image.
            const auto k = lengthFraction > 0.0f ? clamp01 (shown / lengthFraction) : 0.0f;
            // A reversed source lies against the far end of the axis, from 0.75 on for a share of
            // 0.25. The small tolerance keeps rounding from dropping the row at the source's very
            // end.
            const auto inside = timeReversed ? r >= 1.0f - lengthFraction - 0.001f : r <= lengthFraction + 0.001f;

            for (int j = 0; j <= m; ++j)
            {
                const auto v = (float) j / (float) std::max (m, 1);
                const auto hz = 100.0f * std::pow (mh / 100.0f, v);
                // Columns are spaced logarithmically but image rows linearly, so the frequency is
                // converted here. With 24 kHz at both tops, the middle column is 100 * sqrt(240),
                // about 1549 Hz, which is only 0.065 of the image's height.
                const auto q = clamp01 (hz / imageTopHz);
                const auto energy = inside ? sampleEnergy (pixels, heatmap, k, q, scale) : 0.0f;
                // With a band mask the heights stay as measured, since the mask works on the
                // colour of the cells; without one the bands' emphasis scales the energy.
                const auto emphasis = bandMask ? 1.0f : bands.emphasisForFrequency (hz);
                // Energy up to 0.095 counts as floor, and the rest is stretched to 0..1: 0.5475
                // becomes 0.5, then about 0.40 after the exponent. The clamp must come before the
                // power, because a negative base with a fractional exponent is not a number.
                const auto height = std::pow (clamp01 ((emphasis * energy - 0.095f) / 0.905f), 1.32f);
                auto width = 0.5f;

                if (inside && pixels.isValid())
                {
                    const auto px =
                        std::clamp ((int) std::lround ((float) (pixels.width - 1) * k), 0, pixels.width - 1);
                    const auto py =
                        std::clamp ((int) std::lround ((1.0f - q) * (float) (pixels.height - 1)), 0, pixels.height - 1);
                    const auto c = pixels.colourAt (px, py);

                    // Stereo width is read from the pixel's hue: equal red and blue give 0.5, full
                    // red without blue 0.95, the reverse 0.05. A nearly transparent pixel has too
                    // little colour precision for this and keeps the neutral 0.5.
                    if ((float) c.getAlpha() > 0.01f * 255.0f)
                        width = clamp01 (0.5f + 0.45f * (float) ((int) c.getRed() - (int) c.getBlue()) / 255.0f);
                }

                const auto index = mesh.at (i, j);
                mesh.heights[index] = height;
                mesh.widths[index] = width;
                mesh.points[index] = projectTerrainPoint (area, r, v, height, camera);
            }
        }

        return mesh;
    }

    /** The terrain's floor, flank and peak inks in a look. */
    std::array<juce::Colour, 3> terrainInks (const FigureLook& look) noexcept
    {
        // The order floor, flank, peak is relied on by index in fillTerrainCells and
        // terrainLevelColour.
        const auto ui = look.isUiDark();
        return { argb (look.isDark() ? 0xFF0C1117 : 0xFF6F7A86),
                 argb (look.isDark() ? (ui ? 0xFF6B7A86 : 0xFF4D5A65) : 0xFF99A4AF),
                 argb (look.isDark() ? (ui ? 0xFFF3F7FB : 0xFFDDE6EE) : 0xFFE7EBF0) };
    }

    /** Paints the cells of one terrain: the inks of its look, its band mask and tint, and its opacity. */
    struct TerrainCellPainter
    {
        // The mesh, look and bands are held by reference and must outlive the painter, which
        // fillTerrainCells keeps as a local.
        const TerrainMesh& mesh;
        const FigureLook& look;
        const BandHighlightSettings& bands;
        int camera;
        juce::Colour tintColour;
        float tintAmount;
        bool masking; // cells outside the active bands fade
        float opacityFactor;
        juce::Colour c0, c1, c2; // floor, flank and peak

        /** The camera's shading of a cell at time fraction t and frequency fraction jf: its far side darker. */
        float cameraShade (float t, float jf) const noexcept
        {
            // Front cameras darken with frequency and the others with time, since that is the axis
            // running away from the viewer. Diagonal and side_low share the default, which falls
            // towards 0.64 at the far end.
            switch (camera)
            {
                case frontHigh:
                    return 1.0f - 0.54f * jf;
                case frontLow:
                    return 1.0f - 0.36f * jf;
                case sideHigh:
                    return 1.0f - 0.55f * t;
                default:
                    return 1.0f - 0.36f * t;
            }
        }

        /** The colour of a cell inside the bands: floor to peak by its level and slope, a touch of its stereo width,
            then the series' tint or the band's. */
        juce::Colour inBandColour (float level, float slope, float width, float shade, float hz) const
        {
            // First from floor to flank, then towards the peak colour, so slopes lighten a cell
            // even where its level is low. The stereo hue that follows is weak enough not to hide
            // the relief.
            auto colour = towards (c0, c1, clamp01 (0.8f * level + 0.04f + 0.42f * slope + 0.13f * shade));
            colour = towards (colour, c2, clamp01 (0.58f * level + 0.28f * slope));
            colour = towards (colour, heatmapColour (width, 0.82f), look.isDark() ? 0.018f : 0.08f);
            // a surface tinted in a series' colour keeps that colour's hue, so it still matches the series'
            // swatch; the highlight shows in the dimming of the bands outside it
            if (tintAmount > 0.0f)
                return towards (colour, tintColour, clamp01 (tintAmount));

            return tintForBand (colour, bands, hz, look, level);
        }

        /** The cell between rows i, i + 1 and columns j, j + 1; a flat, low cell is left out. */
        void drawCell (juce::Graphics& g, int i, int j) const
        {
            const int n = mesh.n, m = mesh.m;
            const auto& heights = mesh.heights;
            const auto& widths = mesh.widths;
            const auto& points = mesh.points;
            auto at = [&] (int ii, int jj) { return mesh.at (ii, jj); };

            const float h00 = heights[at (i, j)], h01 = heights[at (i, j + 1)];
            const float h10 = heights[at (i + 1, j)], h11 = heights[at (i + 1, j + 1)];
            const auto highest = std::max ({ h00, h01, h10, h11 });
            const auto mean = (h00 + h01 + h10 + h11) / 4.0f;

            // Both limits must be missed for a cell to be skipped: corners of 0.02, 0, 0 and 0 are
            // left out, but four corners of 0.025 are drawn because their mean reaches 0.02.
            // Skipped cells let the grid underneath show through.
            if (highest < 0.03f && mean < 0.02f)
                return;

            // Brightens low cells so that gentle hills stay readable: a mean of 0.2 becomes a
            // level of about 0.31.
            const auto level = std::pow (clamp01 (mean), 0.72f);
            // Sums the height differences along the cell's four edges. Near corners at 0.2 and far
            // ones at 0.5 give 0.6 * (0.3 + 0.3) = 0.36; a level cell gives 0.
            const auto slope = clamp01 (
                0.6f * (std::abs (h01 - h00) + std::abs (h11 - h10) + std::abs (h10 - h00) + std::abs (h11 - h01)));
            const auto width =
                (widths[at (i, j)] + widths[at (i, j + 1)] + widths[at (i + 1, j)] + widths[at (i + 1, j + 1)]) / 4.0f;
            const auto t = (float) i / (float) std::max (n, 1);
            // The cell's middle decides its band, hence the half column, so a cell takes one side
            // of a band's edge and is never split.
            const auto hz =
                100.0f * std::pow (mesh.topHz / 100.0f, clamp01 (((float) j + 0.5f) / (float) std::max (m, 1)));
            const auto jf = (float) j / (float) std::max (m, 1);
            const auto shade = cameraShade (t, jf);

            bool inBand = true;

            if (masking)
            {
                const auto* band = bands.bandContaining (hz);
                inBand = band != nullptr && band->active;
            }

            juce::Colour colour;
            float baseAlpha;

            if (inBand)
            {
                const auto ui = look.isUiDark();
                colour = inBandColour (level, slope, width, shade, hz);
                baseAlpha =
                    look.isDark() ? (ui ? 0.86f + 0.12f * level : 0.82f + 0.14f * level) : 0.84f + 0.12f * level;
            }
            else
            {
                colour = outOfBandCellColour (look, level, t);
                baseAlpha = look.isDark() ? 0.15f + 0.12f * level : 0.18f + 0.1f * level;
            }

            g.setColour (alpha (colour, baseAlpha * opacityFactor));
            // The corners go round the cell's outline; listing them row by row would make the quad
            // cross itself.
            fillSmallPath (g, quadPath (points[at (i, j)], points[at (i, j + 1)], points[at (i + 1, j + 1)],
                                        points[at (i + 1, j)]));
        }
    };

    /** The shaded cells of the surface, back to front for the camera; out-of-band cells of a band mask fade. */
    void fillTerrainCells (juce::Graphics& g, const TerrainMesh& mesh, const FigureLook& look, int camera,
                           const BandHighlightSettings& bands, bool bandMask, juce::Colour tintColour, float tintAmount,
                           float opacity)
    {
        const int n = mesh.n, m = mesh.m;
        const auto inks = terrainInks (look);
        // The mask applies only when some band is active; otherwise no cell could count as inside
        // one and the whole surface would fade.
        const TerrainCellPainter painter { mesh,
                                           look,
                                           bands,
                                           camera,
                                           tintColour,
                                           tintAmount,
                                           bandMask && bands.hasActiveBand(),
                                           clamp01 (opacity),
                                           inks[0],
                                           inks[1],
                                           inks[2] };

        // a row of cells at a time, asking between rows whether the drawing is to stop
        if (isFrontCamera (camera))
        {
            // Near cells must cover far ones, so rows are painted from the far end. For a front
            // camera that is the highest frequency column, for the others the last time row.
            for (int j = m - 1; j >= 0; --j)
            {
                if (FigureProgress::stopRequested())
                    return;
                for (int i = 0; i < n; ++i)
                    painter.drawCell (g, i, j);
            }
        }
        else
        {
            for (int i = n - 1; i >= 0; --i)
            {
                if (FigureProgress::stopRequested())
                    return;
                for (int j = 0; j < m; ++j)
                    painter.drawCell (g, i, j);
            }
        }
    }

    /** The ridge lines across the surface and the faint lines along its time axis. */
    void strokeTerrainLines (juce::Graphics& g, const TerrainMesh& mesh, const FigureLook& look)
    {
        const int n = mesh.n, m = mesh.m;
        const auto& heights = mesh.heights;
        const auto& points = mesh.points;
        auto at = [&] (int i, int j) { return mesh.at (i, j); };
        const auto ui = look.isUiDark();

        std::vector<juce::Point<float>> line;
        // Counted from the far end. For 96 rows the step is 16 and for 48 it is 8, which gives
        // seven ridges in both cases.
        const auto ridgeStep = std::max (8, n / 6);

        for (int r = n; r >= 0; r -= ridgeStep)
        {
            line.clear();
            float crest = 0.0f;

            for (int j = 0; j <= m; ++j)
            {
                line.push_back (points[at (r, j)]);
                crest = std::max (crest, heights[at (r, j)]);
            }

            // The line's opacity and thickness follow the highest point of its row, so a silent
            // row leaves a faint trace and a loud one a clear ridge.
            g.setColour (alpha (argb (look.isDark() ? 0xFFF6FAFF : 0xFFFFFFFF), 0.3f * crest + (ui ? 0.16f : 0.12f)));
            strokePolyline (g, line, 0.95f * crest + 0.72f);
        }

        // For 118 columns the step is 29, giving five lines; for 56 the minimum of 18 applies,
        // giving four.
        const auto lineStep = std::max (18, m / 4);
        g.setColour (look.isDark() ? alpha (argb (0xFFFFFFFF), ui ? 0.12f : 0.09f) : argb (0x1A475569));

        for (int j = 0; j <= m; j += lineStep)
        {
            line.clear();

            for (int i = 0; i <= n; ++i)
                line.push_back (points[at (i, j)]);

            strokePolyline (g, line, 0.46f);
        }
    }
} // namespace

// Later steps cover earlier ones, so the order here is the picture: grid, cells, outline with
// labels, ridge lines. Both frame passes get the same length and direction as the mesh, or the
// ticks wouldn't line up with the surface.
void drawTerrainSurface (juce::Graphics& g, juce::Rectangle<float> area, const SpatialHeatmap& heatmap,
                         double sampleRate, float maxDurationSeconds, const FigureLook& look, int camera,
                         bool timeReversed, const TerrainScale& scale, const BandHighlightSettings& bands,
                         juce::Colour tintColour, float tintAmount, float opacity, bool drawFrame, bool bandMask)
{
    const auto longest = std::max (maxDurationSeconds, 0.001f);
    const auto mesh =
        buildTerrainMesh (area, heatmap, sampleRate, longest, camera, timeReversed, scale, bands, bandMask);

    if (drawFrame)
        drawTerrainFrame (g, area, heatmap, longest, look, camera, timeReversed, true, false);

    fillTerrainCells (g, mesh, look, camera, bands, bandMask, tintColour, tintAmount, opacity);
    if (FigureProgress::stopRequested())
        return;

    // The second pass leaves out the inner time lines, which would otherwise cross the finished
    // surface, and puts the labels above the cells where they stay legible.
    if (drawFrame)
        drawTerrainFrame (g, area, heatmap, longest, look, camera, timeReversed, false, true);

    strokeTerrainLines (g, mesh, look);
}

float terrainHeightAtScaleShare (float share) noexcept
{
    // the image's opacity at that level (the heatmap's drawing), then the surface's height from it
    const auto energy = 0.96f * std::pow (clamp01 (share), 0.64f);
    // Shares below about 0.027 give an energy under 0.095 and so height 0; a share of 1 gives
    // about 0.94.
    return std::pow (clamp01 ((energy - 0.095f) / 0.905f), 1.32f);
}

// Follows the recipe of inBandColour for a level cell at the near edge: slope 0 and full shade,
// which is the fixed 0.13. Stereo hue and tints are left out. Changes to the weights there belong
// here too.
juce::Colour terrainLevelColour (const FigureLook& look, float share) noexcept
{
    const auto inks = terrainInks (look);
    const auto level = std::pow (terrainHeightAtScaleShare (share), 0.72f);
    const auto flank = towards (inks[0], inks[1], clamp01 (0.8f * level + 0.04f + 0.13f));
    return towards (flank, inks[2], clamp01 (0.58f * level));
}

void drawTerrainLevelKey (juce::Graphics& g, juce::Rectangle<float> area, const TerrainScale& scale,
                          const FigureLook& look)
{
    if (area.getHeight() < 20.0f)
        return;

    const auto& palette = look.palette();
    const auto th = 21.0f;
    const auto gap = 10.0f;
    // The low end is written relative to the ceiling: a scale from -90 to -10 dB reads -80.
    // Without a common scale the text is -72.
    const juce::String low (formatFixed (scale.valid ? scale.floorDb - scale.ceilingDb : -72.0f, 0));

    // the long wording where the row holds it with a bar of at least 120, else shorter ones with one of 48
    struct Wording
    {
        juce::String caption, high;
        float leastBar;
    };
    // Tried in this order and the first that fits wins, so the longest wording has to come first.
    const Wording wordings[] = {
        { "Level (height, shade)", "0 dB re loudest bin" + juce::String (scale.valid ? " of all" : " of each source"),
          120.0f },
        { "Level", "0 dB re loudest bin", 48.0f },
        { "Level", "0 dB re loudest", 48.0f },
    };

    for (const auto& w : wordings)
    {
        const auto captionWidth = FigureText::width (w.caption, th, true) + 4.0f;
        const auto lowWidth = FigureText::width (low, th, false) + 4.0f;
        const auto highWidth = FigureText::width (w.high, th, false) + 4.0f;
        // The bar takes what the three texts and three gaps leave, up to 260. A row of 700 with
        // 400 of text leaves 270 and gets 260; a row of 500 leaves 70, too little for the first
        // wording, so the next is tried. A negative remainder fails the same test, and if no
        // wording fits, nothing is drawn.
        const auto barWidth = std::min (260.0f, area.getWidth() - captionWidth - lowWidth - highWidth - 3.0f * gap);

        if (barWidth < w.leastBar)
            continue;

        auto row = area;
        g.setColour (palette.ink);
        text (g, w.caption, row.removeFromLeft (captionWidth), th, true, juce::Justification::centredLeft);
        row.removeFromLeft (gap);
        g.setColour (palette.secondaryText);
        text (g, low, row.removeFromLeft (lowWidth), th, false, juce::Justification::centredRight);
        row.removeFromLeft (gap);

        // Centres a bar 16 high in the row: a row of 40 loses 12 above and below.
        const auto bar =
            row.removeFromLeft (barWidth).reduced (0.0f, std::max (0.0f, (area.getHeight() - 16.0f) / 2.0f));
        for (int i = 0; i < 64; ++i)
        {
            // Each strip takes the colour at its middle. It is drawn one unit wider than its share
            // so that no seam shows between neighbours, and the outline comes afterwards to lie
            // over the strips.
            g.setColour (terrainLevelColour (look, ((float) i + 0.5f) / 64.0f));
            g.fillRect (juce::Rectangle<float> (bar.getX() + bar.getWidth() * (float) i / 64.0f, bar.getY(),
                                                bar.getWidth() / 64.0f + 1.0f, bar.getHeight()));
        }
        g.setColour (palette.panelOutline);
        g.drawRect (bar, 1.0f);

        row.removeFromLeft (gap);
        g.setColour (palette.secondaryText);
        text (g, w.high, row.withWidth (highWidth), th, false, juce::Justification::centredLeft);
        return;
    }
}

} // namespace veldranix::audio_doctor
