/*
 * Turns pointer events, file drops, analysis results and timer ticks into the mascot's state,
 * which a painter then reads. updateFrame lays out the figure and stores the hit areas that the
 * pointer methods test later, so those methods work on the areas of the last frame. Events mostly
 * set flags, targets and start times; tick advances them, confirms clicks and long presses, and
 * moves the panel on. A change of panel usually passes through state 1, with nextPanelState naming
 * the goal and transitionTarget the end of the progress. A dropped file leads to startAnalysis,
 * and handleAnalysisResult takes over from there.
 */
#include "mascot/HoloPiboState.h"

#include "mascot/FacePath.h"
#include "mascot/FileLoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
// These three times are in nowMs milliseconds and compared with elapsed time in tickPresses and
// tickVialRefill, so they do not depend on the tick rate.
constexpr juce::uint32 clickConfirmMs = 300;
constexpr juce::uint32 longPressMs = 480;
constexpr juce::uint32 holdAfterBurstMs = 3000;
// Compared with a distance cut down to a whole number, so an offset of (4, 2), about 4.47, is
// still a press, while (3, 4), exactly 5, starts a drag.
constexpr int dragThresholdPx = 4;
constexpr float longPressSlopPx = 8.0f;
} // namespace

HoloPiboState::HoloPiboState()
    : millisecondCounter ([] { return juce::Time::getMillisecondCounter(); }),
      hiResMilliseconds ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

// With an emptied clock function the time stands at 0, so no time elapses between a press and a
// later tick.
juce::uint32 HoloPiboState::nowMs() const { return millisecondCounter ? millisecondCounter() : 0u; }
double HoloPiboState::nowHiRes() const { return hiResMilliseconds ? hiResMilliseconds() : 0.0; }

// The cap keeps the result below 1, which the value ranges built from it rely on.
float HoloPiboState::randomFloat() { return std::min (juce::Random::getSystemRandom().nextFloat(), 0.9999999f); }

bool HoloPiboState::isExistingFile (const juce::String& path) const
{
    // The absolute path test comes before the File is built, because juce::File expects an
    // absolute path and asserts on a relative one in debug builds.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

//==============================================================================
HoloPiboState::Frame HoloPiboState::computeFrame (float w, float h) const
{
    Frame f;
    f.cardShown = isCardShown();
    const float cardHeight = f.cardShown ? 0.38f * h : 0.0f;
    // The figure gets the height the card leaves over. At 200 x 200 with a card, hf is 124 and s
    // is 0.18 * 124 = 22.32; without one, s is 36.
    const float hf = h - cardHeight;
    f.cardArea = { 0.0f, hf, w, cardHeight };
    f.s = 0.18f * std::min (w, hf);

    float jx = 0.0f, jy = 0.0f;
    if (clickJump && clickJumpProgress > 0.0f)
    {
        const float p = clickJumpProgress;
        const float pi = juce::MathConstants<float>::pi;
        // sin(pi * p) is zero at both ends, so the jump starts and ends at the resting place. At p
        // = 0.25 the offset is purely sideways, at p = 0.5 purely downward. The amplitude grows
        // with the free room around the figure but is at least 10 pixels.
        jx = std::max (10.0f, (w / 2.0f - 2.0f * f.s) * 0.88f) * std::sin (pi * p) * std::sin (2.0f * pi * p);
        jy = std::max (10.0f, (hf / 2.0f - 1.2f * f.s) * 0.85f) * std::sin (pi * p) * -std::cos (2.0f * pi * p);
    }

    f.cx = w / 2.0f - 0.6f * f.s + hoverOffset.x + jx;
    f.cy = hf / 2.0f - 0.3f * f.s + hoverOffset.y + jy;

    if (panelState == 1)
    {
        const float p = transitionProgress;
        const bool towardPanel = nextPanelState == 2 || nextPanelState == 3;
        // The horizontal scale shrinks to zero at the midpoint and grows again after it, and the
        // side shown is swapped there. Toward a panel, p = 0.25 gives the figure at m = 0.5 and p
        // = 0.75 gives the panel at m = 0.5.
        if (p < 0.5f)
        {
            f.m = 1.0f - 2.0f * p;
            f.showFigure = towardPanel;
        }
        else
        {
            f.m = 2.0f * (p - 0.5f);
            f.showFigure = ! towardPanel;
        }
    }
    else
    {
        f.m = 1.0f;
        f.showFigure = ! (panelState == 2 || panelState == 3);
    }

    // At p = 0.5 the scale would be 0; the floor keeps the ear and nose areas and the face from
    // collapsing to zero width.
    f.m = std::max (f.m, 0.02f);
    return f;
}

HoloPiboState::Frame HoloPiboState::updateFrame (float w, float h)
{
    // Ears, nose and face narrow with m around cx, while the head and vial areas keep their full
    // width, so those two stay hittable through a transition. The ears of the pibo skin also
    // follow slowBob.
    const auto f = computeFrame (w, h);
    const float s = f.s, cx = f.cx, cy = f.cy, m = f.m;

    if (characterSkin == pibo)
    {
        headArea = { cx - s, cy - s, 2.0f * s, 2.0f * s };
        earAreas[0] = { cx - 0.895f * s * m, cy - 1.555f * s + slowBob, 0.35f * s * m, 0.75f * s };
        earAreas[1] = { cx + 0.545f * s * m, cy - 1.555f * s + slowBob, 0.35f * s * m, 0.75f * s };
    }
    else
    {
        headArea = { cx - 2.0f * s, cy - 1.62f * s, 4.0f * s, 3.2f * s };
        earAreas[0] = { cx - 1.49f * s * m, cy - 1.69f * s, 0.9f * s * m, 0.9f * s };
        earAreas[1] = { cx + 0.59f * s * m, cy - 1.69f * s, 0.9f * s * m, 0.9f * s };
    }

    vialArea = { cx + 1.4f * s, cy - 0.7f * s, 0.6f * s, 1.2f * s };
    noseArea = { cx - 0.35f * s * m, cy + 1.5f * s - 0.245f * s * m, 0.7f * s * m, 0.49f * s * m };
    facePath = makeFacePath (cx, cy - 0.06f * s, s, m);
    return f;
}

//==============================================================================
void HoloPiboState::pointerMoved (juce::Point<float> position)
{
    // The callbacks fire on the change alone: headHovered remembers the last answer, so moving
    // about inside the head does not repeat onHeadHover. Leaving goes through pointerExited, which
    // keeps the two callbacks paired.
    const bool inside = ! headArea.isEmpty() && headArea.contains (position);
    if (inside && ! headHovered)
    {
        headHovered = true;
        if (onHeadHover)
            onHeadHover();
    }
    else if (! inside && headHovered)
    {
        pointerExited();
    }
}

void HoloPiboState::pointerExited()
{
    if (! headHovered)
        return;

    headHovered = false;
    if (onHeadHoverEnd)
        onHeadHoverEnd();
}

void HoloPiboState::pointerDown (const Pointer& p)
{
    // A locked press leaves the earlier drag start and press flags as they were; the lock is set
    // when a click is confirmed and lifted by tickInputLock.
    if (inputLocked)
        return;

    dragStartScreenPos = p.screenPosition;
    dragging = vialPressArmed = vialLongPressFired = false;

    // Arming just records the start; tickPresses fires the long press, unless a drag, a release or
    // a double-click disarms it first.
    if (vialArea.contains (p.position) && ! p.rightButton)
    {
        vialPressArmed = true;
        vialPressMs = nowMs();
        vialPressPos = p.position;
    }

    if (panelState == 2 || panelState == 3 || panelState == 4)
    {
        // Ears are tested before the head because the areas can overlap. The return keeps a press
        // that closes the panel from also counting as a click or opening the file chooser.
        for (auto& ear : earAreas)
            if (ear.getWidth() > 0.0f && ear.getHeight() > 0.0f && ear.contains (p.position))
            {
                closePanelFromEar();
                return;
            }
    }

    // A press on the nose is left out, since a double-click there toggles it. The click stays
    // pending until tickPresses confirms it, which leaves time for a drag or a double-click to
    // cancel it.
    if ((panelState == 0 || panelState == 4) && headArea.contains (p.position) && ! noseArea.contains (p.position)
        && ! p.rightButton)
    {
        clickPending = true;
        clickPressMs = nowMs();
    }

    if (panelState == 2 && ! facePath.isEmpty() && facePath.contains (p.position, 1.0f))
        launchFileChooser();
}

// Works from the prompt, the analysis and the card alike. The analysis is stopped first, and
// clearing hasResult drops the result while tickPanelTransition carries the state back to 0. The
// 90 ticks of reaction are counted down by tickReactions.
void HoloPiboState::closePanelFromEar()
{
    stopRunningAnalysis();
    panelClosedReaction = true;
    panelClosedReactionTicks = 90;
    transitionTarget = 0.0f;
    panelState = 1;
    nextPanelState = 0;
    hasResult = false;
    spinnerPhase = 0.0f;
    cardOpacity = 1.0f;
    if (onPanelClosed)
        onPanelClosed();
}

void HoloPiboState::pointerDragged (const Pointer& p)
{
    if (inputLocked)
        return;

    // Distance here is in component coordinates, whereas the drag test below uses screen
    // coordinates. Once disarmed, the press stays so even if the pointer returns.
    if (vialPressArmed && p.position.getDistanceFrom (vialPressPos) > longPressSlopPx)
        vialPressArmed = false;

    // Screen positions are used because the component itself moves during the drag; its own
    // coordinates would shift along with it. The offset runs from the press, not from the last
    // event.
    const int dx = p.screenPosition.x - dragStartScreenPos.x;
    const int dy = p.screenPosition.y - dragStartScreenPos.y;

    if (! dragging && (int) std::hypot ((double) dx, (double) dy) > dragThresholdPx)
    {
        dragging = true;
        clickPending = false;
        vialPressArmed = false;
        // The start position is read once, when the threshold is passed, and later events add the
        // whole offset to it. Rounding therefore does not build up, and the first placement
        // already includes the pixels covered before the drag began.
        if (dragMovesComponent)
            componentStartPos = currentComponentPosition();
        else
            windowStartPos = currentWindowPosition();
    }

    if (! dragging)
        return;

    if (dragMovesComponent)
    {
        placeComponent (componentStartPos + juce::Point<int> (dx, dy));
        if (onMoved)
            onMoved (dx, dy);
    }
    else
    {
        placeWindow (windowStartPos + juce::Point<int> (dx, dy));
    }
}

// clickPending is left set on purpose of the click logic: a click is confirmed by elapsed time in
// tickPresses, usually after the button is up.
void HoloPiboState::pointerUp() { dragging = vialPressArmed = vialLongPressFired = false; }

void HoloPiboState::pointerDoubleClicked (const Pointer& p)
{
    // Cleared before the lock test, so a click still waiting from the presses of this double-click
    // is not confirmed afterwards, even when the double-click itself is ignored.
    clickPending = vialPressArmed = vialLongPressFired = false;
    if (inputLocked)
        return;

    if (p.rightButton)
    {
        if (onRightDoubleClick)
            onRightDoubleClick (p.position);
        return;
    }

    if (vialArea.contains (p.position))
    {
        if (onVialDoubleClick)
            onVialDoubleClick();
        return;
    }

    // The targets are tried in a fixed order: right button, vial, owner's filter, nose, head. The
    // filter counts only when both callbacks are set, and a true answer keeps the event from the
    // nose and the head.
    if (onDoubleClickFilter && onDoubleClickConsumed && onDoubleClickFilter (p.position))
    {
        onDoubleClickConsumed();
        return;
    }

    if ((panelState == 0 || panelState == 4) && ! noseArea.isEmpty() && noseArea.contains (p.position))
    {
        noseToggled = ! noseToggled;
        noseBurstProgress = 0.0f;
        noseBurst = true;
        const auto c = noseArea.getCentre();
        // A particle starts at the nose's centre and gets an end point 30 to 80 pixels away in a
        // random direction. With randoms of 0.25 and 0.5 that is a quarter turn and a distance of
        // 55. Drift lies between -10 and 10.
        for (auto& particle : noseParticles)
        {
            const float a = juce::MathConstants<float>::twoPi * randomFloat();
            const float d = 30.0f + 50.0f * randomFloat();
            particle.startX = c.x;
            particle.startY = c.y;
            particle.x = c.x + d * std::cos (a);
            particle.y = c.y + d * std::sin (a);
            particle.drift = 20.0f * (randomFloat() - 0.5f);
            particle.alpha = 0.6f + 0.4f * randomFloat();
        }
        return;
    }

    if (! headArea.contains (p.position))
        return;

    if (panelState == 0)
    {
        transitionTarget = 1.0f;
        panelState = 1;
        nextPanelState = 2;
    }
    else if (panelState == 2)
    {
        transitionTarget = 0.0f;
        panelState = 1;
        nextPanelState = 0;
    }
    else if (panelState == 4)
    {
        // Closing the card skips state 1: tickCardClosing runs the whole of state 5 and ends it
        // with finishClose.
        panelState = 5;
        tiltTarget = 2.0943952f;
        cardOpacity = 1.0f;
    }
}

bool HoloPiboState::hitTestPoint (float x, float y, float w, float h) const
{
    const juce::Point<float> p (x, y);

    if (! headArea.isEmpty())
    {
        if (characterSkin == pibo)
        {
            // For this skin the head is the ellipse inside headArea, so the corners of the
            // rectangle do not count. The radii cannot be zero, as an empty area was ruled out
            // above.
            const auto c = headArea.getCentre();
            const float rx = headArea.getWidth() / 2.0f, ry = headArea.getHeight() / 2.0f;
            const float ex = (x - c.x) / rx, ey = (y - c.y) / ry;
            if (ex * ex + ey * ey <= 1.0f)
                return true;
        }
        else if (headArea.contains (p))
        {
            return true;
        }
    }

    if (noseArea.contains (p) || vialArea.contains (p))
        return true;

    for (auto& ear : earAreas)
        if (! ear.isEmpty() && ear.contains (p))
            return true;

    // The bottom 38 percent, the same share computeFrame gives the card: at h = 200 it starts at y
    // = 124. Keep the two factors equal.
    if (panelState == 4 || panelState == 5)
        if (x >= 0.0f && x < w && y >= h - 0.38f * h && y < h)
            return true;

    return false;
}

//==============================================================================
bool HoloPiboState::isAcceptedAudioFile (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    // Both separators are looked for, so a dot in a folder name is not taken for an extension:
    // "a.b/song" is refused, and "a.b/song.WAV" is tested as ".wav", dot included.
    const int separator = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    if (dot < 0 || dot < separator)
        return false;

    return FileLoudnessMeter::readableExtensions().contains (path.substring (dot).toLowerCase());
}

bool HoloPiboState::isInterestedInFiles (const juce::StringArray& files)
{
    for (auto& f : files)
        if (isAcceptedAudioFile (f))
            return true;
    return false;
}

void HoloPiboState::dragEntered() { fileDragHover = true; }
void HoloPiboState::dragExited() { fileDragHover = false; }

void HoloPiboState::filesDropped (const juce::StringArray& files)
{
    fileDragHover = false;
    if (inputLocked)
        return;

    // The first accepted file decides and the rest are ignored. From states 0 and 4 it waits in
    // pendingFile while the panel opens, and tickPanelTransition checks that it exists; from other
    // states the analysis starts at once.
    for (auto& f : files)
    {
        if (! isAcceptedAudioFile (f))
            continue;

        if (panelState == 0 || panelState == 4)
        {
            pendingFile = f;
            transitionTarget = 1.0f;
            panelState = 1;
            nextPanelState = 3;
        }
        else if (isExistingFile (f))
        {
            startAnalysis (juce::File (f));
        }
        return;
    }
}

void HoloPiboState::startAnalysis (const juce::File& file)
{
    stopRunningAnalysis();
    panelState = 3;
    transitionTarget = 1.0f;
    // Progress is set equal to its target so the panel counts as fully open; this also holds when
    // a drop interrupts a transition.
    transitionProgress = 1.0f;
    hasResult = false;
    spinnerPhase = 0.0f;
    overlayLevel = 1.0f;
    cardOpacity = 1.0f;
    launchAnalysisThread (file);
}

void HoloPiboState::handleAnalysisResult (const FileLoudnessResult& r)
{
    result = r;
    hasResult = true;

    // Only a file that was really read and reaches full scale shatters the vial.
    if (r.readable && r.peakDbfs >= 0.0f)
    {
        burstActive = true;
        burstProgress = 0.0f;
        overlayLevel = 0.0f;

        for (auto& d : debris)
        {
            d.x = d.y = 0.0f;
            d.rotation = juce::MathConstants<float>::twoPi * randomFloat();
            // Velocities are pixels per tick with y pointing down. Shards start with vx from -4 to
            // 4 and vy from -8 to -2, so they fly up before tickShatter's gravity pulls them back.
            d.vx = 8.0f * (randomFloat() - 0.5f);
            d.vy = -(6.0f * randomFloat()) - 2.0f;
            d.spin = 0.4f * (randomFloat() - 0.5f);
            d.size = 8.0f * randomFloat() + 4.0f;
        }

        for (auto& s : sparks)
        {
            s.x = s.y = 0.0f;
            s.vx = 10.0f * (randomFloat() - 0.5f);
            s.vy = -(8.0f * randomFloat()) - 3.0f;
            s.size = 6.0f * randomFloat() + 2.0f;
            s.gravity = 0.15f * randomFloat() + 0.25f;
        }

        // Starts the hold after which tickVialRefill fills the vial again. A refill still running
        // is stopped, or it would raise the level during the burst.
        burstTimeMs = nowMs();
        burstHold = true;
        overlayFadeIn = false;
    }

    transitionTarget = 0.0f;
    panelState = 1;
    nextPanelState = 4;
}

void HoloPiboState::finishClose()
{
    hasResult = false;
    result = FileLoudnessResult();
    panelState = 0;
    // Progress and target are both zeroed, as the idle state expects, so the next opening starts
    // from 0.
    transitionProgress = transitionTarget = 0.0f;
}

//==============================================================================
void HoloPiboState::tick (const TickInput& in)
{
    // Both clocks are read once so that the steps of a tick agree on the time. The order matters:
    // tickGlowAndRecording sets the brightness target and tickHover the offset that tickEyes uses.
    const juce::uint32 now = nowMs();
    const auto t = (float) nowHiRes();

    tickShake (in);
    tickGlowAndRecording (in);
    tickHover();
    tickNose();
    tickEyes (in);
    tickPanelTransition();
    tickSway (t);
    tickPhases (t);
    tickCardClosing (now);
    tickVialRefill (now);
    tickShatter();
    tickPresses (now);
    tickReactions();
    tickVideo();
    tickInputLock();
}

void HoloPiboState::tickShake (const TickInput& in)
{
    // Shake: every sixth tick the window's movement since the last sample.
    if (++shakeSampleTick >= 6)
    {
        shakeSampleTick = 0;
        const auto size = juce::Point<int> (in.width, in.height);
        const auto movement = std::hypot ((double) (in.screenPosition.x - lastScreenPos.x),
                                          (double) (in.screenPosition.y - lastScreenPos.y))
                              + std::abs (size.x - lastSize.x) + std::abs (size.y - lastSize.y);
        // A sample adds 18 and the six ticks between samples take off 3. With steady shaking the
        // level reads 17.5, 32.5 and so on, and the sixth sample brings it to 92.5, past the dizzy
        // limit of 90.
        if (movement > 30.0)
            shakeLevel += 18.0f;
        lastScreenPos = in.screenPosition;
        lastSize = size;
    }

    shakeLevel = juce::jlimit (0.0f, 100.0f, shakeLevel - 0.5f);
    if (shakeLevel >= 90.0f)
    {
        dizzy = true;
        dizzyTicks = 30;
    }
    if (dizzy)
    {
        --dizzyTicks;
        // Both conditions must hold. Falling from 92.5 to below 10 at 0.5 per tick takes 166
        // ticks, so the level normally outlasts the 30 tick countdown.
        if (dizzyTicks <= 0 && shakeLevel < 10.0f)
            dizzy = false;
    }
}

void HoloPiboState::tickGlowAndRecording (const TickInput& in)
{
    // The louder channel counts, with -60 dB mapped to 0, -30 to 0.5 and 0 to 1; glow then closes
    // a fifth of the gap per tick.
    const float glowTarget = (juce::jlimit (-60.0f, 0.0f, std::max (in.peakLeftDb, in.peakRightDb)) + 60.0f) / 60.0f;
    glow += (glowTarget - glow) * 0.2f;

    if (in.recording)
    {
        // A bar shows how fast the glow changes, not how loud the input is: a change of 0.01 gives
        // sqrt(0.22), about 0.47. A steady tone therefore sinks toward flat bars.
        const float level = std::sqrt (juce::jlimit (0.0f, 1.0f, std::abs (glow - previousGlow) * 22.0f));
        previousGlow = glow;
        recordingWaveform.push_back ({ level, juce::Random::getSystemRandom().nextInt() });
        if (recordingWaveform.size() > 200)
            recordingWaveform.erase (recordingWaveform.begin());
    }
    else if (wasRecording)
    {
        recordingWaveform.clear();
        previousGlow = 0.0f;
    }
    wasRecording = in.recording;

    brightnessTarget = glow * 0.7f + 0.3f;
}

void HoloPiboState::tickHover()
{
    if (characterSkin == pibo)
    {
        hoverPhase += 0.015f;
        if (hoverPhase > 628.0f)
            hoverPhase -= 628.0f;
        hoverOffset = { 1.5f * std::sin (2.0f * hoverPhase), 2.5f * std::sin (hoverPhase) };
    }
    else
    {
        hoverOffset = {};
    }
}

void HoloPiboState::tickNose()
{
    const float target = noseToggled ? 1.0f : 0.0f;
    noseToggleAmount += (target - noseToggleAmount) * 0.14f;
    // Blending alone only approaches its target; the snap ends it, after 36 ticks for a full
    // toggle.
    if (std::abs (target - noseToggleAmount) < 0.005f)
        noseToggleAmount = target;

    if (noseBurst)
    {
        noseBurstProgress += 1.0f / 30.0f;
        if (noseBurstProgress >= 1.0f)
        {
            noseBurst = false;
            noseBurstProgress = 0.0f;
        }
    }
}

void HoloPiboState::tickEyes (const TickInput& in)
{
    brightness += (brightnessTarget - brightness) * 0.15f;

    const float s = 0.18f * (float) std::min (in.width, in.height);
    const float w = (float) in.width, h = (float) in.height;
    const std::array<juce::Point<float>, 2> eyes {
        juce::Point<float> (w / 2.0f - 0.6f * s + hoverOffset.x - 0.3f * s, h / 2.0f - 0.4f * s + hoverOffset.y),
        juce::Point<float> (w / 2.0f - 0.6f * s + hoverOffset.x + 0.3f * s, h / 2.0f - 0.4f * s + hoverOffset.y)
    };

    for (size_t i = 0; i < 2; ++i)
    {
        const float dx = in.pointer.x - eyes[i].x, dy = in.pointer.y - eyes[i].y;
        // The pupil's travel grows with the pointer's distance up to a limit tied to the figure's
        // size. At 100 x 200, s is 18 and the limit about 0.89 pixels, reached some 74 pixels
        // away.
        const float d = std::min (std::hypot (dx, dy) * 0.012f, 0.0494f * s);
        const float a = std::atan2 (dy, dx);
        pupilOffsets[i] += (juce::Point<float> (d * std::cos (a), d * std::sin (a)) - pupilOffsets[i]) * 0.18f;
    }
    lastMousePos = in.pointer.toInt();
}

void HoloPiboState::tickPanelTransition()
{
    if (std::abs (transitionTarget - transitionProgress) > 0.01f)
    {
        // Progress jumps to its target in one tick, and the next tick finds the gap closed and
        // enters nextPanelState. With progress already there, as when leaving state 4, the state
        // changes on the first tick.
        transitionProgress = transitionTarget;
    }
    else if (panelState == 1)
    {
        panelState = nextPanelState;
        if (panelState == 3 && isExistingFile (pendingFile))
            startAnalysis (juce::File (pendingFile));
    }
}

void HoloPiboState::tickSway (float t)
{
    if (glow > 0.03f)
    {
        const float m = juce::jlimit (0.0f, 1.0f, glow * 1.8f);
        // The angle eases toward a sum of two sines of the clock, scaled by the input, so it does
        // not jump when sound sets in. The scale is full from a glow of about 0.56. In silence
        // both values shrink by 8 percent per tick.
        swayAngle +=
            ((0.7f * std::sin (0.015f * t) + 0.3f * std::sin (0.004f * t)) * 0.31415927f * m - swayAngle) * 0.25f;
        swayBounce = (0.6f * std::sin (0.012f * t) + 0.4f * std::sin (0.005f * t)) * 3.0f * m;
    }
    else
    {
        swayAngle *= 0.92f;
        swayBounce *= 0.92f;
    }
}

void HoloPiboState::tickPhases (float t)
{
    if (panelState == 3)
        spinnerPhase += 0.02f;

    phase += 0.03f;
    if (phase > 628.31854f)
        phase -= 628.31854f;

    slowBob = 3.0f * std::sin (0.003f * t);
}

void HoloPiboState::tickCardClosing (juce::uint32 now)
{
    if (panelState == 5)
    {
        cardOpacity = std::max (0.0f, cardOpacity - 0.08f);

        if (! result.readable)
        {
            // Nothing was measured: the card fades out and the vial keeps its liquid.
            if (cardOpacity <= 0.0f)
                finishClose();
        }
        else
        {
            tiltAngle += (tiltTarget - tiltAngle) * 0.15f;
            // Pouring begins once the tilt passes half its target, on the fifth tick from upright.
            // The level then drops 0.04 per tick, about 25 ticks for a full vial.
            if (tiltAngle > 1.0471976f)
                overlayLevel = std::max (0.0f, overlayLevel - 0.04f);

            // The empty vial swings back upright, and the state ends only when it is nearly there.
            // An already empty vial gets here on the first tick.
            if (overlayLevel <= 0.01f)
            {
                tiltTarget = 0.0f;
                tiltAngle += (0.0f - tiltAngle) * 0.12f;
                if (std::abs (tiltAngle) < 0.02f)
                {
                    overlayLevel = tiltAngle = 0.0f;
                    finishClose();
                    // A poured-out vial uses the same hold and refill as a shattered one. The time
                    // is taken after finishClose has returned to idle, so the refill runs in state
                    // 0.
                    burstTimeMs = now;
                    burstHold = true;
                    overlayFadeIn = false;
                }
            }
        }
    }
}

void HoloPiboState::tickVialRefill (juce::uint32 now)
{
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x00000100 it
    // yields 512.
    if (burstHold && now - burstTimeMs >= holdAfterBurstMs)
    {
        burstHold = false;
        overlayFadeIn = true;
        burstActive = false;
        overlayLevel = 0.0f;
    }

    if (overlayFadeIn)
    {
        overlayLevel += 0.04f;
        if (overlayLevel >= 1.0f)
        {
            overlayLevel = 1.0f;
            overlayFadeIn = false;
        }
    }
}

void HoloPiboState::tickShatter()
{
    // The motion lasts 84 ticks at 0.012 each; burstActive itself stays set until the hold ends in
    // tickVialRefill.
    if (burstActive && burstProgress < 1.0f)
    {
        burstProgress += 0.012f;
        for (auto& d : debris)
        {
            d.x += d.vx;
            d.y += d.vy;
            d.vy += 0.18f;
            d.vx *= 0.985f;
            d.rotation += d.spin;
        }
        for (auto& s : sparks)
        {
            s.x += s.vx;
            s.y += s.vy;
            s.vy += s.gravity;
            s.vx *= 0.98f;
        }
    }
}

void HoloPiboState::tickPresses (juce::uint32 now)
{
    if (clickPending && now - clickPressMs > clickConfirmMs)
    {
        clickPending = false;
        // A click that comes due during a jump or a lock is dropped, not postponed. The flags are
        // set before onClicked runs, so the callback already sees the lock.
        if (! clickJump && ! inputLocked)
        {
            clickReaction = clickJump = inputLocked = true;
            clickJumpProgress = 0.0f;
            clickReactionTicks = 120;
            inputLockTicks = 90;
            if (onClicked)
                onClicked();
        }
    }

    if (vialPressArmed && ! vialLongPressFired && now - vialPressMs > longPressMs)
    {
        vialPressArmed = false;
        vialLongPressFired = true;
        if (onVialLongPress)
            onVialLongPress();
    }
}

void HoloPiboState::tickReactions()
{
    if (clickJump)
    {
        clickJumpProgress += 1.0f / 72.0f;
        if (clickJumpProgress >= 1.0f)
        {
            clickJumpProgress = 0.0f;
            clickJump = false;
        }
    }

    // Testing for more than zero first makes the flag clear once, on the tick the count reaches
    // zero, and leaves an idle counter at 0.
    if (clickReactionTicks > 0 && --clickReactionTicks == 0)
        clickReaction = false;
    if (panelClosedReactionTicks > 0 && --panelClosedReactionTicks == 0)
        panelClosedReaction = false;
    if (rewindReactionTicks > 0 && --rewindReactionTicks == 0)
    {
        rewindReaction = false;
        rewindWaveform.clear();
    }
}

void HoloPiboState::tickVideo()
{
    if (videoBusy)
    {
        ++videoBusyTick;
        // A bar is added every second tick, and only to a waveform that already holds one, so an
        // empty waveform stays empty here. Beyond 300 bars the oldest goes.
        if (videoBusyTick % 2 == 0 && ! videoWaveform.empty())
        {
            juce::Random random;
            videoWaveform.push_back ({ 0.05f + 0.55f * random.nextFloat(), random.nextInt() });
            if (videoWaveform.size() > 300)
                videoWaveform.erase (videoWaveform.begin());
        }
    }
}

void HoloPiboState::tickInputLock()
{
    // The 90 ticks set by a click outlast the jump's roughly 72, so input returns after the figure
    // has landed. A lock set without a tick count is not released here.
    if (inputLockTicks > 0 && --inputLockTicks == 0)
        inputLocked = false;
}
