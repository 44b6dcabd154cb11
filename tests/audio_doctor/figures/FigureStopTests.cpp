// A Layer Fit drawing over an hour of audio asked to stop: every long loop of the drawing (the automatic bounce of the
// stems a block of frames at a time, the terrain and impression cells a row at a time) looks at its stop request
// between blocks of its work, so the drawing ends at its first looks after the request, with nothing done after them.
// How much work lies between two looks is counted in the drawing's own progress (blocks of the hour), not in time.

#include "tests/audio_doctor/figures/Figure3dTestSignals.h"

#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/FigureRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
/** What the drawing's looks at its stop request saw, and the look at which the test asks it to stop. */
struct Looks
{
    static inline std::vector<float> seen; // the drawing's progress at each look, in order
    static inline size_t stopAt = 0;       // the look (1-based) at which the stop is asked; 0: never
    static inline TaskProgress* progress = nullptr;

    explicit Looks (size_t stopAtLook, TaskProgress& drawing)
    {
        seen.clear();
        stopAt = stopAtLook;
        progress = &drawing;
        FigureProgress::setCheckWatch (
            [] (const ProgressSpan&)
            {
            seen.push_back (progress->get());
            if (seen.size() == stopAt)
                progress->cancel();
        });
    }
    ~Looks() { FigureProgress::setCheckWatch (nullptr); }
};

/** What the looks of an analysis at the stop request of its progress span saw (from whichever thread ran the
    look), and the look at which the test asks it to stop. */
struct SpanLooks
{
    static inline std::mutex lock;
    static inline std::vector<float> seen; // the progress at each look, in the order the looks came
    static inline size_t stopAt = 0;       // the look (1-based) at which the stop is asked; 0: never
    static inline TaskProgress* progress = nullptr;

    explicit SpanLooks (size_t stopAtLook, TaskProgress& work)
    {
        const std::lock_guard<std::mutex> guard (lock);
        seen.clear();
        stopAt = stopAtLook;
        progress = &work;
        ProgressSpan::setLookWatch (
            [] (const ProgressSpan&)
            {
            const std::lock_guard<std::mutex> held (lock);
            seen.push_back (progress->get());
            if (seen.size() == stopAt)
                progress->cancel();
        });
    }
    ~SpanLooks() { ProgressSpan::setLookWatch (nullptr); }

    static size_t count()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return seen.size();
    }
};

/** Layer Fit stems at 8 kHz: 2 s, an hour and 3 s (an hour at 8 kHz keeps the test's memory small; the work per
    look is counted in blocks of frames, whatever the rate). */
const std::array<Asset, 3>& hourStems()
{
    static const std::array<Asset, 3> stems { makePannedNoiseBurst (8000.0, 2.0, -0.5f, 1),
                                              makePannedNoiseBurst (8000.0, 3600.0, 0.0f, 2),
                                              makePannedNoiseBurst (8000.0, 3.0, 0.6f, 3) };
    return stems;
}
} // namespace

TEST (FigureStop, ALayerFitDrawingOfAnHourStopsAtItsFirstLookAfterTheRequest)
{
    const auto& stems = hourStems();
    ASSERT_NEAR (stems[1].stats.durationSeconds, 3600.0, 0.01);
    LayerFitCache cache;

    for (const auto* key : { "spatial_image", "terrain" })
    {
        SCOPED_TRACE (key);
        auto snapshot = makeLayerFitSnapshot (key);
        snapshot.stemAssets = { &stems[0], &stems[1], &stems[2] };
        snapshot.layerFitCache = &cache;
        juce::Image image;

        // The whole drawing: how often it looks, and how far apart its looks are while it mixes the bounce (from 60
        // to 70 % of its progress): a block of frames of the hour each, at most a thousandth of the drawing.
        std::vector<float> whole;
        {
            TaskProgress progress;
            const Looks looks (0, progress);
            renderFigureImage (image, snapshot, FigureStyle::uiDark, 1800, 900, ProgressSpan (&progress));
            whole = Looks::seen;
            EXPECT_FLOAT_EQ (progress.get(), 1.0f);
        }
        ASSERT_GT (whole.size(), 200u);
        int duringMix = 0;
        for (size_t i = 1; i < whole.size(); ++i)
            if (whole[i - 1] >= 0.6f && whole[i] <= 0.7f)
            {
                ++duringMix;
                EXPECT_LE (whole[i] - whole[i - 1], 0.001f) << "look " << i;
            }
        EXPECT_GT (duringMix, 100);

        // Asked to stop at a look in the middle of the mix, and at one late in the drawing (the bounce done, its
        // cells being drawn): the drawing reports no more progress after it, and what is left of it ends at its next
        // looks (a few, one for each step it was in, each returning at once).
        size_t inTheMix = 0;
        while (inTheMix < whole.size() && whole[inTheMix] < 0.65f)
            ++inTheMix;
        for (const auto stopAt : { inTheMix + 1, whole.size() - 20 })
        {
            SCOPED_TRACE ("asked to stop at look " + std::to_string (stopAt) + " of " + std::to_string (whole.size()));
            TaskProgress progress;
            const Looks looks (stopAt, progress);
            renderFigureImage (image, snapshot, FigureStyle::uiDark, 1800, 900, ProgressSpan (&progress));
            ASSERT_GE (Looks::seen.size(), stopAt);
            EXPECT_LE (Looks::seen.size(), stopAt + 12) << "the drawing went on after it was asked to stop";
            EXPECT_EQ (progress.get(), Looks::seen.back()) << "the drawing went on working after it was asked to stop";
            EXPECT_LT (progress.get(), 1.0f);
        }
    }
}

// The resampling of a channel (the bounce's, when a stem's rate differs) looks at its stop request every block of
// samples: asked to stop before it starts, it leaves its output silent.
TEST (FigureStop, AResamplingAskedToStopLeavesItsOutputSilent)
{
    juce::AudioBuffer<float> in (1, 44100 * 60);
    for (int i = 0; i < in.getNumSamples(); ++i)
        in.setSample (0, i, 0.5f);
    std::atomic<bool> stop { false };
    const auto whole = resampleLinear (in, 44100.0, 48000.0, &stop);
    ASSERT_EQ (whole.getNumSamples(), 48000 * 60);
    EXPECT_EQ (whole.getSample (0, whole.getNumSamples() - 1), 0.5f);

    stop = true;
    const auto stopped = resampleLinear (in, 44100.0, 48000.0, &stop);
    ASSERT_EQ (stopped.getNumSamples(), 48000 * 60);
    EXPECT_EQ (stopped.getMagnitude (0, 0, stopped.getNumSamples()), 0.0f);
}

// The automatic bounce's level and its spatial heatmap read the whole hour (both channels, and the heatmap the mix
// for its onset, then the spectra): each looks at its stop request at least once for every 2^20 samples (a few
// milliseconds of work) of each channel it reads, gives the same numbers as without a progress, and asked to stop
// at a look in the middle ends at its next looks (one for each part running side by side), unfinished.
TEST (FigureStop, TheLevelAndTheHeatmapOfAnHourLookAtTheirStopAsTheyRead)
{
    const auto& hour = hourStems()[1];
    const auto& buffer = hour.buffer;
    ASSERT_EQ (buffer.getNumChannels(), 2);
    const auto stretches = (size_t) ((buffer.getNumSamples() + (1 << 20) - 1) / (1 << 20));
    ASSERT_GT (stretches, 20u);

    const auto plainStats = computeAudioStats (buffer, 8000.0);
    const auto plainMap = computeSpatialHeatmap (buffer, 8000.0, 1536, 10);
    ASSERT_TRUE (plainMap.valid);

    struct Analysis
    {
        const char* name;
        std::function<bool (ProgressSpan)> run; // true: a whole result, the same as without a progress
    };
    const Analysis analyses[] = {
        { "level",
          [&] (ProgressSpan span)
          {
              const auto stats = computeAudioStats (buffer, 8000.0, nullptr, span);
              return stats.peakDb == plainStats.peakDb && stats.rmsDb == plainStats.rmsDb
                     && stats.crestDb == plainStats.crestDb;
          } },
        { "spatial heatmap",
          [&] (ProgressSpan span)
          {
              const auto map = computeSpatialHeatmap (buffer, 8000.0, 1536, 10, span);
              return map.valid && map.leftRmsDb == plainMap.leftRmsDb && map.rightRmsDb == plainMap.rightRmsDb
                     && map.stereoCorrelationMean == plainMap.stereoCorrelationMean
                     && map.sideToMidDbMean == plainMap.sideToMidDbMean && map.cells.size() == plainMap.cells.size()
                     && map.ceilingDb == plainMap.ceilingDb;
          } },
    };
    for (const auto& analysis : analyses)
    {
        SCOPED_TRACE (analysis.name);
        size_t whole = 0;
        {
            TaskProgress progress;
            const SpanLooks looks (0, progress);
            EXPECT_TRUE (analysis.run (ProgressSpan (&progress))) << "other numbers than without a progress";
            whole = SpanLooks::count();
            EXPECT_FLOAT_EQ (progress.get(), 1.0f);
        }
        EXPECT_GE (whole, 2 * stretches) << "fewer looks than stretches of 2^20 samples read";

        const auto stopAt = whole / 2;
        TaskProgress progress;
        const SpanLooks looks (stopAt, progress);
        EXPECT_FALSE (analysis.run (ProgressSpan (&progress))) << "a stopped analysis gave a whole result";
        EXPECT_LE (SpanLooks::count(), stopAt + 4) << "the analysis went on after it was asked to stop";
        EXPECT_LT (progress.get(), 1.0f);
    }
}

// A Layer Fit drawing of an hour asked to stop while its automatic bounce's level is read (at the level's first
// looks) ends there: the heatmap is never begun, and the drawing reports no more progress.
TEST (FigureStop, ALayerFitDrawingStoppedWhileItsBounceIsMeasuredEndsThere)
{
    const auto& stems = hourStems();
    auto snapshot = makeLayerFitSnapshot ("spatial_image");
    snapshot.stemAssets = { &stems[0], &stems[1], &stems[2] };
    juce::Image image;

    LayerFitCache cache;
    snapshot.layerFitCache = &cache;
    TaskProgress progress;
    const SpanLooks looks (5, progress);
    renderFigureImage (image, snapshot, FigureStyle::uiDark, 1800, 900, ProgressSpan (&progress));
    ASSERT_GE (SpanLooks::count(), 5u) << "the bounce's level never looked at the drawing's stop request";
    EXPECT_LE (SpanLooks::count(), 5u + 4u) << "the drawing went on after it was asked to stop";
    EXPECT_LT (progress.get(), 1.0f);
}
