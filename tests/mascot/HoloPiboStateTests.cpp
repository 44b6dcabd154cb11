// The mascot's rules without a window: a fake clock, synthetic pointer events and a host that records what the
// state asked of the outside world.
#include <gtest/gtest.h>

#include "mascot/HoloPiboState.h"

namespace
{
class TestMascot : public HoloPiboState
{
public:
    TestMascot()
    {
        millisecondCounter = [this] { return now; };
        hiResMilliseconds = [this] { return (double) now; };
        lastSize = { 280, 360 };
        updateFrame (280.0f, 360.0f);
    }

    juce::uint32 now = 1000;
    int stops = 0;
    std::vector<juce::File> launched;
    int choosers = 0;
    juce::Point<int> windowPos { 500, 400 }, componentPos { 20, 30 };
    std::vector<juce::Point<int>> windowMoves, componentMoves;
    juce::StringArray existing;

    /** n ticks of 16 ms with a still window of the working size. */
    void ticks (int n, TickInput in = makeInput())
    {
        for (int i = 0; i < n; ++i)
        {
            now += 16;
            tick (in);
            updateFrame (280.0f, 360.0f);
        }
    }

    static TickInput makeInput()
    {
        TickInput in;
        in.width = 280;
        in.height = 360;
        return in;
    }

    Pointer at (juce::Point<float> p, bool right = false) const
    {
        Pointer e;
        e.position = p;
        e.screenPosition = p.toInt() + juce::Point<int> (500, 400);
        e.rightButton = right;
        return e;
    }

    juce::Point<float> head() const { return { headArea.getCentreX(), headArea.getY() + 5.0f }; }
    juce::Point<float> vial() const { return vialArea.getCentre(); }
    juce::Point<float> ear() const { return earAreas[0].getCentre(); }

    void click (juce::Point<float> p)
    {
        pointerDown (at (p));
        pointerUp();
    }
    void doubleClick (juce::Point<float> p)
    {
        click (p);
        pointerDown (at (p));
        pointerDoubleClicked (at (p));
        pointerUp();
    }

protected:
    void stopRunningAnalysis() override { ++stops; }
    void launchAnalysisThread (const juce::File& f) override { launched.push_back (f); }
    void launchFileChooser() override { ++choosers; }
    juce::Point<int> currentComponentPosition() const override { return componentPos; }
    juce::Point<int> currentWindowPosition() const override { return windowPos; }
    void placeComponent (juce::Point<int> p) override { componentMoves.push_back (p); }
    void placeWindow (juce::Point<int> p) override { windowMoves.push_back (p); }
    bool isExistingFile (const juce::String& path) const override { return existing.contains (path); }
};

FileLoudnessResult measured (float peak)
{
    FileLoudnessResult r;
    r.readable = true;
    r.peakDbfs = peak;
    r.maxMomentaryLufs = r.maxShortTermLufs = r.integratedLufs = -14.0f;
    r.channelCount = 2;
    return r;
}

/** Brings the mascot to the result card (state 4). */
void showResult (TestMascot& m, const FileLoudnessResult& r)
{
    m.startAnalysis (juce::File ("/tmp/a.wav"));
    m.handleAnalysisResult (r);
    m.ticks (2);
    ASSERT_EQ (m.panelState, 4);
}

TEST (HoloPiboState, SingleClickIsConfirmedAfter300MsAndLocksInput)
{
    TestMascot m;
    int clicks = 0;
    m.onClicked = [&] { ++clicks; };

    m.click (m.head());
    EXPECT_TRUE (m.clickPending);
    m.now += 300;
    m.tick (TestMascot::makeInput()); // exactly 300 ms: not yet
    EXPECT_EQ (clicks, 0);
    m.now += 1;
    m.tick (TestMascot::makeInput());
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (m.inputLocked);
    EXPECT_TRUE (m.clickReaction);

    // Locked: presses, double-clicks and drops are ignored, a second click does not fire.
    m.click (m.head());
    m.now += 400;
    m.ticks (1);
    EXPECT_EQ (clicks, 1);
    m.doubleClick (m.head());
    m.filesDropped ({ "/tmp/x.wav" });
    m.ticks (2);
    EXPECT_EQ (m.panelState, 0);

    // The lock lasts 90 ticks in all.
    m.ticks (85);
    EXPECT_TRUE (m.inputLocked);
    m.ticks (1);
    EXPECT_FALSE (m.inputLocked);
    m.click (m.head());
    m.now += 301;
    m.ticks (1);
    EXPECT_EQ (clicks, 2);
}

TEST (HoloPiboState, PressHeldStillStillClicksButADragNever)
{
    TestMascot m;
    int clicks = 0;
    m.onClicked = [&] { ++clicks; };

    m.pointerDown (m.at (m.head()));
    m.ticks (25); // 400 ms held: the press is timed, not the release
    EXPECT_EQ (clicks, 1);
    m.pointerUp();
    m.ticks (100);

    // A move of exactly 4 px is no drag; 5 px is, and the click is gone.
    m.pointerDown (m.at (m.head()));
    m.pointerDragged (m.at (m.head() + juce::Point<float> (4.0f, 0.0f)));
    EXPECT_FALSE (m.dragging);
    EXPECT_TRUE (m.windowMoves.empty());
    m.pointerDragged (m.at (m.head() + juce::Point<float> (3.0f, 4.0f))); // hypot 5
    EXPECT_TRUE (m.dragging);
    EXPECT_FALSE (m.clickPending);
    ASSERT_EQ (m.windowMoves.size(), 1u);
    EXPECT_EQ (m.windowMoves[0], juce::Point<int> (503, 404));
    m.now += 500;
    m.ticks (2);
    EXPECT_EQ (clicks, 1);
    m.pointerUp();
}

TEST (HoloPiboState, DragMovesTheMascotInsteadInTheStackedLayout)
{
    TestMascot m;
    std::vector<juce::Point<int>> moved;
    m.onMoved = [&] (int dx, int dy) { moved.push_back ({ dx, dy }); };
    m.dragMovesComponent = true;

    m.pointerDown (m.at (m.head()));
    m.pointerDragged (m.at (m.head() + juce::Point<float> (10.0f, -6.0f)));
    m.pointerDragged (m.at (m.head() + juce::Point<float> (12.0f, -8.0f)));
    ASSERT_EQ (m.componentMoves.size(), 2u);
    EXPECT_EQ (m.componentMoves[1], juce::Point<int> (32, 22));
    EXPECT_EQ (moved.back(), juce::Point<int> (12, -8));
    EXPECT_TRUE (m.windowMoves.empty());
}

TEST (HoloPiboState, DoubleClickPaths)
{
    TestMascot m;
    int clicks = 0, vialDoubles = 0, rightDoubles = 0;
    m.onClicked = [&] { ++clicks; };
    m.onVialDoubleClick = [&] { ++vialDoubles; };

    // Head in state 0: the prompt opens after exactly two ticks and the pending click never fires.
    m.doubleClick (m.head());
    EXPECT_EQ (m.panelState, 1);
    m.ticks (1);
    EXPECT_EQ (m.panelState, 1);
    m.ticks (1);
    EXPECT_EQ (m.panelState, 2);
    m.now += 500;
    m.ticks (1);
    EXPECT_EQ (clicks, 0);

    // Head in state 2 closes the prompt.
    m.doubleClick (m.head());
    m.ticks (2);
    EXPECT_EQ (m.panelState, 0);

    // The vial takes its own double-click.
    m.doubleClick (m.vial());
    EXPECT_EQ (vialDoubles, 1);
    m.ticks (2);
    EXPECT_EQ (m.panelState, 0);

    // A right-button double-click changes nothing, with or without a handler.
    m.pointerDoubleClicked (m.at (m.head(), true));
    m.ticks (2);
    EXPECT_EQ (m.panelState, 0);
    m.onRightDoubleClick = [&] (juce::Point<float>) { ++rightDoubles; };
    m.pointerDoubleClicked (m.at (m.head(), true));
    EXPECT_EQ (rightDoubles, 1);

    // The nose toggles the alternative look and sends out five bolts.
    m.pointerDoubleClicked (m.at (m.noseArea.getCentre()));
    EXPECT_TRUE (m.noseToggled);
    EXPECT_TRUE (m.noseBurst);
    for (auto& p : m.noseParticles)
    {
        const float d = std::hypot (p.x - p.startX, p.y - p.startY);
        EXPECT_GE (d, 30.0f - 1e-3f);
        EXPECT_LE (d, 80.0f + 1e-3f);
        EXPECT_GE (p.alpha, 0.6f);
    }
    m.ticks (30);
    EXPECT_FALSE (m.noseBurst);
    m.ticks (10);
    EXPECT_FLOAT_EQ (m.noseToggleAmount, 1.0f); // eased, then snapped

    // An owner filter can consume a double-click before the mascot sees it.
    int consumed = 0;
    m.onDoubleClickFilter = [] (juce::Point<float>) { return true; };
    m.onDoubleClickConsumed = [&] { ++consumed; };
    m.pointerDoubleClicked (m.at (m.head()));
    m.ticks (2);
    EXPECT_EQ (consumed, 1);
    EXPECT_EQ (m.panelState, 0);
}

TEST (HoloPiboState, VialLongPress)
{
    TestMascot m;
    int presses = 0;
    m.onVialLongPress = [&] { ++presses; };

    m.pointerDown (m.at (m.vial()));
    m.now += 480;
    m.tick (TestMascot::makeInput());
    EXPECT_EQ (presses, 0);
    m.now += 1;
    m.tick (TestMascot::makeInput());
    EXPECT_EQ (presses, 1);
    m.ticks (40);
    EXPECT_EQ (presses, 1); // once per press
    m.pointerUp();

    // Moving more than 8 px disarms it; so does the right button.
    m.pointerDown (m.at (m.vial()));
    m.pointerDragged (m.at (m.vial() + juce::Point<float> (0.0f, 8.5f)));
    m.ticks (40);
    m.pointerUp();
    m.pointerDown (m.at (m.vial(), true));
    m.ticks (40);
    m.pointerUp();
    EXPECT_EQ (presses, 1);
}

TEST (HoloPiboState, ShakingMakesDizzy)
{
    // n samples (one every 6 ticks) in which the window moved more than 30 px.
    auto shake = [] (int samples)
    {
        TestMascot m;
        auto in = TestMascot::makeInput();
        for (int i = 0; i < samples * 6; ++i)
        {
            if (i % 6 == 0)
                in.screenPosition.x += (i / 6) % 2 == 0 ? 31 : -31;
            m.ticks (1, in);
        }
        return m;
    };

    EXPECT_FALSE (shake (5).dizzy);
    auto m = shake (6);
    EXPECT_TRUE (m.dizzy);

    // Still window: dizzy for at least 30 ticks and until the shake has decayed below 10.
    m.ticks (30);
    EXPECT_TRUE (m.dizzy);
    m.ticks (200);
    EXPECT_FALSE (m.dizzy);

    // Growing from 100 x 200 to the working size adds one bump that decays without dizziness.
    TestMascot grown;
    grown.lastSize = { 100, 200 };
    grown.ticks (6);
    EXPECT_GT (grown.shakeLevel, 10.0f);
    EXPECT_FALSE (grown.dizzy);
}

TEST (HoloPiboState, DropsAreFilteredAndStartTheAnalysis)
{
    EXPECT_TRUE (HoloPiboState::isAcceptedAudioFile ("/music/Take 1.WAV"));
    EXPECT_TRUE (HoloPiboState::isAcceptedAudioFile ("/music/a.flac"));
    EXPECT_TRUE (HoloPiboState::isAcceptedAudioFile ("/music/a.Aif"));
    EXPECT_FALSE (HoloPiboState::isAcceptedAudioFile ("/music/a.m4a"));
    EXPECT_FALSE (HoloPiboState::isAcceptedAudioFile ("/music/a.caf"));
    EXPECT_FALSE (HoloPiboState::isAcceptedAudioFile ("/music.wav/readme"));
    EXPECT_FALSE (HoloPiboState::isAcceptedAudioFile ("/music/wav"));
    EXPECT_FALSE (HoloPiboState::isInterestedInFiles ({ "/a.m4a", "/b.txt" }));
    EXPECT_TRUE (HoloPiboState::isInterestedInFiles ({ "/a.m4a", "/b.ogg" }));

    TestMascot m;
    m.existing = { "/a/first.wav", "/a/second.mp3" };

    // Refused drops change nothing.
    m.dragEntered();
    EXPECT_TRUE (m.fileDragHover);
    m.filesDropped ({ "/a/clip.m4a" });
    EXPECT_FALSE (m.fileDragHover);
    m.ticks (2);
    EXPECT_EQ (m.panelState, 0);
    EXPECT_TRUE (m.launched.empty());

    // In state 0 the first accepted file waits for the transition, then the analysis starts.
    m.filesDropped ({ "/a/clip.m4a", "/a/first.wav", "/a/second.mp3" });
    EXPECT_EQ (m.pendingFile, "/a/first.wav");
    EXPECT_TRUE (m.launched.empty());
    m.ticks (2);
    EXPECT_EQ (m.panelState, 3);
    ASSERT_EQ (m.launched.size(), 1u);
    EXPECT_EQ (m.launched[0].getFullPathName(), "/a/first.wav");

    // In state 3 a drop restarts the analysis at once, stopping the running one first.
    const auto stopsBefore = m.stops;
    m.filesDropped ({ "/a/second.mp3" });
    ASSERT_EQ (m.launched.size(), 2u);
    EXPECT_EQ (m.stops, stopsBefore + 1);
    EXPECT_EQ (m.panelState, 3);

    // A pending path that is missing is ignored: the panel stays.
    TestMascot other;
    other.filesDropped ({ "/gone/x.wav" });
    other.ticks (4);
    EXPECT_EQ (other.panelState, 3);
    EXPECT_TRUE (other.launched.empty());
}

TEST (HoloPiboState, PanelStatesAndEars)
{
    TestMascot m;
    int closed = 0;
    m.onPanelClosed = [&] { ++closed; };

    // Prompt: a press on the face opens the chooser; a press on an ear closes the panel.
    m.doubleClick (m.head());
    m.ticks (2);
    ASSERT_EQ (m.panelState, 2);
    m.click (m.facePath.getBounds().getCentre());
    EXPECT_EQ (m.choosers, 1);
    const auto stopsBefore = m.stops;
    m.click (m.ear());
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (m.stops, stopsBefore + 1);
    EXPECT_TRUE (m.panelClosedReaction);
    m.ticks (2);
    EXPECT_EQ (m.panelState, 0);

    // Ears do nothing in state 0.
    m.click (m.ear());
    EXPECT_EQ (closed, 1);

    // Analysis and result: the ear closes both.
    m.startAnalysis (juce::File ("/a/x.wav"));
    EXPECT_EQ (m.panelState, 3);
    m.click (m.ear());
    EXPECT_EQ (closed, 2);
    showResult (m, measured (-3.0f));
    m.click (m.ear());
    EXPECT_EQ (closed, 3);
    EXPECT_FALSE (m.hasResult);

    // The card strip takes clicks only in states 4 and 5.
    EXPECT_FALSE (m.hitTestPoint (10.0f, 350.0f, 280.0f, 360.0f));
    showResult (m, measured (-3.0f));
    m.updateFrame (280.0f, 360.0f);
    EXPECT_TRUE (m.hitTestPoint (10.0f, 350.0f, 280.0f, 360.0f));
    EXPECT_FALSE (m.hitTestPoint (10.0f, 360.0f - 0.38f * 360.0f - 1.0f, 280.0f, 360.0f));
}

TEST (HoloPiboState, ClosingTheResultDrainsTheVialAndRefillsIt)
{
    TestMascot m;
    showResult (m, measured (-3.0f));
    EXPECT_FALSE (m.burstActive);
    EXPECT_FLOAT_EQ (m.overlayLevel, 1.0f);

    m.doubleClick (m.head());
    EXPECT_EQ (m.panelState, 5);

    int n = 0;
    while (m.panelState == 5 && n < 400)
    {
        m.ticks (1);
        ++n;
    }
    EXPECT_EQ (m.panelState, 0);
    EXPECT_LT (n, 200);
    EXPECT_FALSE (m.hasResult);
    EXPECT_EQ (m.result.channelCount, 0);
    EXPECT_FLOAT_EQ (m.overlayLevel, 0.0f);
    EXPECT_TRUE (m.burstHold);

    // Held empty for 3 s, then it refills.
    m.now += 2900;
    m.ticks (1);
    EXPECT_FLOAT_EQ (m.overlayLevel, 0.0f);
    m.now += 100;
    m.ticks (30);
    EXPECT_FLOAT_EQ (m.overlayLevel, 1.0f);
}

TEST (HoloPiboState, ClippingBurstRule)
{
    {
        TestMascot m;
        m.handleAnalysisResult (measured (0.0f));
        EXPECT_TRUE (m.burstActive);
        EXPECT_FLOAT_EQ (m.overlayLevel, 0.0f);
        for (auto& s : m.sparks)
        {
            EXPECT_LE (s.vy, -3.0f);
            EXPECT_GE (s.gravity, 0.25f);
            EXPECT_LT (s.gravity, 0.4f);
        }
        for (auto& d : m.debris)
            EXPECT_GE (d.size, 4.0f);
        m.ticks (2);
        EXPECT_EQ (m.panelState, 4);
        m.ticks (100);
        EXPECT_NEAR (m.burstProgress, 1.0f, 0.02f);
        m.now += 3000;
        m.ticks (1);
        EXPECT_FALSE (m.burstActive);
        EXPECT_TRUE (m.overlayFadeIn);
    }
    {
        TestMascot m;
        showResult (m, measured (-0.1f));
        EXPECT_FALSE (m.burstActive);
    }
    {
        // Nothing measured: no burst, and closing the card leaves the vial as it was.
        TestMascot m;
        FileLoudnessResult unreadable;
        unreadable.peakDbfs = 3.0f;
        showResult (m, unreadable);
        EXPECT_FALSE (m.burstActive);
        EXPECT_TRUE (m.hasResult);
        m.doubleClick (m.head());
        m.ticks (30);
        EXPECT_EQ (m.panelState, 0);
        EXPECT_FLOAT_EQ (m.overlayLevel, 1.0f);
        EXPECT_FLOAT_EQ (m.tiltAngle, 0.0f);
        EXPECT_FALSE (m.burstHold);
    }
}

TEST (HoloPiboState, FrameAndHitAreas)
{
    TestMascot m;
    showResult (m, measured (-3.0f));
    const auto f = m.computeFrame (100.0f, 200.0f);
    EXPECT_TRUE (f.cardShown);
    EXPECT_FLOAT_EQ (f.cardArea.getY(), 124.0f);
    EXPECT_FLOAT_EQ (f.s, 18.0f);

    // Halfway into the prompt the panel grows in; a sliver of scale never goes below 0.02.
    TestMascot t;
    t.panelState = 1;
    t.nextPanelState = 2;
    t.transitionProgress = 0.5f;
    auto half = t.computeFrame (280.0f, 360.0f);
    EXPECT_FALSE (half.showFigure);
    EXPECT_FLOAT_EQ (half.m, 0.02f);
    t.transitionProgress = 1.0f;
    EXPECT_FLOAT_EQ (t.computeFrame (280.0f, 360.0f).m, 1.0f);

    // Pibo's head is an ellipse: the corner of its box is outside.
    TestMascot p;
    p.characterSkin = HoloPiboState::pibo;
    p.updateFrame (280.0f, 360.0f);
    EXPECT_TRUE (p.hitTestPoint (p.headArea.getCentreX(), p.headArea.getCentreY(), 280.0f, 360.0f));
    EXPECT_FALSE (p.hitTestPoint (p.headArea.getX() + 1.0f, p.headArea.getY() + 1.0f, 280.0f, 360.0f));
}

TEST (HoloPiboState, RecordingWaveformAndGlow)
{
    TestMascot m;
    auto in = TestMascot::makeInput();
    in.recording = true;
    in.peakLeftDb = -6.0f;
    m.ticks (250, in);
    EXPECT_EQ (m.recordingWaveform.size(), 200u);
    EXPECT_NEAR (m.glow, 0.9f, 0.01f);
    in.recording = false;
    m.ticks (1, in);
    EXPECT_TRUE (m.recordingWaveform.empty());
}
} // namespace
