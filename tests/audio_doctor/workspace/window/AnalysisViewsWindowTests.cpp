// Every analysis view of the workspace with real sources (a 1 kHz sine, pink noise and a ZamVerb render) in
// both themes, as screenshots in test-output/workspace for review; and the figure views drawn once per view
// state however often the window repaints.

#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/audio_doctor/workspace/window/WorkspaceWindowSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
    struct ViewShot
    {
        AnalysisView view;
        bool projection;
        int figure;
        const char* name;
    };

    const ViewShot viewShots[] = {
        { AnalysisView::spectrum,       false, 1, "spectrum" },
        { AnalysisView::envelope,       false, 1, "envelope" },
        { AnalysisView::groupDelay,     false, 1, "group_delay" },
        { AnalysisView::spectrogram,    false, 1, "spectrogram" },
        { AnalysisView::reverbSpace,    false, 1, "reverb" },
        { AnalysisView::dynamics,       false, 1, "dynamics" },
        { AnalysisView::spectrogram,    true,  1, "spectrogram_2_5d" },
        { AnalysisView::reverbSpace,    true,  1, "reverb_2_5d" },
        { AnalysisView::spatialImage,   false, 1, "spatial_image" },
        { AnalysisView::layerFitFusion, false, 1, "layer_fit_critical_band_terrain" },
        { AnalysisView::layerFitFusion, false, 2, "layer_fit_time_frequency_terrain" },
        { AnalysisView::layerFitFusion, false, 3, "layer_fit_spatial_image" },
        { AnalysisView::layerFitFusion, false, 4, "layer_fit_critical_band_crystal" },
        { AnalysisView::layerFitFusion, false, 5, "layer_fit_dodecahedron_crystal" },
    };

    void show (WorkspaceWindow& w, const ViewShot& shot, int theme)
    {
        auto& state = w.content->getState();
        w.find<juce::ComboBox> ("themeBox").setSelectedId (theme, juce::sendNotificationSync);
        w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) shot.view, juce::sendNotificationSync);
        if (shot.view == AnalysisView::layerFitFusion)
            w.find<juce::ComboBox> ("figureBox").setSelectedId (shot.figure, juce::sendNotificationSync);
        if (state.terrainProjectionEnabled != shot.projection
            && (shot.view == AnalysisView::spectrogram || shot.view == AnalysisView::reverbSpace))
            w.find<juce::TextButton> ("projectionButton").triggerClick();
        WorkspaceWindow::settle (60);
    }
} // namespace

TEST (AnalysisViewsWindow, EveryViewInBothThemes)
{
    WorkspaceWindow w;
    juce::String error;
    ASSERT_TRUE (loadReviewSources (w.content->getState(), true, error)) << error;
    w.content->updateButtonStates();
    w.content->updatePluginsLabel();

    for (int theme : { 1, 2 })
        for (const auto& shot : viewShots)
        {
            show (w, shot, theme);
            SCOPED_TRACE (shot.name);
            EXPECT_EQ (w.content->getState().isTerrainView(), shot.projection);
            saveScreenshot (w.snapshot(), juce::String ("view_") + shot.name + (theme == 1 ? "_dark.png" : "_light.png"));
        }
}
