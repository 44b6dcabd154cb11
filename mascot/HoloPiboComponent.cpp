/*
 * Ties the mascot's state to the screen, the mouse, dropped or chosen files and the audio
 * processor. On a tick, timerCallback gathers the outside input, lets the state advance, and asks
 * for a repaint only if the picture may differ; paint then works out the frame and hands it to the
 * painter. A chosen file goes either to onFileChosen or to an analysis on a worker, whose result
 * comes back on the message thread. analysisGeneration ties the two ends together: a result counts
 * only while its number is still the current one.
 */
#include "mascot/HoloPiboComponent.h"

#include "metering/DisplayPace.h"

#include "mascot/AnalysisThread.h"
#include "mascot/FileLoudnessMeter.h"
#include "mascot/HoloPiboPainter.h"
#include "mascot/MascotArt.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "platform/DisplayLoss.h"
#include "platform/PointerPosition.h"
#include "platform/SpecialFolders.h"
#include "style/ProgramFileChooser.h"

#include <tuple>

// Counts ticks that arrive while a mouse button is down. It is one counter for the whole class,
// and only its lowest bit is read, so wrapping round does no harm.
unsigned int HoloPiboComponent::heldTickCounter = 0;

//==============================================================================
HoloPiboComponent::HoloPiboComponent (VELDRANIXAudioProcessor& p) : processor (p)
{
    setSize (100, 200);
    // The pictures are most of the program's start: a display lost meanwhile ends the program, which then shows
    // none of them, so what is left of them is not prepared.
    spriteImage = juce::ImageCache::getFromMemory (MascotArt::tobikPng, MascotArt::tobikPngSize);
    if (! veldranix::platform::DisplayLoss::checkForHangUp())
        noseImage = juce::ImageCache::getFromMemory (MascotArt::tobikNosePng, MascotArt::tobikNosePngSize);
    if (! veldranix::platform::DisplayLoss::checkForHangUp())
        HoloPiboPainter::preparePictures (spriteImage, noseImage);

    lastScreenPos = getScreenPosition();
    lastSize = { getWidth(), getHeight() };
    // Registered last, when the pictures, the size and the last screen position are already set.
    DisplayPace::getInstance().add (*this);
}

HoloPiboComponent::~HoloPiboComponent()
{
    // Leaves the pace before anything is torn down, so that no tick meets a mascot whose analysis
    // is being stopped.
    DisplayPace::getInstance().remove (*this);
    stopRunningAnalysis();
}

//==============================================================================
void HoloPiboComponent::stopRunningAnalysis()
{
    // Raised even when no analysis is held, because a post may still wait in the message queue:
    // one made for number 3 finds 4 here and does nothing.
    ++analysisGeneration; // whatever the old analysis posted before it stopped is dropped on arrival
    if (analysisThread == nullptr)
        return;

    // Asked to stop and let go when it does not end at once (a long file still being opened): it posts nothing more.
    analysisThread->stop();
    analysisThread.reset();
}

// Gives 0 both without an analysis and at the start of one, so it cannot tell the two apart.
float HoloPiboComponent::getAnalysisProgress() const noexcept
{
    return analysisThread != nullptr ? analysisThread->getProgress() : 0.0f;
}

void HoloPiboComponent::launchAnalysisThread (const juce::File& file)
{
    // The number is raised first, so the new analysis carries the current one and posts of earlier
    // ones no longer match. An analysis still held here is destroyed by the assignment, and its
    // destructor stops it, which can wait up to stopWaitMs.
    analysisThread = std::make_unique<AnalysisThread> (file, this, ++analysisGeneration);
    if (! analysisThread->start())
    {
        // The failure takes the same way as a measured result, but directly, before this method
        // returns. The default result already has readable == false and every loudness at -100, so
        // only the reason is filled in.
        analysisThread.reset();
        FileLoudnessResult unmeasured;
        unmeasured.problem = "The file could not be measured: no thread could be started.";
        handleAnalysisResult (unmeasured);
    }
}

void HoloPiboComponent::launchFileChooser()
{
    ProgramFileChooser::Request request;
    request.title = "Select Audio File";
    request.startAt = veldranix::platform::SpecialFolders::music(); // the home folder when there is no music folder
    juce::StringArray patterns;
    for (auto& extension : FileLoudnessMeter::readableExtensions())
        patterns.add ("*" + extension);
    // Gives one string such as "*.wav;*.mp3;*.aiff", built from the meter's own list so that the
    // dialog offers what the meter names as readable.
    request.wildcards = patterns.joinIntoString (";");
    request.owner = this;
    fileChooser = ProgramFileChooser::launch (
        request,
        [self = juce::Component::SafePointer<HoloPiboComponent> (this)] (const juce::File& file)
        {
        // The mascot may be deleted while the dialog is open; the weak pointer then gives null and
        // the choice is dropped.
        if (auto* mascot = self.getComponent())
            mascot->onAnalysisFileChosen (file);
        });
}

juce::FileChooserDialogBox* HoloPiboComponent::getFileDialog() const noexcept
{
    return fileChooser != nullptr ? fileChooser->getDialog() : nullptr;
}

void HoloPiboComponent::onAnalysisFileChosen (const juce::File& file)
{
    // An empty File names nothing, so neither the handler nor the analysis gets to see it.
    if (file == juce::File())
        return;

    // A handler replaces the analysis altogether: it gets the file without the existence check
    // below, and nothing is measured from here.
    if (onFileChosen)
    {
        onFileChosen (file);
        return;
    }

    // Turns away folders and files that have vanished since they were chosen.
    if (file.existsAsFile())
        startAnalysis (file);
}

juce::Point<int> HoloPiboComponent::currentComponentPosition() const { return getPosition(); }

juce::Point<int> HoloPiboComponent::currentWindowPosition() const
{
    return getTopLevelComponent()->getScreenPosition();
}

void HoloPiboComponent::placeComponent (juce::Point<int> position) { setTopLeftPosition (position); }

void HoloPiboComponent::placeWindow (juce::Point<int> position)
{
    auto* top = getTopLevelComponent();
    // Only the position changes; the window keeps its size.
    top->setBounds (top->getBounds().withPosition (position));
}

//==============================================================================
HoloPiboState::Pointer HoloPiboComponent::toPointer (const juce::MouseEvent& e)
{
    // Carries both positions because the local one shifts when the component or its window is
    // moved under a resting pointer, while the screen one does not.
    Pointer p;
    p.position = e.position;
    p.screenPosition = e.getScreenPosition();
    p.rightButton = e.mods.isRightButtonDown();
    return p;
}

void HoloPiboComponent::mouseMove (const juce::MouseEvent& e) { pointerMoved (e.position); }
void HoloPiboComponent::mouseExit (const juce::MouseEvent&) { pointerExited(); }
void HoloPiboComponent::mouseDown (const juce::MouseEvent& e) { pointerDown (toPointer (e)); }
void HoloPiboComponent::mouseDrag (const juce::MouseEvent& e) { pointerDragged (toPointer (e)); }
void HoloPiboComponent::mouseUp (const juce::MouseEvent&) { pointerUp(); }
void HoloPiboComponent::mouseDoubleClick (const juce::MouseEvent& e) { pointerDoubleClicked (toPointer (e)); }

// JUCE asks this before it delivers a mouse event; where it gives false, the event goes to
// whatever lies behind the mascot.
bool HoloPiboComponent::hitTest (int x, int y)
{
    return hitTestPoint ((float) x, (float) y, (float) getWidth(), (float) getHeight());
}

bool HoloPiboComponent::isInterestedInFileDrag (const juce::StringArray& files) { return isInterestedInFiles (files); }

void HoloPiboComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    dragEntered();
    repaint();
}

void HoloPiboComponent::fileDragExit (const juce::StringArray&)
{
    dragExited();
    repaint();
}

void HoloPiboComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Named with its class because this component's own three-argument filesDropped hides the
    // state's version.
    HoloPiboState::filesDropped (files);
    repaint();
}

//==============================================================================
bool HoloPiboComponent::isRecordingNow() const
{
    // paintAsRecording affects only what is drawn and how often; the tick input below reads the
    // recorder's flag alone. Relaxed order is enough, as no other data is read on the strength of
    // this flag.
    return paintAsRecording || processor.recorder.isRecording.load (std::memory_order_relaxed);
}

HoloPiboState::TickInput HoloPiboComponent::makeTickInput()
{
    TickInput in;
    std::tie (in.peakLeftDb, in.peakRightDb) = processor.takeHeldPeaksDb();
    in.recording = processor.recorder.isRecording.load (std::memory_order_relaxed);
    in.screenPosition = getScreenPosition();
    in.width = getWidth();
    in.height = getHeight();

    // The pointer is only asked for on screen; a component painted off screen keeps the last position.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->getPeer() != nullptr)
        in.pointer = getLocalPoint (nullptr, veldranix::platform::PointerPosition::onScreen().roundToInt()).toFloat();
    else
        in.pointer = lastMousePos.toFloat();

    return in;
}

void HoloPiboComponent::timerCallback()
{
    // Halves the rate while a button is held: a count of 1 is odd and skips the tick, 2 lets it
    // through, 3 skips again. Without a button the count stands still and every tick runs.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && (++heldTickCounter % 2u) != 0u)
        return;

    // The state moves on first, since the check below compares the values as this tick leaves
    // them.
    tick (makeTickInput());
    if (frameMayHaveChanged())
    {
        repaint();
        DisplayPace::getInstance().noteActivity();
    }
}

// Panel states 0 and 4 are the still ones, the idle figure and the result card; any other counts
// as moving. Meant to be asked once per tick, because it also updates what the next call compares
// with.
bool HoloPiboComponent::frameMayHaveChanged()
{
    // Drawn from the clock or moving on every tick: Pibo's hovering and ears, the panels and their transitions
    // (the prompt's pulse, the spinner, the closing card), the dizzy eyes, the recording figure, the rewind and
    // video screens, the jump, the nose burst and the shattered vial.
    const bool moving = characterSkin == pibo || (panelState != 0 && panelState != 4) || dizzy || isRecordingNow()
                        || rewindReaction || videoBusy || clickJump || noseBurst || burstActive;
    if (moving)
    {
        // Values kept from before the movement say nothing about the last frame painted, so they
        // must not be matched against the first still one.
        paintedValues.forget();
        return true;
    }

    // Everything else the painter reads of the state in the idle figure and the result card.
    const float w = (float) getWidth(), h = (float) getHeight();
    // Flags and counts become floats so that one list holds them all. A new value that the painter
    // reads in these still states must join the list, or its change alone brings no repaint.
    return paintedValues.changed ({ w,
                                    h,
                                    (float) characterSkin,
                                    (float) panelState,
                                    (float) nextPanelState,
                                    transitionProgress,
                                    hoverOffset.x,
                                    hoverOffset.y,
                                    brightness,
                                    pupilOffsets[0].x,
                                    pupilOffsets[0].y,
                                    pupilOffsets[1].x,
                                    pupilOffsets[1].y,
                                    swayAngle,
                                    swayBounce,
                                    tiltAngle,
                                    overlayLevel,
                                    cardOpacity,
                                    noseToggleAmount,
                                    noseToggled ? 1.0f : 0.0f,
                                    clickReaction ? 1.0f : 0.0f,
                                    panelClosedReaction ? 1.0f : 0.0f,
                                    hasResult ? 1.0f : 0.0f,
                                    fileDragHover ? 1.0f : 0.0f,
                                    cardLabelsInChinese ? 1.0f : 0.0f,
                                    result.peakDbfs,
                                    result.maxMomentaryLufs,
                                    result.maxShortTermLufs,
                                    result.integratedLufs,
                                    result.centreChannelLufs,
                                    (float) result.channelCount,
                                    result.readable ? 1.0f : 0.0f,
                                    result.truncated ? 1.0f : 0.0f });
}

//==============================================================================
void HoloPiboComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The last test decides for heights: 39 draws nothing, 40 is drawn.
    if (w <= 0.0f || h <= 0.0f || h < 40.0f)
        return;

    // Worked out here and not in the tick, because a repaint can also come from a resize or a file
    // drag, between ticks.
    const auto f = updateFrame (w, h);
    HoloPiboPainter (*this, spriteImage, noseImage, isRecordingNow(), cardLabelsInChinese).paint (g, f);
}
