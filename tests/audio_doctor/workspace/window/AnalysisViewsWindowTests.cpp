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
    { AnalysisView::spectrum, false, 1, "spectrum" },
    { AnalysisView::envelope, false, 1, "envelope" },
    { AnalysisView::groupDelay, false, 1, "group_delay" },
    { AnalysisView::spectrogram, false, 1, "spectrogram" },
    { AnalysisView::reverbSpace, false, 1, "reverb" },
    { AnalysisView::dynamics, false, 1, "dynamics" },
    { AnalysisView::spectrogram, true, 1, "spectrogram_2_5d" },
    { AnalysisView::reverbSpace, true, 1, "reverb_2_5d" },
    { AnalysisView::spatialImage, false, 1, "spatial_image" },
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
            saveScreenshot (w.snapshot(),
                            juce::String ("view_") + shot.name + (theme == 1 ? "_dark.png" : "_light.png"));
        }
}

TEST (AnalysisViewsWindow, ChartViewsAtTheSmallestWindow)
{
    // 980 x 624: the content of the window at its smallest size.
    WorkspaceWindow w (980, 624);
    juce::String error;
    ASSERT_TRUE (loadReviewSources (w.content->getState(), true, error)) << error;
    w.content->updateButtonStates();
    w.content->updatePluginsLabel();
    for (int theme : { 1, 2 })
        for (int i = 0; i < 6; ++i)
        {
            show (w, viewShots[i], theme);
            saveScreenshot (w.snapshot(), juce::String ("view_minimum_") + viewShots[i].name
                                              + (theme == 1 ? "_dark.png" : "_light.png"));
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
    EXPECT_TRUE (
        veldranix::test::pumpUntil ([&] { return w.content->getState().spatialTimePositionSeconds > 0.5f; }, 10000));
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

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, downAt, now, 1, position != downAt);
}
} // namespace

TEST (AnalysisViewsWindow, StatusRowDragsTheWindowAndTheAnalysisPanelDoesNot)
{
    WorkspaceWindow w;
    auto& c = *w.content;
    const auto start = w.window->getPosition();

    // A window is dragged by where the pointer is on the screen: the test moves the real pointer.
    const auto movePointer = [&] (juce::Point<float> to)
    {
        const auto target = c.localPointToGlobal (to).roundToInt();
        juce::Desktop::setMousePosition (target);
        EXPECT_TRUE (veldranix::test::pumpUntil (
            [&]
            { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == target; },
            10000));
    };
    const auto pressAndDrag = [&] (juce::Point<float> from, juce::Point<float> by)
    {
        movePointer (from);
        c.mouseDown (mouseAt (c, from, from));
        movePointer (from + by);
        c.mouseDrag (mouseAt (c, from + by, from));
        c.mouseUp (mouseAt (c, from + by, from));
        WorkspaceWindow::settle (80);
    };

    // A press on the status row, then a drag by (40, 25): the window follows.
    const juce::Point<float> statusRow (700.0f, 112.0f);
    ASSERT_EQ (c.getComponentAt (statusRow.toInt()), &c);
    pressAndDrag (statusRow, { 40.0f, 25.0f });
    EXPECT_EQ (w.window->getPosition(), start + juce::Point<int> (40, 25));

    // Inside the analysis panel it never does.
    const auto moved = w.window->getPosition();
    pressAndDrag ({ 500.0f, 400.0f }, { 80.0f, 10.0f });
    EXPECT_EQ (w.window->getPosition(), moved);
}

TEST (AnalysisViewsWindow, WheelZoomsAboutTheFrequencyUnderThePointer)
{
    WorkspaceWindow w;
    juce::String error;
    ASSERT_TRUE (loadReviewSources (w.content->getState(), false, error)) << error;
    auto& c = *w.content;
    const auto plot = c.getChartPlotArea();

    // The pointer over 1 kHz of the drawn spectrum plot keeps 1 kHz there while the view narrows.
    const auto xOf = [&] (float hz)
    {
        const auto view = c.getFrequencyView();
        return plot.getX() + plot.getWidth() * std::log10 (hz / view.minHz) / std::log10 (view.maxHz / view.minHz);
    };
    const juce::Point<float> pointer (xOf (1000.0f), plot.getCentreY());
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    for (int i = 0; i < 4; ++i)
        c.mouseWheelMove (mouseAt (c, pointer, pointer, {}), wheel);
    EXPECT_NEAR (xOf (1000.0f), pointer.x, 0.1f);
    EXPECT_NE (c.getFrequencyView().label, "20-20k");

    // A double-click in the panel returns to the whole range.
    c.mouseDoubleClick (mouseAt (c, pointer, pointer));
    EXPECT_EQ (c.getFrequencyView().label, "20-20k");
}

TEST (AnalysisViewsWindow, PyramidButtonPlaysBackwardsOnARightClick)
{
    WorkspaceWindow w;
    juce::String error;
    ASSERT_TRUE (loadReviewSources (w.content->getState(), false, error)) << error;
    w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) AnalysisView::spatialImage, juce::sendNotificationSync);
    auto& pyramid = dynamic_cast<TimePyramidPlayButton&> (w.find<juce::Component> ("pyramidButton"));
    EXPECT_EQ (pyramid.getBounds(), w.content->getLayout().pyramidButton);

    const juce::Point<float> centre (17.0f, 17.0f);
    pyramid.mouseDown (mouseAt (pyramid, centre, centre, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (w.content->isPlaying());
    EXPECT_TRUE (pyramid.isReverse());
    EXPECT_FLOAT_EQ (pyramid.getRotation(), 18.0f);
    // reverse from 0 starts at the end of the timeline
    EXPECT_FLOAT_EQ (w.content->getState().spatialTimePositionSeconds, 2.0f);

    w.content->stopPlayback();
    pyramid.mouseDown (mouseAt (pyramid, centre, centre));
    EXPECT_TRUE (w.content->isPlaying());
    EXPECT_FALSE (pyramid.isReverse());
    EXPECT_FLOAT_EQ (pyramid.getRotation(), 0.0f);
    w.content->stopPlayback();
}

// A 2 s source beside one thirty times as long: in the Spectrogram and Reverb views each panel spans its own length
// across the panel (and names it), instead of a sliver at the left edge of the longer one's time axis.
TEST (AnalysisViewsWindow, SpectrogramPanelsOfAShortAndALongSourceEachFillTheirPanel)
{
    WorkspaceWindow w;
    auto& state = w.content->getState();
    GeneratedSignalSpec pink;
    pink.type = "pink_noise";
    pink.seconds = 2.0;
    state.sources[dryA] = std::make_unique<Asset> (generateSignal (pink));
    pink.seconds = 60.0;
    state.sources[dryB] = std::make_unique<Asset> (generateSignal (pink));
    state.displaySlots = { dryA, dryB, wetB };
    w.content->updateButtonStates();

    for (const auto view : { AnalysisView::spectrogram, AnalysisView::reverbSpace })
    {
        const auto name = juce::String (view == AnalysisView::spectrogram ? "spectrogram" : "reverb");
        SCOPED_TRACE (name.toStdString());
        w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) view, juce::sendNotificationSync);
        WorkspaceWindow::settle (60);
        const auto image = w.snapshot();
        saveScreenshot (image, "workspace_" + name + "_short_beside_long.png");

        // Along a row through each panel, the share of the plot's width that is not the empty panel's colour.
        const auto plot = w.content->getChartPlotArea().toNearestInt();
        const juce::Colour emptyPanel (0xFF0A0D13u);
        std::vector<float> shares;
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
        {
            int empty = 0, filled = 0;
            for (int x = plot.getX() + 2; x < plot.getRight() - 40; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto distance = std::abs ((int) c.getRed() - (int) emptyPanel.getRed())
                                      + std::abs ((int) c.getGreen() - (int) emptyPanel.getGreen())
                                      + std::abs ((int) c.getBlue() - (int) emptyPanel.getBlue());
                (distance <= 6 ? empty : filled) += 1;
            }
            shares.push_back ((float) filled / (float) juce::jmax (1, empty + filled));
        }
        // The rows of the panels (those that start with spectrogram pixels) are filled across: none is a sliver.
        int panelRows = 0, slivers = 0;
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
        {
            const auto c = image.getPixelAt (plot.getX() + 3, y);
            const bool startsFilled = c != emptyPanel && c.getBrightness() > 0.15f;
            if (! startsFilled)
                continue;
            ++panelRows;
            slivers += shares[(size_t) (y - plot.getY())] < 0.5f ? 1 : 0;
        }
        EXPECT_GT (panelRows, 40);
        EXPECT_LT (slivers, panelRows / 10) << slivers << " of " << panelRows << " rows hold a sliver";
    }
}
