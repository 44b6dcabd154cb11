// The workspace and the job runner draw the same figure from the same sources: both fill their
// snapshots through one path. The workspace's figure cache draws a figure once per view state, theme
// included.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/workspace/state/AnalysisFigureCache.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
Asset makeSignal (const char* type, int seed)
{
    GeneratedSignalSpec spec;
    spec.type = type;
    spec.seconds = 0.4;
    spec.seed = seed;
    return generateSignal (spec);
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (WorkspaceFigureSnapshot, SameFigureAsTheJobRunner)
{
    struct Case
    {
        int view;
        int figure;
        bool projection;
    };
    const Case cases[] = {
        { (int) AnalysisView::spatialImage, 1, false },
        { (int) AnalysisView::layerFitFusion, 1, false },
        { (int) AnalysisView::spectrogram, 1, false },
        { (int) AnalysisView::envelope, 1, false },
    };

    // The job shows its default display slots DRY A, WET A and WET B: pink noise, and an impulse and a sine that DRY B
    // and DRY C feed through the gain plug-in at unity into WET A and WET B.
    const auto gainPlugin = "{\"path\": " + juce::JSON::toString (juce::var (VELDRANIX_TEST_GAIN_VST3)) + "}";
    const auto jobText =
        R"({"timePosition": 0.1, "sources": {)"
        R"("dryA": {"generateSignal": {"type": "pink_noise", "seconds": 0.4, "seed": 11}},)"
        R"( "dryB": {"generateSignal": {"type": "impulse", "seconds": 0.4, "seed": 14}},)"
        R"( "dryC": {"generateSignal": {"type": "sine", "seconds": 0.4, "seed": 15}}},)"
        R"( "renderRouting": {"wetA": {"inputs": ["dryB"]}, "wetB": {"inputs": ["dryC"]}}, "pluginA": )"
        + gainPlugin + ", \"pluginB\": " + gainPlugin + "}";
    AudioDoctorJobRunner runner;
    runner.beginJob (juce::JSON::parse (jobText), juce::File ("/tmp/job.json"), {});
    ASSERT_TRUE (runner.loadSources()) << runner.getError();
    ASSERT_TRUE (runner.loadPlugins()) << runner.getError();
    ASSERT_NE (runner.getAsset (wetA), nullptr);
    ASSERT_NE (runner.getAsset (wetB), nullptr);

    // The workspace holds the three sources shown (the DRYs that fed the renders are none of its sources) and the same
    // rendered plug-in slots.
    AudioDoctorWorkspaceState state;
    for (const auto slot : { dryA, wetA, wetB })
        state.sources[(size_t) slot] = std::make_unique<Asset> (*runner.getAsset (slot));
    for (const auto slot : { pluginA, pluginB })
    {
        const auto& record = runner.getPluginRecord (slot);
        state.hostedPlugins[slot].loaded = true;
        state.hostedPlugins[slot].description = runner.getPlugin (slot).description;
        state.rendered[slot] = record.rendered;
        state.renderLatencySamples[slot] = record.latencySamples;
        state.renderTailSeconds[slot] = record.tailSeconds;
    }

    // The job's stems are its display slots; the workspace picks the same three.
    state.stemIds = { sourceChoiceAutoId, sourceChoiceAutoId, sourceChoiceFirstSlotId + wetB };
    state.spatialTimePositionSeconds = 0.1f;

    for (const auto& c : cases)
    {
        state.viewId = c.view;
        state.figureId = c.figure;
        state.terrainProjectionEnabled = c.projection;
        const auto token = state.getViewToken();
        SCOPED_TRACE (token);

        const auto fromWorkspace = state.buildFigureSnapshot();
        auto fromJob = runner.figureSources().viewSnapshot (runner.getParsedJob(), token);
        if (! (state.isSpatialImageView() || state.isLayerFitTimeFigure()))
            fromJob.timePositionSeconds = -1.0f; // the workspace sends its playhead only to the time figures

        EXPECT_EQ (fromWorkspace.kind, fromJob.kind);
        EXPECT_EQ (fromWorkspace.displayAssets[1]->name, fromJob.displayAssets[1]->name);

        juce::Image workspaceImage, jobImage;
        renderFigureImage (workspaceImage, fromWorkspace, FigureStyle::uiDark, 900, 520);
        renderFigureImage (jobImage, fromJob, FigureStyle::uiDark, 900, 520);
        EXPECT_TRUE (sameImages (workspaceImage, jobImage));
    }
}

TEST (WorkspaceFigureSnapshot, TheFigureCacheDrawsEachThemeOnceInItsOwnStyle)
{
    AudioDoctorWorkspaceState state;
    state.sources[(size_t) dryA] = std::make_unique<Asset> (makeSignal ("pink_noise", 3));
    state.viewId = (int) AnalysisView::spatialImage;
    auto snapshot = state.buildFigureSnapshot();
    const auto sources = state.getSourceAssets();

    const auto fingerprint = AnalysisFigureCache::assetFingerprint (sources[0]);
    EXPECT_NE (AnalysisFigureCache::viewStateKey (snapshot, fingerprint, 900, 520, WorkspaceTheme::dark),
               AnalysisFigureCache::viewStateKey (snapshot, fingerprint, 900, 520, WorkspaceTheme::light));

    // Each theme is drawn once, the dark theme's figure UI dark and the light theme's light.
    AnalysisFigureCache cache;
    const auto dark = cache.get (snapshot, sources, 900, 520, WorkspaceTheme::dark);
    const auto light = cache.get (snapshot, sources, 900, 520, WorkspaceTheme::light);
    EXPECT_EQ (cache.getNumRenders(), 2);
    EXPECT_TRUE (sameImages (cache.get (snapshot, sources, 900, 520, WorkspaceTheme::dark), dark));
    EXPECT_TRUE (sameImages (cache.get (snapshot, sources, 900, 520, WorkspaceTheme::light), light));
    EXPECT_EQ (cache.getNumRenders(), 2);

    juce::Image uiDark, plainLight;
    renderFigureImage (uiDark, snapshot, FigureStyle::uiDark, 900, 520);
    renderFigureImage (plainLight, snapshot, FigureStyle::light, 900, 520);
    EXPECT_TRUE (sameImages (dark, uiDark));
    EXPECT_TRUE (sameImages (light, plainLight));
    EXPECT_FALSE (sameImages (dark, light));
}
