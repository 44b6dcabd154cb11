// The figures of the workspace drawn without holding the window, in a real window under Xvfb: a workspace holding
// a 2 s DRY A, a long DRY B (pink noise made with sox) and a WET A shows its Layer Fit / Fusion view; a watch of the
// drawings says on which thread each figure was drawn, and the message thread answers messages posted to it while
// the figure is drawn; the figure arrives, and a change of view or a close while a figure is drawn stops that
// drawing rather than waiting it out. The times are printed here; their bounds are the stall benchmark's
// (MessageThreadStallFigureViews). Screenshots of the drawing and of the figure in test-output/workspace.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"

#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/common/WhereWorkRuns.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/workspace/state/AnalysisFigureCache.h"
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
using Rig = WorkspaceWindowRig;

/** Stereo 48 kHz 16-bit pink noise made with sox, deleted with the folder. */
juce::File pinkNoise (const juce::File& folder, int seconds)
{
    const auto file = folder.getChildFile ("pink_" + juce::String (seconds) + "s.wav");
    juce::ChildProcess sox;
    if (sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file.getFullPathName(),
                                       "synth", juce::String (seconds), "pinknoise", "gain", "-12" }))
        sox.waitForProcessToFinish (300000);
    return file;
}

/** A workspace holding a 2 s DRY A, a DRY B of the given length and a WET A (2 s of other pink noise, as a
    rendered WET holds it), showing the spectrum. */
struct LongLayerFitRig
{
    juce::File folder = veldranix::test::createUniqueTempFolder ("veldranix_figure_drawing_");
    std::unique_ptr<Rig> rig = std::make_unique<Rig>();
    bool ready = false;

    explicit LongLayerFitRig (int dryBSeconds)
    {
        auto& content = *rig->content;
        Asset wet;
        juce::String error;
        ready = loadAndWait (content, pinkNoise (folder, 2), dryA)
                && loadAndWait (content, pinkNoise (folder, dryBSeconds), dryB)
                && loadAudioFileAsset (pinkNoise (folder, 3), wet, error);
        if (! ready)
            return;

        wet.name = "pink_2s.wav -> ZamVerb";
        content.getState().sources[wetA] = std::make_unique<Asset> (std::move (wet));
        content.getState().rendered[pluginA] = true;
        content.resetDisplaySlots (dryA);
        content.updateButtonStates();
        settle (200);
    }

    ~LongLayerFitRig()
    {
        rig.reset();
        folder.deleteRecursively();
    }

    AudioDoctorContent& content() { return *rig->content; }
    const AudioDoctorWorkspaceState& state() const { return std::as_const (*rig->content).getState(); }

    void choose (const juce::String& id, int itemId)
    {
        rig->find<juce::ComboBox> (id).setSelectedId (itemId, juce::sendNotificationSync);
    }

    /** Pumps until the figure drawn count passes `count`; true when it did. */
    bool waitForFigure (int count, int timeoutMs = 300000)
    {
        return pumpWorkUntil ([&] { return content().getNumFigureRenders() > count && ! content().isDrawingFigure(); },
                              timeoutMs);
    }

    /** Pumps until a figure is being drawn on the worker and has come some way; true when it has. */
    bool waitForDrawing (int timeoutMs = 60000)
    {
        return pumpWorkUntil (
            [&] { return content().isDrawingFigure() && content().getFigureDrawing().getProgress() > 0.0f; },
            timeoutMs);
    }
};
/** Where the window's figures were drawn since the last reset, and how their drawings ended: run to their end, or
    stopped at a stop request. */
struct DrawingWatch
{
    static inline veldranix::test::CallsByThread started;
    static inline std::atomic<int> finished { 0 }, stopped { 0 };

    DrawingWatch()
    {
        reset();
        AnalysisFigureCache::setDrawingWatch (
            [] (bool ended, bool ranToItsEnd)
            {
            if (! ended)
                started.note();
            else
                (ranToItsEnd ? finished : stopped).fetch_add (1);
        });
    }
    ~DrawingWatch() { AnalysisFigureCache::setDrawingWatch (nullptr); }

    static void reset()
    {
        started.reset();
        finished = 0;
        stopped = 0;
    }
};

/** Opens the box's menu as a click does and takes the item it shows with the Return key, as a hand does; true
    once the menu has gone. */
bool chooseShownItemFromMenu (juce::Component& window, juce::ComboBox& box)
{
    box.showPopup();
    juce::Component* menu = nullptr;
    if (! pumpWorkUntil (
            [&]
            {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != &window && c->isShowing())
                menu = c;
        return menu != nullptr;
            },
            10000))
        return false;

    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    return pumpWorkUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == 1; }, 10000);
}
} // namespace

TEST (FigureDrawingWindow, ChoosingLayerFitWithALongSourceNeverHoldsTheWindowAndAChangeOrCloseReturnsAtOnce)
{
    LongLayerFitRig w (10 * 60);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();
    const auto drawnBefore = content.getNumFigureRenders();
    DrawingWatch watch;

    // Layer Fit / Fusion as a user chooses it: the analysis and the figure take their seconds on a worker while the
    // window answers and shows how far they have come.
    // What the status row said before: the drawing says what it draws there meanwhile, and gives it back after.
    const juce::String saved ("Saved Audio Doctor project P1 to /tmp/projects/P1.clz");
    content.setStatusText (saved);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    ASSERT_TRUE (w.waitForDrawing());
    EXPECT_TRUE (pumpWorkUntil ([&] { return w.rig->find<juce::ProgressBar> ("workProgress").isVisible(); }));
    EXPECT_TRUE (w.rig->find<juce::TextButton> ("cancelWorkButton").isVisible());
    EXPECT_EQ (content.getStatusText(), "Drawing the figure Layer Fit / Fusion ...");
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_long_drawing.png");

    const auto answered = veldranix::test::pumpCountingAnswers (
        [&] { return content.isDrawingFigure(); },
        [&] { return content.getNumFigureRenders() > drawnBefore && ! content.isDrawingFigure(); }, 300000);
    ASSERT_GT (content.getNumFigureRenders(), drawnBefore) << "the figure was not drawn";
    const auto figureMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_EQ (DrawingWatch::started.onMessageThread.load(), 0) << "a figure was drawn on the message thread";
    EXPECT_GE (DrawingWatch::started.elsewhere.load(), 1);
    EXPECT_GE (DrawingWatch::finished.load(), 1);
    EXPECT_GT (answered, 0) << "the window answered nothing while the figure was drawn";
    // (the progress row goes with the message that follows the drawing's end)
    EXPECT_TRUE (pumpWorkUntil ([&] { return ! w.rig->find<juce::ProgressBar> ("workProgress").isVisible(); }));
    EXPECT_EQ (content.getStatusText(), saved);
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_long_drawn.png");

    // Another camera is drawn again; a change to a chart view meanwhile stops that drawing (it is not waited out:
    // it ends at its stop request, on its worker, and draws nothing more).
    w.choose ("angleBox", 1);
    content.repaint();
    ASSERT_TRUE (w.waitForDrawing());
    const auto drawnBeforeChange = content.getNumFigureRenders();
    DrawingWatch::reset();
    const auto changeMs = veldranix::test::ownMillisecondsOf (
        [&]
        {
        w.choose ("viewBox", (int) AnalysisView::spectrum);
        (void) content.createComponentSnapshot (content.getLocalBounds());
    });
    EXPECT_TRUE (pumpWorkUntil ([&] { return ! content.isDrawingFigure(); }, 60000));
    EXPECT_TRUE (pumpWorkUntil ([&] { return DrawingWatch::stopped.load() + DrawingWatch::finished.load() > 0; }));
    EXPECT_EQ (DrawingWatch::stopped.load(), 1) << "the drawing left was not stopped";
    EXPECT_EQ (DrawingWatch::finished.load(), 0) << "the drawing left was waited out";
    EXPECT_EQ (DrawingWatch::started.onMessageThread.load(), 0);
    EXPECT_EQ (content.getNumFigureRenders(), drawnBeforeChange);
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_left_while_drawing.png");

    // Back in the view another theme is drawn; closing the window meanwhile stops that drawing too.
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    w.choose ("themeBox", 2);
    content.repaint();
    ASSERT_TRUE (w.waitForDrawing());
    DrawingWatch::reset();
    // (the window alone: the rig's own tidying after it pumps the loop a while)
    const auto closeMs = veldranix::test::ownMillisecondsOf ([&] { w.rig->window.reset(); });
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000)) << "the drawing let go ended";
    EXPECT_EQ (DrawingWatch::stopped.load(), 1) << "the drawing of the closed window was not stopped";
    EXPECT_EQ (DrawingWatch::finished.load(), 0) << "the close waited the drawing out";
    EXPECT_EQ (DrawingWatch::started.onMessageThread.load(), 0);

    std::cout << "Layer Fit of a 10 min DRY B: the figure after " << figureMs << " ms, " << answered
              << " messages answered while it was drawn; a change of view while drawing " << changeMs << " ms, a close "
              << closeMs << " ms (the message thread's own time)" << std::endl;
}

TEST (FigureDrawingWindow, EveryLayerFitFigureOfAnHourLongSourceIsDrawnWithoutHoldingTheWindow)
{
    LongLayerFitRig w (60 * 60);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();
    DrawingWatch watch;

    // Each figure of the view in turn, as a user chooses them (the first choice also runs the hour's analysis): each
    // is drawn on a worker, and while it is the window answers.
    w.choose ("viewBox", (int) AnalysisView::spectrum);
    settle (200);
    for (int figure = 1; figure <= 5; ++figure)
    {
        SCOPED_TRACE ("figure " + std::to_string (figure));
        const auto drawnBefore = content.getNumFigureRenders();
        DrawingWatch::reset();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (figure == 1)
            w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
        w.choose ("figureBox", figure);
        content.repaint();
        bool seenDrawing = false;
        const auto answered = veldranix::test::pumpCountingAnswers ([&] { return content.isDrawingFigure(); },
                                                                    [&]
                                                                    {
            seenDrawing = seenDrawing || content.isDrawingFigure();
            return content.getNumFigureRenders() > drawnBefore && ! content.isDrawingFigure();
        },
                                                                    300000);
        ASSERT_GT (content.getNumFigureRenders(), drawnBefore) << "the figure was not drawn";
        const auto figureMs = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_EQ (DrawingWatch::started.onMessageThread.load(), 0) << "the figure was drawn on the message thread";
        EXPECT_GE (DrawingWatch::started.elsewhere.load(), 1);
        EXPECT_GE (DrawingWatch::finished.load(), 1);
        // A figure drawn within the paint's short wait for it shows at once; one that takes longer is drawn while the
        // window answers.
        if (seenDrawing)
        {
            EXPECT_GT (answered, 0) << "the window answered nothing while the figure was drawn";
        }
        EXPECT_EQ (content.getState().figureId, figure);
        std::cout << "Layer Fit figure " << figure << " of a 60 min DRY B: drawn after " << figureMs << " ms, "
                  << answered << " messages answered meanwhile" << std::endl;
    }
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_hour_drawn.png");
}

TEST (FigureDrawingWindow, ACancelledDrawingSaysSoAndTheViewDrawsAgainWhenChosenAgain)
{
    LongLayerFitRig w (10 * 60);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();

    const auto cancelDrawing = [&]
    {
        ASSERT_TRUE (w.waitForDrawing());
        const auto start = juce::Time::getMillisecondCounterHiRes();
        w.rig->find<juce::TextButton> ("cancelWorkButton").triggerClick();
        ASSERT_TRUE (pumpWorkUntil ([&] { return ! content.isDrawingFigure(); }, 60000));
        std::cout << "a cancelled drawing ended after " << juce::Time::getMillisecondCounterHiRes() - start << " ms"
                  << std::endl;
        settle (300);
        EXPECT_FALSE (content.isDrawingFigure()); // the repaints that follow do not start it again
        EXPECT_FALSE (w.rig->find<juce::ProgressBar> ("workProgress").isVisible());
        EXPECT_EQ (content.getFigureShown(), AudioDoctorContent::FigureShown::placeholder);
    };

    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    cancelDrawing();
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_drawing_cancelled.png");

    // The view chosen again from its menu, the item it shows: the figure is drawn.
    auto drawn = content.getNumFigureRenders();
    ASSERT_TRUE (chooseShownItemFromMenu (*w.rig->window, w.rig->find<juce::ComboBox> ("viewBox")));
    EXPECT_TRUE (w.waitForFigure (drawn));
    EXPECT_EQ (w.state().getView(), AnalysisView::layerFitFusion);

    // So is the figure chosen again from the figure menu (here from another camera).
    const auto figure = w.state().figureId;
    w.choose ("angleBox", 2);
    content.repaint();
    cancelDrawing();
    drawn = content.getNumFigureRenders();
    ASSERT_TRUE (chooseShownItemFromMenu (*w.rig->window, w.rig->find<juce::ComboBox> ("figureBox")));
    EXPECT_TRUE (w.waitForFigure (drawn));
    EXPECT_EQ (w.state().figureId, figure);

    // And, as before, another view and back.
    w.choose ("angleBox", 4);
    content.repaint();
    cancelDrawing();
    drawn = content.getNumFigureRenders();
    w.choose ("viewBox", (int) AnalysisView::spectrum);
    settle (100);
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    EXPECT_TRUE (w.waitForFigure (drawn));
}

TEST (FigureDrawingWindow, AFigureDrawnBeforeShowsAtOnceWhenChosenAgain)
{
    LongLayerFitRig w (20);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();

    // Every Layer Fit figure in turn, each drawn once, and the Spatial Image view beside them.
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    for (int figure = 1; figure <= 5; ++figure)
    {
        SCOPED_TRACE ("figure " + std::to_string (figure));
        const auto drawn = content.getNumFigureRenders();
        w.choose ("figureBox", figure);
        content.repaint();
        ASSERT_TRUE (w.waitForFigure (drawn));
    }
    {
        const auto drawn = content.getNumFigureRenders();
        w.choose ("viewBox", (int) AnalysisView::spatialImage);
        ASSERT_TRUE (w.waitForFigure (drawn));
    }
    w.choose ("viewBox", (int) AnalysisView::spectrum);
    settle (100);

    // Back to each: it shows at once, nothing is drawn again.
    const auto drawn = content.getNumFigureRenders();
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    for (int figure : { 1, 2, 3, 4, 5, 2 })
    {
        SCOPED_TRACE ("back to figure " + std::to_string (figure));
        w.choose ("figureBox", figure);
        (void) content.createComponentSnapshot (content.getLocalBounds());
        EXPECT_FALSE (content.isDrawingFigure());
        EXPECT_EQ (content.getFigureShown(), AudioDoctorContent::FigureShown::figure);
    }
    w.choose ("viewBox", (int) AnalysisView::spatialImage);
    (void) content.createComponentSnapshot (content.getLocalBounds());
    EXPECT_EQ (content.getFigureShown(), AudioDoctorContent::FigureShown::figure);
    settle (200);
    EXPECT_EQ (content.getNumFigureRenders(), drawn);
    EXPECT_FALSE (content.isDrawingFigure());
}

TEST (FigureDrawingWindow, PlayingALayerFitTimeFigureAlwaysShowsAFigureAndFollowsThePlayhead)
{
    // The Spatial Image figure of Layer Fit over ten minutes: drawing one time of it takes longer than the
    // playhead's repaints are apart.
    LongLayerFitRig w (10 * 60);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();

    auto drawn = content.getNumFigureRenders();
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    w.choose ("figureBox", 3);
    content.repaint();
    ASSERT_TRUE (w.waitForFigure (drawn));
    ASSERT_FALSE (content.isDrawingFigure());
    // (the repaint that shows it follows the drawing's end)
    ASSERT_TRUE (pumpWorkUntil ([&] { return content.getFigureShown() == AudioDoctorContent::FigureShown::figure; }));

    // Played: every paint of the area shows a figure (the last one drawn while the playhead's time is drawn), and
    // the figures drawn meanwhile follow the playhead.
    drawn = content.getNumFigureRenders();
    int paintsSeen = 0, earlierShown = 0, blanks = 0;
    content.startPlayback (false);
    ASSERT_TRUE (content.isPlaying());
    const auto followed = pumpWorkUntil (
        [&]
        {
        if (! content.isPlaying())
            return true;
        const auto shown = content.getFigureShown();
        ++paintsSeen;
        earlierShown += shown == AudioDoctorContent::FigureShown::earlierTime ? 1 : 0;
        blanks += shown == AudioDoctorContent::FigureShown::placeholder ? 1 : 0;
        if (shown == AudioDoctorContent::FigureShown::earlierTime && earlierShown == 20)
            save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_playing.png");
        return content.getNumFigureRenders() >= drawn + 3 && earlierShown >= 20;
        },
        120000);
    const auto playhead = w.state().spatialTimePositionSeconds;
    content.stopPlayback();
    EXPECT_TRUE (followed) << content.getNumFigureRenders() - drawn << " figures drawn while playing";
    EXPECT_EQ (blanks, 0) << "of " << paintsSeen << " looks";
    EXPECT_GT (playhead, 1.0f);

    // Stopped, the playhead's own time is drawn and shown.
    content.repaint();
    EXPECT_TRUE (pumpWorkUntil (
        [&]
        { return ! content.isDrawingFigure() && content.getFigureShown() == AudioDoctorContent::FigureShown::figure; },
        120000));
    std::cout << "Playing the Spatial Image of a 10 min DRY B: " << content.getNumFigureRenders() - drawn
              << " figures drawn up to " << playhead << " s, an earlier time shown in " << earlierShown << " of "
              << paintsSeen << " looks, no figure in " << blanks << std::endl;
}
