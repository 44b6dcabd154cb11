// A Layer Fit drawing over an hour of audio asked to stop: every long loop of the drawing (the automatic bounce of the
// stems a block of frames at a time, the terrain and impression cells a row at a time) looks at its stop request
// between blocks of its work, so the drawing ends at its first looks after the request, with nothing done after them.
// How much work lies between two looks is counted in the drawing's own progress (blocks of the hour), not in time.

#include "tests/audio_doctor/figures/Figure3dTestSignals.h"

#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/FigureRenderer.h"

#include <gtest/gtest.h>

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
