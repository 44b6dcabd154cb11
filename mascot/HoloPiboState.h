#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "mascot/FileLoudnessResult.h"

#include <array>
#include <functional>
#include <vector>

/** Everything the mascot knows and every rule it follows, with no window: its panel state machine, pointer and
    drop handling, shake detection, the per-tick animation and the hit areas of the figure. HoloPiboComponent
    derives from it, forwards its events here and paints what it finds.

    Time comes from two injectable clocks (millisecond counter and high-resolution milliseconds); the pointer
    arrives as plain positions. What needs the outside world (the analysis thread, the file chooser, moving the
    window) goes through the protected hooks, which do nothing here.

    Panel states: 0 idle figure, 1 transition toward nextPanelState, 2 prompt panel, 3 analysing, 4 result card,
    5 closing the result. */
class HoloPiboState
{
public:
    HoloPiboState();
    virtual ~HoloPiboState() = default;

    //==============================================================================
    struct WaveformBar
    {
        float level = 0.0f; ///< 0..1
        int seed = 0;       ///< random, drawn when the bar is appended; keeps the bar's look from frame to frame
    };

    struct DebrisParticle
    {
        float x = 0, y = 0, rotation = 0, vx = 0, vy = 0, spin = 0, size = 0;
    };
    struct SparkParticle
    {
        float x = 0, y = 0, vx = 0, vy = 0, size = 0, gravity = 0;
    };
    struct NoseParticle
    {
        float startX = 0, startY = 0, x = 0, y = 0, drift = 0, alpha = 0;
    };

    /** A pointer event as the state machine needs it. */
    struct Pointer
    {
        juce::Point<float> position; ///< in component coordinates
        juce::Point<int> screenPosition;
        bool rightButton = false;
    };

    /** What one timer tick reads of the world. */
    struct TickInput
    {
        float peakLeftDb = -90.0f, peakRightDb = -90.0f;
        bool recording = false;
        juce::Point<int> screenPosition; ///< the component's screen position
        int width = 100, height = 200;   ///< the component's size
        juce::Point<float> pointer;      ///< the pointer relative to the component
    };

    /** The figure's frame for one paint: unit s, centre (cx, cy), horizontal scale m, and where the card goes. */
    struct Frame
    {
        bool cardShown = false;
        juce::Rectangle<float> cardArea;
        float s = 0, cx = 0, cy = 0, m = 1;
        bool showFigure = true;
    };

    static constexpr int tobik = 0;
    static constexpr int pibo = 1;

    //==============================================================================
    // Owner callbacks.
    std::function<void()> onVialDoubleClick;
    std::function<void()> onVialLongPress;
    std::function<bool (juce::Point<float>)> onDoubleClickFilter; ///< true consumes a double-click
    std::function<void()> onDoubleClickConsumed;
    std::function<void (juce::Point<float>)> onRightDoubleClick;
    std::function<void()> onClicked;
    std::function<void()> onHeadHover;
    std::function<void()> onHeadHoverEnd;
    std::function<void()> onPanelClosed;
    std::function<void (int dx, int dy)> onMoved;

    /** The clocks: milliseconds of the framework's counter and high-resolution milliseconds. */
    std::function<juce::uint32()> millisecondCounter;
    std::function<double()> hiResMilliseconds;

    //==============================================================================
    int characterSkin = tobik;

    bool dragMovesComponent = false;
    bool dizzy = false;
    juce::Point<int> dragStartScreenPos, windowStartPos, componentStartPos;
    bool dragging = false, headHovered = false;
    juce::Point<int> lastScreenPos;
    juce::Point<int> lastSize;
    float shakeLevel = 0.0f;
    int dizzyTicks = 0;
    int shakeSampleTick = 0;

    int panelState = 0, nextPanelState = 0;
    float transitionProgress = 0.0f, transitionTarget = 0.0f;

    float hoverPhase = 0.0f;
    juce::Point<float> hoverOffset;
    float brightness = 0.4f, brightnessTarget = 0.4f;
    std::array<juce::Point<float>, 2> pupilOffsets {};
    juce::Point<int> lastMousePos { -1, -1 };
    std::vector<WaveformBar> recordingWaveform;
    bool wasRecording = false;
    float previousGlow = 0.0f;
    float swayAngle = 0.0f, swayBounce = 0.0f;
    float glow = 0.0f;
    float overlayLevel = 1.0f, tiltAngle = 0.0f, tiltTarget = 0.0f;
    float cardOpacity = 1.0f;
    float phase = 0.0f, slowBob = 0.0f;
    juce::uint32 burstTimeMs = 0;
    bool burstHold = false, overlayFadeIn = false, burstActive = false;
    float burstProgress = 0.0f;
    std::array<DebrisParticle, 6> debris {};
    std::array<SparkParticle, 10> sparks {};

    FileLoudnessResult result;
    bool hasResult = false;
    float spinnerPhase = 0.0f;
    bool fileDragHover = false;
    juce::String pendingFile;

    bool clickReaction = false;
    int clickReactionTicks = 0;
    bool panelClosedReaction = false;
    int panelClosedReactionTicks = 0;
    bool rewindReaction = false;
    int rewindReactionTicks = 0;
    double rewindReactionTime = 0.0;
    std::vector<WaveformBar> rewindWaveform;
    bool videoBusy = false;
    int videoBusyTick = 0;
    std::vector<WaveformBar> videoWaveform;
    bool clickJump = false;
    float clickJumpProgress = 0.0f;
    bool inputLocked = false;
    int inputLockTicks = 0;

    bool clickPending = false;
    juce::uint32 clickPressMs = 0;
    bool vialPressArmed = false, vialLongPressFired = false;
    juce::uint32 vialPressMs = 0;
    juce::Point<float> vialPressPos;

    juce::Rectangle<float> headArea, vialArea, noseArea;
    std::array<juce::Rectangle<float>, 2> earAreas {};
    juce::Path facePath;

    bool noseToggled = false;
    float noseToggleAmount = 0.0f;
    bool noseBurst = false;
    float noseBurstProgress = 0.0f;
    std::array<NoseParticle, 5> noseParticles {};

    //==============================================================================
    /** Computes the frame for a component of w x h and stores the hit areas and the face path. */
    Frame updateFrame (float w, float h);

    /** The frame alone, without touching the hit areas. */
    Frame computeFrame (float w, float h) const;

    void pointerMoved (juce::Point<float> position);
    void pointerExited();
    void pointerDown (const Pointer& p);
    void pointerDragged (const Pointer& p);
    void pointerUp();
    void pointerDoubleClicked (const Pointer& p);
    bool hitTestPoint (float x, float y, float w, float h) const;

    /** The drop filter: a path whose extension (after the last dot of its last part, any case) this platform
        reads. */
    static bool isAcceptedAudioFile (const juce::String& path);
    static bool isInterestedInFiles (const juce::StringArray& files);
    void dragEntered();
    void dragExited();
    void filesDropped (const juce::StringArray& files);

    /** Stops a running analysis and starts one on file (state 3). */
    void startAnalysis (const juce::File& file);

    /** A finished analysis: the card opens (and a file at full scale shatters the vial). */
    void handleAnalysisResult (const FileLoudnessResult& r);

    /** One 16 ms step of the animation and of the timed rules. */
    void tick (const TickInput& in);

    /** True while the result card occupies the bottom of the component. */
    bool isCardShown() const noexcept { return (panelState == 4 || panelState == 5) && hasResult; }

protected:
    //==============================================================================
    // The outside world; the component overrides these.
    virtual void stopRunningAnalysis() {}
    virtual void launchAnalysisThread (const juce::File&) {}
    virtual void launchFileChooser() {}
    virtual juce::Point<int> currentComponentPosition() const { return {}; }
    virtual juce::Point<int> currentWindowPosition() const { return {}; }
    virtual void placeComponent (juce::Point<int>) {}
    virtual void placeWindow (juce::Point<int>) {}
    virtual bool isExistingFile (const juce::String& path) const;

private:
    // The steps of one tick, in the order tick takes them; now and t are the tick's two clock readings.
    void tickShake (const TickInput& in);            ///< window shaken: the shake level, dizziness
    void tickGlowAndRecording (const TickInput& in); ///< input glow, the recording waveform, the brightness target
    void tickHover();                                ///< Pibo's hovering
    void tickNose();                                 ///< the nose toggle's blend and the nose burst
    void tickEyes (const TickInput& in);             ///< brightness and the pupils following the pointer
    void tickPanelTransition();                      ///< a finished transition enters its next panel state
    void tickSway (float t);                         ///< the vial swaying with the input
    void tickPhases (float t);                       ///< spinner, pulse and bob phases
    void tickCardClosing (juce::uint32 now);         ///< the result card fading and the vial pouring out
    void tickVialRefill (juce::uint32 now);          ///< after a burst, the hold and the refill
    void tickShatter();                              ///< the shards and sparks of a shattered vial
    void tickPresses (juce::uint32 now);             ///< a click confirmed, a long press on the vial
    void tickReactions();                            ///< the jump and the reactions' countdowns
    void tickVideo();                                ///< the video screen's waveform
    void tickInputLock();                            ///< the input lock's countdown

    juce::uint32 nowMs() const;
    double nowHiRes() const;
    void closePanelFromEar();
    void finishClose();
    static float randomFloat();
};
