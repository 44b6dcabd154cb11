// The figures of the workspace drawn without holding the window, in a real window under Xvfb: a workspace holding
// a 2 s DRY A, a long DRY B (pink noise made with sox) and a WET A shows its Layer Fit / Fusion view while a 5 ms
// timer on the message thread keeps ticking and the message thread answers a message posted every 5 ms (the longest
// wait for the answer, less the time the thread waited for a core, is how long the window did not answer); the figure
// arrives, and a change of view or a close while a figure is drawn returns at once. Screenshots of the drawing and
// of the figure in test-output/workspace.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"

#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/UniqueTempFolder.h"

#include "audio_doctor/engine/AudioFileIO.h"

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

/** A workspace holding a 2 s DRY A, a DRY B of the given minutes and a WET A (2 s of other pink noise, as a
    rendered WET holds it), showing the spectrum. */
struct LongLayerFitRig
{
    juce::File folder = veldranix::test::createUniqueTempFolder ("veldranix_figure_drawing_");
    std::unique_ptr<Rig> rig = std::make_unique<Rig>();
    bool ready = false;

    explicit LongLayerFitRig (int minutes)
    {
        auto& content = *rig->content;
        Asset wet;
        juce::String error;
        ready = loadAndWait (content, pinkNoise (folder, 2), dryA)
                && loadAndWait (content, pinkNoise (folder, minutes * 60), dryB)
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
} // namespace

TEST (FigureDrawingWindow, ChoosingLayerFitWithALongSourceNeverHoldsTheWindowAndAChangeOrCloseReturnsAtOnce)
{
    LongLayerFitRig w (10);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();
    const auto drawnBefore = content.getNumFigureRenders();

    // Layer Fit / Fusion as a user chooses it: the window keeps answering while the analysis and the figure take
    // their seconds on the worker, and shows how far they have come.
    double figureMs = 0.0, timerGap = 0.0, longestGap = 0.0, ownGap = 0.0, machineStall = 0.0;
    {
        veldranix::test::MessageThreadGaps heartbeat;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
        ASSERT_TRUE (w.waitForDrawing());
        settle (150);
        EXPECT_TRUE (w.rig->find<juce::ProgressBar> ("workProgress").isVisible());
        EXPECT_TRUE (w.rig->find<juce::TextButton> ("cancelWorkButton").isVisible());
        heartbeat.leaveOut (
            [&] { save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_long_drawing.png"); });

        ASSERT_TRUE (w.waitForFigure (drawnBefore));
        figureMs = juce::Time::getMillisecondCounterHiRes() - start;
        settle (300);
        heartbeat.stop();
        timerGap = heartbeat.longestTimerGap();
        longestGap = heartbeat.longest();
        ownGap = heartbeat.longestOwn();
        machineStall = heartbeat.longestMachineStall();
    }
    // the window's own: the time the message thread waited for a core on a busy machine is the machine's
    EXPECT_LT (ownGap, 250.0) << "the longest answer " << longestGap << " ms, of which up to " << machineStall
                              << " ms waiting for a core";
    EXPECT_FALSE (w.rig->find<juce::ProgressBar> ("workProgress").isVisible());
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_long_drawn.png");

    // Another camera is drawn again; a change to a chart view meanwhile returns at once and ends that drawing.
    w.choose ("angleBox", 1);
    content.repaint();
    ASSERT_TRUE (w.waitForDrawing());
    const auto changeMs = veldranix::test::ownMillisecondsOf (
        [&]
        {
        w.choose ("viewBox", (int) AnalysisView::spectrum);
        (void) content.createComponentSnapshot (content.getLocalBounds());
    });
    EXPECT_LT (changeMs, 250.0);
    EXPECT_TRUE (pumpWorkUntil ([&] { return ! content.isDrawingFigure(); }, 5000));
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_left_while_drawing.png");

    // Back in the view another theme is drawn; closing the window meanwhile returns at once.
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    w.choose ("themeBox", 2);
    content.repaint();
    ASSERT_TRUE (w.waitForDrawing());
    // (the window alone: the rig's own tidying after it pumps the loop a while)
    const auto closeMs = veldranix::test::ownMillisecondsOf ([&] { w.rig->window.reset(); });
    EXPECT_LT (closeMs, 250.0);

    std::cout << "Layer Fit of a 10 min DRY B: the figure after " << figureMs
              << " ms, the message thread's longest answer " << longestGap << " ms (its own " << ownGap
              << " ms, waiting for a core up to " << machineStall << " ms; a 5 ms timer's longest gap " << timerGap
              << " ms); a change of view while drawing " << changeMs << " ms, a close " << closeMs << " ms"
              << std::endl;
}

TEST (FigureDrawingWindow, EveryLayerFitFigureOfAnHourLongSourceIsDrawnWithoutHoldingTheWindow)
{
    LongLayerFitRig w (60);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();

    // Each figure of the view in turn, as a user chooses them (the first choice also runs the hour's analysis): from
    // the choice until the figure shows, the window answers.
    w.choose ("viewBox", (int) AnalysisView::spectrum);
    settle (200);
    for (int figure = 1; figure <= 5; ++figure)
    {
        SCOPED_TRACE ("figure " + std::to_string (figure));
        const auto drawnBefore = content.getNumFigureRenders();
        double longestGap = 0.0, ownGap = 0.0, machineStall = 0.0;
        {
            veldranix::test::MessageThreadGaps heartbeat;
            if (figure == 1)
                w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
            w.choose ("figureBox", figure);
            content.repaint();
            ASSERT_TRUE (w.waitForFigure (drawnBefore));
            settle (300);
            heartbeat.stop();
            longestGap = heartbeat.longest();
            ownGap = heartbeat.longestOwn();
            machineStall = heartbeat.longestMachineStall();
        }
        EXPECT_LT (ownGap, 250.0) << "the longest answer " << longestGap << " ms, of which up to " << machineStall
                                  << " ms waiting for a core";
        EXPECT_EQ (content.getState().figureId, figure);
        std::cout << "Layer Fit figure " << figure << " of a 60 min DRY B: the message thread's longest answer "
                  << longestGap << " ms (its own " << ownGap << " ms)" << std::endl;
    }
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_hour_drawn.png");
}

TEST (FigureDrawingWindow, ACancelledDrawingSaysSoAndTheViewDrawsAgainWhenChosenAgain)
{
    LongLayerFitRig w (10);
    ASSERT_TRUE (w.ready);
    auto& content = w.content();

    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    ASSERT_TRUE (w.waitForDrawing());
    w.rig->find<juce::TextButton> ("cancelWorkButton").triggerClick();
    ASSERT_TRUE (pumpWorkUntil ([&] { return ! content.isDrawingFigure(); }, 5000));
    settle (300);
    EXPECT_FALSE (content.isDrawingFigure()); // the repaints that follow do not start it again
    EXPECT_FALSE (w.rig->find<juce::ProgressBar> ("workProgress").isVisible());
    save (veldranix::test::grabScreenOf (*w.rig->window), "workspace_layer_fit_drawing_cancelled.png");

    // Chosen again, the view is drawn.
    const auto drawn = content.getNumFigureRenders();
    w.choose ("viewBox", (int) AnalysisView::spectrum);
    settle (100);
    w.choose ("viewBox", (int) AnalysisView::layerFitFusion);
    EXPECT_TRUE (w.waitForFigure (drawn));
}
