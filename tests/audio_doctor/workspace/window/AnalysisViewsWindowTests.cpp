// Every analysis view of the workspace with real sources (a 1 kHz sine, pink noise and a ZamVerb render) in
// both themes, as screenshots in test-output/workspace for review; and the figure views drawn once per view
// state however often the window repaints.

#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/common/PumpUntil.h"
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

TEST (AnalysisViewsWindow, KeysZoomAndPlayWithAnInjectedClock)
{
    WorkspaceWindow w;
    juce::String error;
    ASSERT_TRUE (loadReviewSources (w.content->getState(), false, error)) << error;
    double nowMs = 5000.0;
    w.content->setPlaybackClock ([&nowMs] { return nowMs; });
    auto& label = w.find<juce::Label> ("timeLabel");

    // "T" narrows the frequency view about its centre and "R" widens it back; Space plays nothing here.
    EXPECT_FALSE (w.content->keyPressed (juce::KeyPress (' ')));
    EXPECT_TRUE (w.content->keyPressed (juce::KeyPress ('t', {}, 't')));
    EXPECT_EQ (w.content->getFrequencyView().label, "46-8.7k");
    EXPECT_TRUE (w.content->keyPressed (juce::KeyPress ('R', juce::ModifierKeys::shiftModifier, 'R')));
    EXPECT_EQ (w.content->getFrequencyView().label, "20-20k");
    EXPECT_FALSE (w.content->keyPressed (juce::KeyPress ('x', {}, 'x')));

    // In the Spatial Image view Space plays from the start when the playhead is at the end.
    w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) AnalysisView::spatialImage, juce::sendNotificationSync);
    w.find<juce::Slider> ("timeSlider").setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "Time   2.00 s");
    EXPECT_TRUE (w.content->keyPressed (juce::KeyPress (' ')));
    EXPECT_TRUE (w.content->isPlaying());
    EXPECT_EQ (label.getText(), "Time   0.00 s");
    auto& pyramid = dynamic_cast<TimePyramidPlayButton&> (w.find<juce::Component> ("pyramidButton"));
    EXPECT_TRUE (pyramid.isPlaying());
    EXPECT_TRUE (pyramid.isVisible());

    // The timer moves the playhead by the clock's time.
    nowMs += 600.0;
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return w.content->getState().spatialTimePositionSeconds > 0.5f; }, 10000));
    EXPECT_NEAR (w.content->getState().spatialTimePositionSeconds, 0.6f, 1.0e-4f);
    EXPECT_EQ (label.getText(), "Time   0.60 s");

    // Space stops; the next Space resumes in the same direction; the end stops it there.
    EXPECT_TRUE (w.content->keyPressed (juce::KeyPress (' ')));
    EXPECT_FALSE (w.content->isPlaying());
    EXPECT_FALSE (pyramid.isPlaying());
    EXPECT_TRUE (w.content->keyPressed (juce::KeyPress (' ')));
    nowMs += 5000.0;
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return ! w.content->isPlaying(); }, 10000));
    EXPECT_EQ (label.getText(), "Time   2.00 s");

    // Leaving the playable views stops playback.
    w.content->startPlayback (true);
    EXPECT_TRUE (w.content->isPlaying());
    w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) AnalysisView::spectrum, juce::sendNotificationSync);
    EXPECT_FALSE (w.content->isPlaying());
    EXPECT_FALSE (pyramid.isVisible());
}

TEST (AnalysisViewsWindow, FigureViewsDrawOncePerViewState)
{
    WorkspaceWindow w;
    juce::String error;
    ASSERT_TRUE (loadReviewSources (w.content->getState(), false, error)) << error;
    w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) AnalysisView::spatialImage, juce::sendNotificationSync);
    (void) w.snapshot();
    const auto drawn = w.content->getNumFigureRenders();
    EXPECT_GE (drawn, 1);

    // Repaints that show the same view state draw nothing new.
    for (int i = 0; i < 3; ++i)
    {
        w.content->repaint();
        WorkspaceWindow::settle (30);
        (void) w.snapshot();
    }
    EXPECT_EQ (w.content->getNumFigureRenders(), drawn);

    // Another camera, or a changed source, is drawn once.
    w.find<juce::ComboBox> ("angleBox").setSelectedId (5, juce::sendNotificationSync);
    (void) w.snapshot();
    (void) w.snapshot();
    EXPECT_EQ (w.content->getNumFigureRenders(), drawn + 1);

    w.content->getState().sources[dryB]->name = "renamed";
    (void) w.snapshot();
    EXPECT_EQ (w.content->getNumFigureRenders(), drawn + 2);
}
