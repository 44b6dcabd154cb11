// The Audio Doctor workspace's analysis area at the window's default size (1080 x 820): one repaint of the
// area as a playback step or a mouse drag causes it, per view. Chart views draw their chart and metrics panel;
// figure views show their drawn figure, which the workspace keeps per view state, so a repaint that shows the
// same state again must fit in one 16 ms frame. The first draw of each figure view (a changed source: the
// figure and its Layer Fit analysis made from scratch) and a playback step of the playable views (the playhead
// moved: the figure drawn again, its analysis kept) are measured too.
//
// Sources: a 1 kHz sine in DRY A, pink noise in DRY B and the sine rendered through ZamVerb as WET A, 2 s each.
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace veldranix::audio_doctor;

struct ViewCase
{
    AnalysisView view;
    bool projection;
    int figure;
};

const ViewCase viewCases[] = {
    { AnalysisView::spectrum, false, 1 },       { AnalysisView::envelope, false, 1 },
    { AnalysisView::groupDelay, false, 1 },     { AnalysisView::spectrogram, false, 1 },
    { AnalysisView::reverbSpace, false, 1 },    { AnalysisView::dynamics, false, 1 },
    { AnalysisView::spectrogram, true, 1 },     { AnalysisView::reverbSpace, true, 1 },
    { AnalysisView::spatialImage, false, 1 },   { AnalysisView::layerFitFusion, false, 1 },
    { AnalysisView::layerFitFusion, false, 2 }, { AnalysisView::layerFitFusion, false, 3 },
    { AnalysisView::layerFitFusion, false, 4 }, { AnalysisView::layerFitFusion, false, 5 },
};

const char* viewName (int index)
{
    static const char* names[] = { "spectrum",
                                   "envelope",
                                   "group_delay",
                                   "spectrogram",
                                   "reverb",
                                   "dynamics",
                                   "spectrogram_2_5d",
                                   "reverb_2_5d",
                                   "spatial_image",
                                   "layer_fit_band_terrain",
                                   "layer_fit_tf_terrain",
                                   "layer_fit_spatial_image",
                                   "layer_fit_band_crystal",
                                   "layer_fit_dodecahedron" };
    return names[index];
}

/** One workspace with the review sources, made once. */
AudioDoctorContent& workspace()
{
    static std::unique_ptr<AudioDoctorContent> content = []
    {
        auto c = std::make_unique<AudioDoctorContent> (juce::File::getSpecialLocation (juce::File::tempDirectory));
        juce::String error;
        if (! veldranix::audio_doctor::test::loadReviewSources (c->getState(), true, error))
            std::fprintf (stderr, "workspace bench: no reverb render (%s)\n", error.toRawUTF8());
        return c;
    }();
    return *content;
}

void show (AudioDoctorContent& content, const ViewCase& c, bool light)
{
    auto& state = content.getState();
    state.viewId = (int) c.view;
    state.terrainProjectionEnabled = c.projection;
    state.figureId = c.figure;
    state.themeId = light ? 2 : 1;
    content.resized();
}

void paintArea (AudioDoctorContent& content, juce::Image& image)
{
    juce::Graphics g (image);
    g.reduceClipRegion (content.getFigureRepaintArea());
    content.paint (g);
}

void BM_WorkspaceAnalysisRepaint (benchmark::State& bench)
{
    auto& content = workspace();
    show (content, viewCases[bench.range (0)], bench.range (1) != 0);
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    paintArea (content, image); // the figure is drawn once before timing

    const auto rendersBefore = content.getNumFigureRenders();
    for (auto _ : bench)
        paintArea (content, image);

    bench.SetLabel (std::string (viewName ((int) bench.range (0))) + (bench.range (1) != 0 ? " light" : " dark"));
    bench.counters["figure_draws"] = (double) (content.getNumFigureRenders() - rendersBefore);
}

void BM_WorkspaceFigureFirstDraw (benchmark::State& bench)
{
    auto& content = workspace();
    show (content, viewCases[bench.range (0)], false);
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    auto& dry = *content.getState().sources[dryA];
    const auto name = dry.name;

    int n = 0;
    for (auto _ : bench)
    {
        // a changed source: nothing kept from the last draw
        dry.name = name + " " + juce::String (++n);
        paintArea (content, image);
    }
    dry.name = name;
    bench.SetLabel (viewName ((int) bench.range (0)));
}

void BM_WorkspacePlaybackStep (benchmark::State& bench)
{
    auto& content = workspace();
    show (content, viewCases[bench.range (0)], false);
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    auto& state = content.getState();
    paintArea (content, image);

    int n = 0;
    for (auto _ : bench)
    {
        // the playhead moved on by a quarter second, as a throttled playback repaint sees it
        state.spatialTimePositionSeconds = 0.25f * (float) (++n % 8);
        paintArea (content, image);
    }
    state.spatialTimePositionSeconds = 0.0f;
    bench.SetLabel (viewName ((int) bench.range (0)));
}
} // namespace

BENCHMARK (BM_WorkspaceAnalysisRepaint)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 13, 1), { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WorkspaceFigureFirstDraw)->DenseRange (6, 13, 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WorkspacePlaybackStep)->Arg (8)->Arg (11)->Arg (12)->Arg (13)->Unit (benchmark::kMillisecond);
