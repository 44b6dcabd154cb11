#include "audio_doctor/engine/PinkNoiseFilter.h"
#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/figures/ImpressionPlane.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/figures/TimeWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veldranix::audio_doctor
{
namespace
{

    SpatialHeatmap heatmapWithCells (std::vector<SpatialHeatmapCell> cells)
    {
        SpatialHeatmap heatmap;
        heatmap.valid = true;
        heatmap.durationSeconds = 2.0;
        heatmap.tailStartSeconds = 0.5;
        heatmap.maxFrequencyHz = 20000.0f;
        heatmap.floorDb = -72.0f;
        heatmap.ceilingDb = 0.0f;
        heatmap.cells = std::move (cells);
        return heatmap;
    }

    SpatialHeatmapCell cell (float start, float end, float hz, float energyDb, float width, float lr, float correlation)
    {
        SpatialHeatmapCell c;
        c.timeStartSeconds = start;
        c.timeEndSeconds = end;
        c.displayTimeStartSeconds = start;
        c.displayTimeEndSeconds = end;
        c.frequencyLowHz = hz - 10.0f;
        c.frequencyHighHz = hz + 10.0f;
        c.energyDb = energyDb;
        c.widthIndex = width;
        c.lrBalanceDb = lr;
        c.correlation = correlation;
        return c;
    }

    TEST (ImpressionWindows, TableOfWindowsAndCaptions)
    {
        const auto heatmap = heatmapWithCells ({});

        struct Case
        {
            int window;
            float start, end;
            const char* caption;
        };
        const Case cases[] = {
            { full, 0.0f, 2.0f, "Full 0-2.00s" },     { attack, 0.0f, 0.5f, "Attack 0-0.50s" },
            { body, 0.5f, 1.13f, "Body 0.50-1.13s" }, { tail, 0.5f, 2.0f, "Tail 0.50-2.00s" },
            { 9, 0.0f, 2.0f, "Full 0-2.00s" },
        };

        for (const auto& c : cases)
        {
            const auto w = timeWindowRange (heatmap, c.window);
            EXPECT_NEAR (w.startSeconds, c.start, 1.0e-5f) << c.window;
            EXPECT_NEAR (w.endSeconds, c.end, 1.0e-5f) << c.window;
            EXPECT_EQ (w.caption, juce::String (c.caption));
        }

        const auto position = timePositionWindow (heatmap, 1.0f);
        EXPECT_NEAR (position.startSeconds, 0.915f, 1.0e-5f);
        EXPECT_NEAR (position.endSeconds, 1.085f, 1.0e-5f);
        EXPECT_EQ (position.caption, juce::String ("Time 1.00s | window 0.92-1.09s"));

        EXPECT_EQ (timePositionWindow (heatmap, -1.0f).caption, juce::String ("Full 0-2.00s"));

        const auto beyond = timePositionWindow (heatmap, 5.0f); // clamped to the end
        EXPECT_NEAR (beyond.startSeconds, 1.915f, 1.0e-5f);
        EXPECT_NEAR (beyond.endSeconds, 2.0f, 1.0e-5f);

        const auto custom = customSpatialWindow (heatmap, 0.5f, 0.2f, {});
        EXPECT_NEAR (custom.endSeconds, 0.501f, 1.0e-6f);
        EXPECT_EQ (custom.caption, juce::String ("Window 0.50-0.50s"));
        EXPECT_EQ (customSpatialWindow (heatmap, -1.0f, 9.0f, "mine").caption, juce::String ("mine"));
        EXPECT_NEAR (customSpatialWindow (heatmap, -1.0f, 9.0f, {}).endSeconds, 2.0f, 1.0e-6f);
    }

    TEST (ImpressionWindows, ChoiceOrderOfTheGrid)
    {
        const auto heatmap = heatmapWithCells ({ cell (0.0f, 2.0f, 1000.0f, -6.0f, 0.5f, 0.0f, 1.0f) });
        SpatialWindow used;

        buildImpressionGrid (heatmap, tail, 1.0f, 0.2f, 0.4f, {}, {}, true, used);
        EXPECT_EQ (used.caption, juce::String ("Window 0.20-0.40s")); // custom beats the position

        buildImpressionGrid (heatmap, tail, 1.0f, 0.4f, 0.4f, {}, {}, true, used);
        EXPECT_EQ (used.caption, juce::String ("Time 1.00s | window 0.92-1.09s")); // end <= start: ignored

        buildImpressionGrid (heatmap, tail, -1.0f, -1.0f, -1.0f, {}, {}, true, used);
        EXPECT_EQ (used.caption, juce::String ("Tail 0.50-2.00s"));

        // no cells: the grid stays zero and the caller's window stands
        SpatialWindow untouched { 1.0f, 2.0f, "caller" };
        const auto grid =
            buildImpressionGrid (heatmapWithCells ({}), full, -1.0f, -1.0f, -1.0f, {}, {}, true, untouched);
        EXPECT_EQ (untouched.caption, juce::String ("caller"));
        EXPECT_EQ (*std::max_element (grid.values.begin(), grid.values.end()), 0.0f);

        // a window past the end of the cells overlaps nothing
        const auto late = heatmapWithCells ({ cell (0.0f, 0.5f, 1000.0f, -6.0f, 0.5f, 0.0f, 1.0f) });
        const auto empty = buildImpressionGrid (late, tail, 1.8f, -1.0f, -1.0f, {}, {}, true, used);
        EXPECT_EQ (*std::max_element (empty.values.begin(), empty.values.end()), 0.0f);
    }

    int peakColumn (const ImpressionGrid& grid, int row)
    {
        int best = 0;
        for (int c = 1; c < ImpressionGrid::columns; ++c)
            if (grid.at (row, c) > grid.at (row, best))
                best = c;
        return best;
    }

    TEST (ImpressionGridTest, BlobPositionWidthAndRow)
    {
        SpatialWindow used;

        // 1 kHz sits on row round(127 ln 10 / ln 200) = 55
        const auto centred =
            buildImpressionGrid (heatmapWithCells ({ cell (0.0f, 2.0f, 1000.0f, -6.0f, 1.0f, 0.0f, 1.0f) }), full,
                                 -1.0f, -1.0f, -1.0f, {}, {}, true, used);
        EXPECT_GT (centred.at (55, 39), 0.99f);
        EXPECT_EQ (centred.at (54, 39), 0.0f);
        EXPECT_FLOAT_EQ (centred.at (55, 39), centred.at (55, 40)); // centre 0.5 lies between them

        // width index 1 at correlation 1 and balance 0: sigma 0.172
        const float sigma = 0.172f;
        auto gauss = [&] (int c)
        {
            const auto z = ((float) c / 79.0f - 0.5f) / sigma;
            return std::exp (-0.5f * z * z);
        };

        for (int c : { 20, 30, 45, 60 })
            EXPECT_NEAR (centred.at (55, c), std::pow (gauss (c) / gauss (39), 0.86f), 1.0e-4f) << c;

        // width index 0: sigma 0.022, much narrower
        const auto narrow =
            buildImpressionGrid (heatmapWithCells ({ cell (0.0f, 2.0f, 1000.0f, -6.0f, 0.0f, 0.0f, 1.0f) }), full,
                                 -1.0f, -1.0f, -1.0f, {}, {}, true, used);
        EXPECT_EQ (narrow.at (55, 30), 0.0f);
        EXPECT_GT (narrow.at (55, 39), 0.99f);

        // +30 dB to the right with correlation >= 0: centred at 0.95 (column 75)
        const auto right =
            buildImpressionGrid (heatmapWithCells ({ cell (0.0f, 2.0f, 1000.0f, -6.0f, 0.2f, 30.0f, 0.0f) }), full,
                                 -1.0f, -1.0f, -1.0f, {}, {}, true, used);
        EXPECT_EQ (peakColumn (right, 55), 75);

        // a top frequency of 0 reads as 20 kHz: a 20 kHz cell lands on the top row
        auto top = heatmapWithCells ({ cell (0.0f, 2.0f, 20000.0f, -6.0f, 0.2f, 0.0f, 1.0f) });
        top.maxFrequencyHz = 0.0f;
        EXPECT_GT (buildImpressionGrid (top, full, -1.0f, -1.0f, -1.0f, {}, {}, true, used).at (127, 39), 0.9f);

        // the band highlight lowers the weight of cells outside the active bands, unless ignored
        auto bands = defaultBandHighlight();
        bands.enabled = true;
        bands.bands[1].active = false;
        const auto twoCells = heatmapWithCells ({ cell (0.0f, 2.0f, 100.0f, -6.0f, 0.2f, 0.0f, 1.0f),
                                                  cell (0.0f, 2.0f, 1000.0f, -6.0f, 0.2f, 0.0f, 1.0f) });
        const auto highlighted = buildImpressionGrid (twoCells, full, -1.0f, -1.0f, -1.0f, {}, bands, false, used);
        EXPECT_NEAR (highlighted.at (55, 39) / highlighted.at (0, 39), std::pow (0.22f, 0.86f), 1.0e-3f);
        const auto ignored = buildImpressionGrid (twoCells, full, -1.0f, -1.0f, -1.0f, {}, bands, true, used);
        EXPECT_NEAR (ignored.at (55, 39), ignored.at (0, 39), 1.0e-5f);

        // half the cell inside the window weighs half
        const auto half = heatmapWithCells ({ cell (0.0f, 1.0f, 100.0f, -6.0f, 0.2f, 0.0f, 1.0f),
                                              cell (0.5f, 1.5f, 1000.0f, -6.0f, 0.2f, 0.0f, 1.0f) });
        const auto windowed = buildImpressionGrid (half, full, -1.0f, 0.0f, 1.0f, {}, {}, true, used);
        EXPECT_NEAR (windowed.at (55, 39) / windowed.at (0, 39), std::pow (0.5f, 0.86f), 1.0e-3f);
    }

    /** Stereo pink noise, its two channels apart (independent draws), of the given length. */
    juce::AudioBuffer<float> pinkNoise (double rate, double seconds, juce::int64 seed)
    {
        juce::AudioBuffer<float> audio (2, (int) (rate * seconds));
        juce::Random random (seed);
        for (int ch = 0; ch < 2; ++ch)
        {
            PinkNoiseFilter pink (rate);
            auto* out = audio.getWritePointer (ch);
            for (int i = 0; i < audio.getNumSamples(); ++i)
                out[i] = (float) (0.05 * pink.process (2.0 * random.nextDouble() - 1.0));
        }
        return audio;
    }

    /** The sum of the grid's values. */
    double gridSum (const ImpressionGrid& grid)
    {
        double sum = 0.0;
        for (const auto v : grid.values)
            sum += v;
        return sum;
    }

    // A steady noise reads as the same image at every time of the file, however long it is: the image at a time (the
    // window of at most 0.42 s around it) of a long file holds the noise as the whole file's does, also between the
    // stored cells' first frames (a file of ten minutes keeps one cell a row every 4 s, which once showed only the
    // 32 ms of its own frame and left the image empty elsewhere). Times drawn at random over files across the length
    // where the cells' spacing passes the window's width (63 s).
    TEST (ImpressionGridTest, ALongSteadyNoiseFillsEveryTime)
    {
        const auto seed = 7717u;
        std::printf ("seed %u\n", seed);
        juce::Random random ((juce::int64) seed);

        for (const auto seconds : { 30.0, 70.0, 600.0 })
        {
            const double rate = 8000.0;
            const auto heatmap =
                computeSpatialHeatmap (pinkNoise (rate, seconds, (juce::int64) seconds), rate, 1536, 10);
            ASSERT_TRUE (heatmap.valid);

            SpatialWindow used;
            const auto whole = buildImpressionGrid (heatmap, full, -1.0f, -1.0f, -1.0f, {}, {}, true, used);
            const auto wholeSum = gridSum (whole);
            ASSERT_GT (wholeSum, 100.0) << seconds << " s";

            int empty = 0;
            for (int draw = 0; draw < 60; ++draw)
            {
                const auto at = (float) (random.nextDouble() * seconds);
                const auto grid = buildImpressionGrid (heatmap, full, at, -1.0f, -1.0f, {}, {}, true, used);
                const auto sum = gridSum (grid);
                if (sum <= 0.0)
                    ++empty;
                // a steady noise: the image at a time holds as much as the whole file's, within a factor of two
                EXPECT_GT (sum, 0.5 * wholeSum) << seconds << " s file at " << at << " s (" << used.caption << ")";
                EXPECT_LT (sum, 2.0 * wholeSum) << seconds << " s file at " << at << " s (" << used.caption << ")";
            }
            EXPECT_EQ (empty, 0) << "of 60 times of a " << seconds << " s file";
        }
    }

    TEST (ImpressionPlaneTest, ProjectionOfPlanes)
    {
        ImpressionPlane plane;
        plane.setCamera (diagonal);
        EXPECT_FALSE (plane.side);
        EXPECT_TRUE (plane.high);

        ImpressionPlane frontHighPlane;
        frontHighPlane.setCamera (frontHigh);
        EXPECT_EQ (frontHighPlane.side, plane.side);
        EXPECT_EQ (frontHighPlane.high, plane.high);

        plane.xOrigin = 100.0f;
        plane.planeWidth = 720.0f;
        plane.xShift = 155.0f;
        plane.baseline = 900.0f;
        plane.depthHeight = 540.0f;
        plane.heightScale = 340.0f;

        // e = 1 - 0.18 x 0.5 = 0.91: X = 720 x 0.5 x 0.91 + 100 + 77.5 + 0.09 x 360 ; Y = 900 - 270 - 170
        const auto p = plane.project (0.5f, 0.5f, 0.5f);
        EXPECT_NEAR (p.x, 537.5f, 1.0e-3f);
        EXPECT_NEAR (p.y, 460.0f, 1.0e-3f);
        EXPECT_NEAR (plane.project (0.5f, 0.5f, 3.0f).y, 900.0f - 270.0f - 340.0f, 1.0e-3f); // height clamped

        // the back edge narrows symmetrically about the plane's centre line
        const auto backLeft = plane.project (0.0f, 1.0f, 0.0f), backRight = plane.project (1.0f, 1.0f, 0.0f);
        EXPECT_NEAR (backRight.x - backLeft.x, 720.0f * 0.82f, 1.0e-3f);

        plane.setCamera (sideLow);
        EXPECT_TRUE (plane.side);
        EXPECT_FALSE (plane.high);
        // side: frequency across, position into the depth; e = 1 - 0.12 x 0.25
        const auto s = plane.project (0.25f, 1.0f, 0.0f);
        EXPECT_NEAR (s.x, 720.0f * 0.97f + 100.0f + 0.25f * 155.0f + 0.03f * 360.0f, 1.0e-3f);
        EXPECT_NEAR (s.y, 900.0f - 0.25f * 540.0f, 1.0e-3f);
    }

} // namespace
} // namespace veldranix::audio_doctor
