/*
 * Runs the editor window, in which meter cards, a mascot and a ring of skills move between layout
 * states. The state objects layout, cardLayout, stow, ring and bursts hold positions and progress;
 * the editor copies their results onto its child components and paints what has no component of
 * its own. timerCallback drives it: each tick reads the processor's levels, feeds the meters,
 * advances those objects and tells DisplayPace whether something moved. Clicks and drags arrive
 * through callbacks installed during construction. Menu and settings callbacks hold a SafePointer,
 * since they can fire after the editor has gone.
 */
#include "app/StandalonePiboEditor.h"

#include "metering/DisplayPace.h"

#include "app/AudioDoctorWindow.h"
#include "app/AudioLabExportMode.h"
#include "app/EditorMainMenu.h"
#include "app/MoreSettingsContent.h"
#include "app/state/ProgramSettings.h"
#include "app/state/RecordingFiles.h"
#include "app/SkillArt.h"
#include "app/state/SkillInfo.h"
#include "mascot/HoloPiboComponent.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/Band3Component.h"
#include "metering/views/LevelsMeterComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "metering/views/PhaseCorrelationComponent.h"
#include "metering/views/PsrMeterComponent.h"
#include "metering/views/SpectrogramComponent.h"
#include "metering/views/SpectrumAnalyzerComponent.h"
#include "metering/views/StereoImageComponent.h"
#include "metering/views/VUMeterComponent.h"
#include "platform/FileRevealer.h"
#include "platform/OneBitAlphaPainting.h"
#include "platform/PointerPosition.h"
#include "style/ThemeColours.h"

#include <cmath>

namespace
{
// The fixed look of one meter card. A row's position in cardSpecs is the card index used
// throughout: in cards, in the stow flags and in the accents.
struct CardSpec
{
    const char* title;
    ThemeColour accent;
    int contentHeight;
};

// The row order must match the switch in buildCards, which picks the meter by the same index.
// Swapping two rows here alone would put a meter under another one's title, colour and height.
const std::array<CardSpec, veldranix::app::numMeterCards> cardSpecs {
    CardSpec { "LEVELS", ThemeColours::red, 200 },         CardSpec { "VU METER", ThemeColours::yellow, 120 },
    CardSpec { "3-BAND", ThemeColours::violet, 160 },      CardSpec { "SPECTRUM", ThemeColours::green, 220 },
    CardSpec { "PHASE", ThemeColours::cyan, 200 },         CardSpec { "STEREO", ThemeColours::pink, 200 },
    CardSpec { "SPECTROGRAM", ThemeColours::yellow, 220 }, CardSpec { "PSR", ThemeColours::teal, 160 },
};

// Turns an opacity into a byte: 0.4 gives 102. The limit comes before the cast because 1.2 would
// give 306, which wraps to 50 in eight bits and would draw a nearly opaque thing faint.
juce::uint8 alphaByte (float a) noexcept { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a * 255.0f)); }

/** A filled rectangle whose width and height are not below 0. */
void fillNotNegative (juce::Graphics& g, juce::Colour colour, float x, float y, float w, float h)
{
    g.setColour (colour);
    g.fillRect (x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h));
}
} // namespace

//==============================================================================
StandalonePiboEditor::StandalonePiboEditor (VELDRANIXAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    // The work area, clock, pointer, message boxes and file revealing are reached through callable
    // members that can be replaced. They are filled before anything else because layout and ticks
    // call them without testing for empty ones.
    workArea = [this] { return totalUserArea(); };
    hiResMilliseconds = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // The pointer is converted from screen to editor coordinates, the space of the mascot's bounds
    // that ring.tick receives with it.
    pointerPosition = [this] { return getLocalPoint (nullptr, veldranix::platform::PointerPosition::onScreen()); };
    showNotice = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); };
    showInfo = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message); };
    revealFile = [] (const juce::File& target) { veldranix::platform::FileRevealer::reveal (target); };

    setLookAndFeel (&lookAndFeel);
    setOpaque (false);

    buildCards();
    buildMascot();

    // setSize leads to resized, which returns at once while mascot is null. Building the mascot
    // first lets this call give it its first bounds.
    setSize (280, 360);
    setResizable (false, false);
    setInterceptsMouseClicks (true, true);
    setPaintingIsUnclipped (true);

    readSettings();

    // A recording that the device's rate change finished is announced; the callback dies with the editor.
    juce::Component::SafePointer<StandalonePiboEditor> safe (this);
    audioProcessor.recorder.setOnRecordingFinalised (
        [safe] (const juce::File& file)
        {
        if (safe != nullptr)
            safe->recordingFinalisedByRateChange (file);
    });

    // Joined last, so that a tick finds the cards, the mascot and the callables in place.
    DisplayPace::getInstance().add (*this);
}

StandalonePiboEditor::~StandalonePiboEditor()
{
    // The pace is left before anything is torn down: a tick writes through raw pointers such as
    // vuMeter, which dangle as soon as the cards below are reset.
    DisplayPace::getInstance().remove (*this);
    audioProcessor.recorder.setOnRecordingFinalised (nullptr);
    // JUCE components must not keep pointing at a LookAndFeel that is being destroyed, so the link
    // is cut before the members go.
    setLookAndFeel (nullptr);

    videoChooser.reset();
    for (int i = numCards; --i >= 0;)
        cards[(size_t) i].reset();
    mascot.reset();
    audioDoctorWindow.reset();
}

// Registers a factory in a static member of the processor class, so that the processor can create
// this editor without naming its type. The factory returns a plain new, so its caller takes
// ownership.
void StandalonePiboEditor::installAsProcessorEditor()
{
    VELDRANIXAudioProcessor::editorFactory = [] (VELDRANIXAudioProcessor& processor) -> juce::AudioProcessorEditor*
    { return new StandalonePiboEditor (processor); };
}

// Each pass makes a card and its meter, keeps a raw pointer to the meter for feeding it, and then
// moves ownership into the card. Those raw pointers are valid only as long as the card keeps its
// content.
void StandalonePiboEditor::buildCards()
{
    for (int i = 0; i < numCards; ++i)
    {
        const auto& spec = cardSpecs[(size_t) i];
        auto card = std::make_unique<MeterCardComponent> (spec.title, spec.accent.colour(), false);
        card->defaultContentHeight = spec.contentHeight;

        std::unique_ptr<juce::Component> meter;
        // The cases follow the rows of cardSpecs; the default is the last one, PSR, at index 7.
        switch (i)
        {
            case 0:
            {
                auto levels = std::make_unique<LevelsMeterComponent> (audioProcessor);
                levels->setupTargetPresets();
                levelsMeter = levels.get();
                meter = std::move (levels);
                break;
            }
            case 1:
            {
                auto m = std::make_unique<VUMeterComponent>();
                vuMeter = m.get();
                meter = std::move (m);
                break;
            }
            case 2:
            {
                auto m = std::make_unique<Band3Component> (audioProcessor);
                band3Meter = m.get();
                meter = std::move (m);
                break;
            }
            case 3:
            {
                auto m = std::make_unique<SpectrumAnalyzerComponent> (audioProcessor);
                spectrumMeter = m.get();
                meter = std::move (m);
                break;
            }
            case 4:
            {
                auto m = std::make_unique<PhaseCorrelationComponent>();
                phaseMeter = m.get();
                meter = std::move (m);
                break;
            }
            case 5:
            {
                auto m = std::make_unique<StereoImageComponent> (audioProcessor);
                stereoMeter = m.get();
                meter = std::move (m);
                break;
            }
            case 6:
            {
                auto m = std::make_unique<SpectrogramComponent> (audioProcessor);
                spectrogramMeter = m.get();
                meter = std::move (m);
                break;
            }
            default:
            {
                auto m = std::make_unique<PsrMeterComponent> (audioProcessor);
                psrMeter = m.get();
                meter = std::move (m);
                break;
            }
        }

        card->setContent (std::move (meter));
        // The box is a member of the levels meter, so the card gets only its address. Moving the
        // unique_ptr into setContent did not move the meter itself, so levelsMeter still points at
        // it.
        if (i == 0)
            card->setHeaderComponent (&levelsMeter->targetBox);

        // Added without being made visible: cards stay hidden until the intro reveals them in
        // applyLayoutTick.
        addChildComponent (*card);
        // Stored before the callbacks are bound, because bindCardCallbacks fetches the card from
        // this array by index.
        cards[(size_t) i] = std::move (card);
        bindCardCallbacks (i);
    }

    cardLayout.onColumnChanged = [this] { cardLayout.layoutStackedColumn (freeMascotPos); };
}

// Connects one card to the layout. The lambdas may capture a bare this because the editor owns the
// cards and resets them in its destructor. The size handlers share one pattern: copy the real card
// bounds into cardLayout, let it calculate, then write the result back where cards have to move.
void StandalonePiboEditor::bindCardCallbacks (int i)
{
    auto& card = *cards[(size_t) i];
    card.onDragStart = [this] (MeterCardComponent& c, const juce::MouseEvent& e) { beginCardDrag (c, e); };
    card.onDrag = [this] (MeterCardComponent& c, const juce::MouseEvent& e) { dragCard (c, e); };
    card.onDragEnd = [this] (MeterCardComponent&, const juce::MouseEvent&) { dropCard(); };
    card.onUndockRequested = [this] (MeterCardComponent& c)
    {
        // The index is looked up from the card's address; -1 means it is not one of the editor's
        // cards, and nothing is undocked.
        if (const auto index = cardIndexOf (&c); index >= 0)
            undockCard (index);
    };

    // The card has already changed when this runs, so its bounds are read first; calculating on
    // the old ones and applying them would undo the change. While sizeCallbacksLive returns false
    // the layout is left alone.
    card.onLayoutChanged = [this, i]
    {
        if (! sizeCallbacksLive())
            return;
        readCardsIntoLayout();
        cardLayout.fitCardAboveNeighbours (i);
        cardLayout.settleLayout (i);
        applyLayoutToCards();
        repaint();
    };
    // Answers the size a card may take for the one it asks for. With size callbacks off, the
    // request is returned unchanged. The repaint refreshes the resize guides that
    // paintOverChildren draws from cardLayout.
    card.constrainSize = [this, i] (MeterCardComponent&, int w, int h)
    {
        if (! sizeCallbacksLive())
            return juce::Point<int> (w, h);
        readCardsIntoLayout();
        const auto size = cardLayout.constrainCardSize (i, w, h);
        repaint();
        return size;
    };
    card.onResizeEnd = [this, i] (MeterCardComponent&, int w, int h)
    {
        if (! sizeCallbacksLive())
            return;
        readCardsIntoLayout();
        cardLayout.finishCardResize (i, w, h);
        applyLayoutToCards();
        repaint();
    };
    // Concerns grouped cards only; a negative groupIndex means the card is in no group. The
    // offsets are captured again from the current bounds, since a resize changes how the members
    // lie to each other.
    card.onResize = [this, i] (MeterCardComponent&, int, int)
    {
        if (! sizeCallbacksLive() || cardLayout.cards[(size_t) i].groupIndex < 0)
            return;
        readCardsIntoLayout();
        cardLayout.captureGroupOffsets (cardLayout.cards[(size_t) i].groupIndex);
    };
}

void StandalonePiboEditor::buildMascot()
{
    mascot = std::make_unique<HoloPiboComponent> (audioProcessor);

    // The skin is applied only when the setting differs from the one the mascot was built with,
    // and the nose toggle is then put back to its start.
    const auto skin = characterSkinFromSetting (getSetting ("characterSkin", "Tobik"));
    if (skin != mascot->characterSkin)
    {
        mascot->characterSkin = skin;
        mascot->noseToggled = false;
        mascot->noseToggleAmount = 0.0f;
        mascot->repaint();
    }
    addAndMakeVisible (*mascot);

    juce::Component::SafePointer<StandalonePiboEditor> safe (this);
    mascot->onClicked = [safe]
    {
        if (safe == nullptr)
            return;
        // What a click does depends on the state. With the mascot alone it starts the intro; with
        // cards out it first brings back stowed ones, and only a click with none stowed starts
        // gathering. During the intro or a running gathering it does nothing.
        const auto state = safe->layout.layoutState;
        if (state == EditorLayoutState::mascotOnly)
        {
            safe->startIntro();
        }
        else if (state == EditorLayoutState::aroundMascot || state == EditorLayoutState::freeLayout)
        {
            if (safe->stow.anyStowed())
            {
                safe->restoreStowedCards();
                return;
            }
            // Gathering is started from the free layout, so a click in the arrangement around the
            // mascot switches over first.
            if (state == EditorLayoutState::aroundMascot)
                safe->enterFreeLayout();
            safe->startGathering();
        }
    };
    mascot->onMoved = [safe] (int, int)
    {
        if (safe == nullptr || safe->layout.layoutState != EditorLayoutState::freeLayout)
            return;
        // The new position is stored before the cards are restacked, because the column is laid
        // out from freeMascotPos.
        safe->freeMascotPos = safe->mascot->getPosition();
        safe->layoutStackedColumn();
    };
    mascot->onPanelClosed = [safe]
    {
        if (safe != nullptr)
            safe->repaint();
    };
    mascot->onHeadHover = [safe]
    {
        if (safe != nullptr)
            safe->ring.open();
    };
}

// Each stored text is converted with the current value passed along as the second argument, and
// the missing setting reads as "0".
void StandalonePiboEditor::readSettings()
{
    skillLoadout = loadSkillLoadout();
    audioProcessor.rewindSeconds =
        rewindSecondsFromSetting (getSetting ("rewindSeconds", "0"), audioProcessor.rewindSeconds);
    audioLabExportMode = exportModeFromSetting (getSetting ("audioLabExportMode", "0"), audioLabExportMode);
}

//==============================================================================
MeterCardComponent* StandalonePiboEditor::cardAt (int index) const noexcept
{
    // An index outside the cards gives null instead of reading past the array, so callers test the
    // pointer and need no range check of their own.
    return (index >= 0 && index < numCards) ? cards[(size_t) index].get() : nullptr;
}

// The null test matters: without it a null component would match a slot whose card has been reset,
// and return its index instead of -1.
int StandalonePiboEditor::cardIndexOf (const juce::Component* component) const noexcept
{
    for (int i = 0; i < numCards; ++i)
        if (component != nullptr && cards[(size_t) i].get() == component)
            return i;
    return -1;
}

// An index outside the cards gives opaque white.
juce::Colour StandalonePiboEditor::cardAccent (int index) noexcept
{
    if (index < 0 || index >= numCards)
        return juce::Colour (0xFFFFFFFF);
    return cardSpecs[(size_t) index].accent.colour();
}

std::array<bool, StandalonePiboEditor::numCards> StandalonePiboEditor::stowedFlags() const { return stow.stowed; }

// The smallest rectangle around the usable areas of the displays. Areas of 1920 x 1040 at 0,0 and
// 1280 x 984 at 1920,0 give 3200 x 1040. With displays of unequal height it therefore includes
// places that no display shows.
juce::Rectangle<int> StandalonePiboEditor::totalUserArea() const
{
    juce::Rectangle<int> area;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    for (const auto& d : displays.displays)
        if (! d.userArea.isEmpty())
            area = area.isEmpty() ? d.userArea : area.getUnion (d.userArea);

    // Reached when no display reported a usable area; the result stays empty if there is no
    // primary display either.
    if (area.isEmpty())
        if (const auto* main = displays.getPrimaryDisplay())
            area = main->userArea;
    return area;
}

// Moves the window and lays out the content once. Each setBounds below would trigger resized with
// a half-finished geometry, so ignoreResized holds it off until the sizes are final. With relayout
// false the caller must do the layout itself.
void StandalonePiboEditor::setWindowBounds (juce::Rectangle<int> screenBounds, bool relayout)
{
    ignoreResized = true;
    auto* top = getTopLevelComponent();
    if (top == this || top == nullptr)
    {
        // On the desktop the editor is the window itself and takes position and size. Without a
        // window of its own only the size is used.
        if (isOnDesktop())
            setBounds (screenBounds);
        else
            setSize (screenBounds.getWidth(), screenBounds.getHeight());
    }
    else
    {
        // Inside another window, that window gets the bounds first; the editor then fills its
        // parent, whose size may have changed with it.
        top->setBounds (screenBounds);
        setBounds (getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : getLocalBounds());
    }
    // Cleared before the call below, since resized returns at once while the flag is set.
    ignoreResized = false;
    if (relayout)
        resized();
}

//==============================================================================
void StandalonePiboEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);

    // The range test relies on the order of the layout states: the intro states must stay
    // together, from introLaunch to introReveal.
    if (layout.layoutState >= EditorLayoutState::introLaunch && layout.layoutState <= EditorLayoutState::introReveal)
        drawIntro (g);

    std::array<juce::Colour, numCards> accents;
    for (int i = 0; i < numCards; ++i)
        accents[(size_t) i] = cardAccent (i);
    bursts.paint (g, accents);

    drawSkillRing (g);
}

void StandalonePiboEditor::paintOverChildren (juce::Graphics& g)
{
    // The marks of the free layout lie on the cards' seams, edges and bodies, so they are drawn over the cards.
    paintSnapPreview (g);
    paintDropFlash (g);
    paintResizeGuides (g);
}

void StandalonePiboEditor::resized()
{
    // The flag is set while setWindowBounds changes sizes; the null test covers a resize that
    // comes before buildMascot.
    if (mascot == nullptr || ignoreResized)
        return;

    switch (layout.layoutState)
    {
        case EditorLayoutState::mascotOnly:
            mascot->setBounds (getLocalBounds());
            break;
        case EditorLayoutState::aroundMascot:
            layoutAroundMascot();
            break;
        case EditorLayoutState::freeLayout:
        // Gathering shares the column layout, so a resize in the middle of it places things as in
        // the free layout.
        case EditorLayoutState::gathering:
            layoutStackedColumn();
            break;
        // The intro states. The mascot has a fixed place in the intro window, and the cards are
        // placed by applyLayoutTick.
        default:
            mascot->setBounds (EditorLayoutState::introMascotBounds);
            break;
    }

    // Done after the layout, so that the hit areas describe the new places and not the old ones.
    publishHitAreasIfChanged();
}

// The placement is calculated with the stow flags, so the cards that remain are arranged for the
// number actually shown. Stowed ones are hidden and keep their old bounds.
void StandalonePiboEditor::layoutAroundMascot()
{
    const auto placement = EditorLayoutState::layoutAroundMascot (getWidth(), getHeight(), stowedFlags());
    mascot->setBounds (placement.mascot);
    for (int i = 0; i < numCards; ++i)
    {
        auto* card = cardAt (i);
        if (card == nullptr)
            continue;
        if (stow.stowed[(size_t) i])
        {
            card->setVisible (false);
            continue;
        }
        // A transform left from an animation would shift or scale the card on top of its new
        // bounds, so it is cleared first.
        card->setTransform ({});
        card->setBounds (placement.cards[(size_t) i]);
    }
}

void StandalonePiboEditor::mouseDown (const juce::MouseEvent& e)
{
    // Slots react only in the fully open ring; while it opens or closes they are still moving and
    // would not be where slotAt looks.
    if (ring.ringState != SkillRingState::ringOpen || mascot == nullptr)
        return;

    const auto slot = SkillRingState::slotAt (mascot->getBounds().toFloat(), e.position);
    if (slot < 0)
        return;

    // Set before the skill runs, so the slot is drawn slightly smaller while the button is down.
    // mouseUp clears it.
    ring.pressedSlot = slot;
    repaint();
    runSkill (slot);
}

void StandalonePiboEditor::mouseUp (const juce::MouseEvent&)
{
    if (ring.pressedSlot >= 0)
    {
        ring.pressedSlot = -1;
        repaint();
    }
}

void StandalonePiboEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    if (ring.ringState != SkillRingState::ringClosed)
    {
        ring.closeNow();
        repaint();
    }
}

//==============================================================================
void StandalonePiboEditor::timerCallback()
{
    // The readings are taken once at the start, so that the meters, the history and the activity
    // test of this tick work with the same numbers.
    const auto peakL = audioProcessor.peakLeftDb.load();
    const auto peakR = audioProcessor.peakRightDb.load();
    const auto rmsL = audioProcessor.rmsLeftDb.load();
    const auto rmsR = audioProcessor.rmsRightDb.load();
    const auto momentary = audioProcessor.momentaryLufs.load();
    const auto shortTerm = audioProcessor.shortTermLufs.load();
    const auto integrated = audioProcessor.integratedLufs.load();
    const auto correlation = audioProcessor.correlation.load();
    const auto truePeakL = audioProcessor.maxTruePeakLeftDb.load();
    const auto truePeakR = audioProcessor.maxTruePeakRightDb.load();

    // One entry of the loudness history every six ticks of 16 ms, however far apart the ticks come (they slow down
    // at rest).
    const auto tickTime = hiResMilliseconds();
    noteOverruns (tickTime);
    // A negative time marks the first tick, which counts as one normal interval.
    if (lastTickTime < 0.0)
        lastTickTime = tickTime - tickMs;
    // A clock that steps back counts as 0, and a long pause as at most one minute.
    historyMs += juce::jlimit (0.0, 60000.0, tickTime - lastTickTime);
    lastTickTime = tickTime;
    // Makes up for late ticks. With an entry due every 96 ms, a tick 200 ms after the last,
    // starting from 0, appends two entries and carries 8 ms over; both get the present short-term
    // value. The range is updated once, after the last entry due. The half millisecond of
    // tolerance keeps six ticks that come up slightly short from waiting for a seventh. At most 64
    // entries are made in one tick.
    for (int entries = 0; historyMs >= historyEntryMs - 0.5 && entries < 64; ++entries)
    {
        audioProcessor.appendLoudnessHistory (shortTerm);
        historyMs -= historyEntryMs;
        if (historyMs < historyEntryMs - 0.5)
            audioProcessor.updateLoudnessRange();
    }
    // After a pause longer than 64 entries the rest is dropped down to one entry, instead of being
    // worked off over the following ticks.
    historyMs = juce::jmin (historyMs, historyEntryMs);

    // A signal keeps every meter at the full pace: levels above the floor that still change (the last levels of
    // an input that stopped stay where they were).
    const std::array<float, 5> levels { peakL, peakR, rmsL, rmsR, momentary };
    if (juce::jmax (peakL, peakR) > signalFloorDb && levels != lastInputLevels)
        DisplayPace::getInstance().noteActivity();
    lastInputLevels = levels;

    const auto range = audioProcessor.loudnessRangeLu.load();

    if (layout.layoutState != EditorLayoutState::mascotOnly)
        feedMeters (peakL, peakR, rmsL, rmsR, momentary, shortTerm, integrated, range, truePeakL, truePeakR,
                    correlation);

    // Whatever moves in this tick keeps every timer at the full pace.
    const auto placesBefore = currentHitAreaInputs();
    // Cleared here and set by applyLayoutTick, so it tells whether this very tick repainted the
    // layout.
    layoutRepainted = false;
    applyLayoutTick();
    // Noted before stepGathering, which may leave the gathering state; the last step thus still
    // counts as movement.
    auto moved = layoutRepainted || layout.layoutState == EditorLayoutState::gathering;
    if (layout.layoutState == EditorLayoutState::gathering)
        stepGathering();

    if (mascot != nullptr)
    {
        const auto held = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        if (ring.tick (mascot->getBounds().toFloat(), pointerPosition(), held))
        {
            repaint();
            moved = true;
        }
    }

    if (bursts.burstsActive)
    {
        // A false result means the last burst has ended, and the window grown for them can shrink
        // again.
        if (! bursts.tick())
            shrinkWindowAfterBursts();
        repaint();
        moved = true;
    }

    if (cardLayout.fadeDropFlash())
    {
        repaint();
        moved = true;
    }

    // Comparing the hit area inputs with those from before the steps also catches moves that set
    // none of the flags. Without it the timers could slow down while something is still moving.
    if (moved || ! (currentHitAreaInputs() == placesBefore))
        DisplayPace::getInstance().noteActivity();

    publishHitAreasIfChanged();
}

// Pushes values into the levels, VU and phase meters. The other five are not fed here; they were
// given the processor when they were built.
void StandalonePiboEditor::feedMeters (float peakL, float peakR, float rmsL, float rmsR, float momentary,
                                       float shortTerm, float integrated, float range, float truePeakL, float truePeakR,
                                       float correlation)
{
    if (levelsMeter != nullptr)
        levelsMeter->updateLevels (peakL, peakR, momentary, shortTerm, integrated, range, truePeakL, truePeakR);

    if (vuMeter != nullptr)
    {
        // A needle at rest with no trail left behind it would be drawn the same again.
        const auto needle = VUMeterComponent::stepNeedle (vuMeter->needle, VUMeterComponent::targetForRms (rmsL, rmsR));
        const auto moved = paintedNeedle.changed ({ needle });
        // Stored even if no repaint follows, because the next tick steps on from this value.
        vuMeter->needle = needle;
        if (moved || ! vuMeter->isTrailAtRest())
            vuMeter->repaint();
    }

    if (phaseMeter != nullptr)
        phaseMeter->setCorrelation (correlation);
}

// layout.tick only advances its own state and answers with flags; the components are changed here.
// The order matters: cards are placed before they are revealed, so that they do not appear at an
// old position, and the intro is finished after its last alpha is set.
void StandalonePiboEditor::applyLayoutTick()
{
    const auto result = layout.tick();

    if (result.placeCardsInColumn)
    {
        for (int i = 0; i < numCards; ++i)
        {
            if (auto* card = cardAt (i))
            {
                card->setTransform ({});
                card->setBounds (layout.introColumnCardBounds (i));
            }
        }
    }

    if (result.revealCards)
    {
        for (auto& card : cards)
        {
            if (card == nullptr)
                continue;
            if (! card->isVisible())
            {
                card->setVisible (true);
                card->setAlpha (0.0f);
            }
            // Going through the byte limits the alpha to 0 to 1 and moves it in steps of 1/255.
            card->setAlpha ((float) alphaByte (result.revealAlpha) / 255.0f);
        }
    }

    if (result.finishIntro)
        finishIntro();

    if (result.repaint)
    {
        repaint();
        layoutRepainted = true;
    }
}

//==============================================================================
void StandalonePiboEditor::collapseAtOnce (MeterCardComponent& card)
{
    if (card.expanded)
        card.setExpanded (false, false);
}

void StandalonePiboEditor::startIntro()
{
    if (layout.layoutState != EditorLayoutState::mascotOnly || mascot == nullptr)
        return;

    // Read before the window changes, because the new bounds are calculated around the mascot's
    // present place on the screen.
    const auto mascotScreen = mascot->getScreenPosition();
    std::array<juce::uint32, numCards> accents {};
    for (int i = 0; i < numCards; ++i)
        accents[(size_t) i] = cardAccent (i).getARGB();

    // The state changes before the window does: setWindowBounds ends in resized, which picks its
    // layout by state and would otherwise stretch the mascot over the whole intro window.
    layout.startIntro (accents);
    setWindowBounds (EditorLayoutState::introWindowBounds (mascotScreen, workArea()));

    for (auto& card : cards)
    {
        if (card == nullptr)
            continue;
        // Cards enter the intro collapsed, without a transform and hidden; applyLayoutTick shows
        // them again when the layout asks for it.
        collapseAtOnce (*card);
        card->setTransform ({});
        card->setVisible (false);
        card->stacked = true;
    }
}

void StandalonePiboEditor::finishIntro()
{
    // A window grown for bursts is brought back first, so that the position read below belongs to
    // the normal window.
    if (windowGrownForBursts)
    {
        bursts.stopAll();
        shrinkWindowAfterBursts();
    }

    const auto mascotScreen = mascot != nullptr ? mascot->getScreenPosition() : getScreenPosition();
    // Only the cards on show count for the window size: with two of eight stowed it is calculated
    // for six.
    const auto shown = numCards - stow.countStowed();

    // As in startIntro, the state is switched before setWindowBounds, so that the resized it calls
    // already uses the layout that follows the intro.
    layout.finishIntro();
    if (mascot != nullptr)
        mascot->dragMovesComponent = false;
    setWindowBounds (EditorLayoutState::finishWindowBounds (mascotScreen, shown, workArea()));
}

void StandalonePiboEditor::drawIntro (juce::Graphics& g)
{
    const auto state = layout.layoutState;
    auto a = 1.0f;
    if (state == EditorLayoutState::introReveal)
    {
        // In the reveal the orbs fade out as revealFade rises to 1; from 0.99 on nothing is drawn.
        a = 1.0f - layout.revealFade;
        if (a <= 0.01f)
            return;
    }

    for (int i = 0; i < numCards; ++i)
    {
        if (! layout.orbActive[(size_t) i])
            continue;

        const auto& orb = layout.orbs[(size_t) i];
        const auto colour = juce::Colour (orb.colour).withAlpha ((juce::uint8) 255);

        if (state != EditorLayoutState::introReveal)
        {
            // The trail is a ring buffer of 16 points read from trailIndex on: with trailIndex 14,
            // j = 2 reads point 0. Later points are drawn over earlier ones, growing from 4.8 to
            // 15.3 pixels across and from invisible to an alpha of about 0.38.
            for (int j = 0; j < 16; ++j)
            {
                const auto& pt = layout.orbTrails[(size_t) i][(size_t) ((layout.trailIndex + j) % 16)];
                const auto f = (float) j / 16.0f;
                const auto d = (f * 0.7f + 0.3f) * 16.0f;
                g.setColour (colour.withAlpha (alphaByte (f * 0.4f)));
                g.fillEllipse (pt.x - d / 2.0f, pt.y - d / 2.0f, d, d);
            }
        }

        g.setGradientFill (juce::ColourGradient (colour.withAlpha (alphaByte (0.2f * a)), orb.x, orb.y,
                                                 juce::Colours::transparentBlack, orb.x + 40.0f, orb.y, true));
        g.fillEllipse (orb.x - 40.0f, orb.y - 40.0f, 80.0f, 80.0f);

        auto k = a;
        if (state == EditorLayoutState::introLaunch)
        {
            // While launching, the orb lights up fast and then stays lit. At progress 0.1, e is
            // 0.9 and k is (1 - 0.729) * 2.5 = 0.68; from about 0.16 on the limit holds it at 1.
            const auto e = 1.0f - layout.orbProgress[(size_t) i];
            k = juce::jmin ((1.0f - e * e * e) * 2.5f, 1.0f) * a;
        }
        g.setColour (colour.withAlpha (alphaByte (k)));
        g.fillEllipse (orb.x - 8.0f, orb.y - 8.0f, 16.0f, 16.0f);
        // The rim is the orb's colour with each channel divided by 1.3, so 200 becomes 153; it
        // fades together with the body.
        const auto darker =
            juce::Colour ((juce::uint8) (colour.getRed() * 0.7692308f), (juce::uint8) (colour.getGreen() * 0.7692308f),
                          (juce::uint8) (colour.getBlue() * 0.7692308f), alphaByte (k));
        g.setColour (darker);
        g.drawEllipse (orb.x - 8.0f, orb.y - 8.0f, 16.0f, 16.0f, 1.0f);
    }
}

//==============================================================================
void StandalonePiboEditor::paintSnapPreview (juce::Graphics& g)
{
    if (layout.layoutState != EditorLayoutState::freeLayout || ! cardLayout.snapPreview.active)
        return;

    // The seam a drop would dock at, in green.
    const auto green = ThemeColours::green.colour();
    for (const auto& r : cardLayout.snapPreview.previewRects)
    {
        // Three fills from wide and faint to narrow and strong give a soft edge: a seam 6 pixels
        // wide is drawn 14, 10 and 6 wide. The order matters, as the strongest has to lie on top.
        fillNotNegative (g, green.withAlpha ((juce::uint8) 0x26), r.getX() - 4.0f, r.getY() - 4.0f, r.getWidth() + 8.0f,
                         r.getHeight() + 8.0f);
        fillNotNegative (g, green.withAlpha ((juce::uint8) 0x59), r.getX() - 2.0f, r.getY() - 2.0f, r.getWidth() + 4.0f,
                         r.getHeight() + 4.0f);
        fillNotNegative (g, green.withAlpha ((juce::uint8) 0xD9), r.getX(), r.getY(), r.getWidth(), r.getHeight());
    }
}

void StandalonePiboEditor::paintResizeGuides (juce::Graphics& g)
{
    if (layout.layoutState != EditorLayoutState::freeLayout)
        return;

    // The edges a resizing card snaps to, in orange: the right-edge guide widened across, the bottom one along.
    for (int axis = 0; axis < 2; ++axis)
    {
        if (! cardLayout.guideVisible[(size_t) axis])
            continue;
        const auto& r = cardLayout.guideRects[(size_t) axis];
        // Axis 0 is the vertical guide and grows sideways only, axis 1 the horizontal one and
        // grows up and down only. A guide 2 pixels thick is drawn 12, 7 and 2 thick, and its
        // length stays exact.
        const auto across = axis == 0;
        const std::pair<juce::uint32, float> layers[] = { { 0x1FFF8C00, 5.0f },
                                                          { 0x4CFF8C00, 2.5f },
                                                          { 0xCCFF8C00, 0.0f } };
        for (const auto& [argb, grow] : layers)
            fillNotNegative (g, juce::Colour (argb), r.getX() - (across ? grow : 0.0f),
                             r.getY() - (across ? 0.0f : grow), r.getWidth() + (across ? 2.0f * grow : 0.0f),
                             r.getHeight() + (across ? 0.0f : 2.0f * grow));
    }
}

void StandalonePiboEditor::paintDropFlash (juce::Graphics& g)
{
    // The level falls as timerCallback calls fadeDropFlash, and it scales every alpha below: at
    // 0.5 the outline's 0.85 becomes 0.425, a byte of 108.
    const auto level = cardLayout.dropFlashLevel;
    if (! cardLayout.dropFlashActive || level <= 0.01f)
        return;

    const auto red = juce::Colour (0xFFE6335F);
    const auto r = cardLayout.dropFlashBounds;
    g.setColour (red.withAlpha (alphaByte (0.15f * level)));
    g.fillRect (r.expanded (6.0f));
    g.setColour (red.withAlpha (alphaByte (0.35f * level)));
    g.fillRect (r.expanded (3.0f));
    g.setColour (red.withAlpha (alphaByte (0.85f * level)));
    g.drawRect (r, 2.0f);
    g.setColour (red.withAlpha (alphaByte (0.12f * level)));
    g.fillRect (r);
}

//==============================================================================
void StandalonePiboEditor::loadSkillIcons()
{
    // Runs once, at the first drawing of an open ring, so an editor whose ring is never opened
    // does not load the pictures.
    for (int id = 0; id < numSkills; ++id)
    {
        skillIcons[(size_t) id] = SkillArt::icon (id);
        skillColours[(size_t) id] = skillInfo (id).colour;
    }
    skillIconsLoaded = true;
}

void StandalonePiboEditor::drawSkillRing (juce::Graphics& g)
{
    if (ring.ringState == SkillRingState::ringClosed || mascot == nullptr)
        return;
    if (! skillIconsLoaded)
        loadSkillIcons();

    const auto mascotBounds = mascot->getBounds().toFloat();
    const auto head = SkillRingState::headCircle (mascotBounds);
    const auto t = hiResMilliseconds();

    for (int i = 0; i < SkillRingState::numSlots; ++i)
    {
        const auto skill = skillLoadout[(size_t) i];
        // Progress belongs to the slot, not the ring, so slots can fly out one after another. A
        // negative value or one near 0 draws nothing.
        auto p = ring.slotProgress[(size_t) i];
        if (p < 0.0f)
            continue;
        p = juce::jmin (p, 1.0f);
        if (p <= 0.001f)
            continue;

        // Eases out, quick at first and slow at the end: p = 0.5 gives 0.875, so the slot has
        // covered seven eighths of its way and has 0.91 of its full size.
        const auto gEase = 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
        const auto side = (0.7f * gEase + 0.3f) * SkillRingState::slotSize;
        const auto target = SkillRingState::slotBounds (mascotBounds, i);
        // The 26 taken off here is added again for the centre, so at the start the icon sits
        // exactly on the middle of the head, from where it travels to its slot.
        const auto startX = head.cx - 26.0f, startY = head.cy - 26.0f;
        const auto left = startX + (target.getX() - startX) * gEase;
        const auto top = startY + (target.getY() - startY) * gEase;
        const juce::Point<float> centre { left + 26.0f, top + 26.0f };

        const bool hovered = (i == ring.hoverSlot && ring.ringState == SkillRingState::ringOpen);
        const bool pulsing = (skill == SkillID::record && recordingActive);
        const auto u = pulsing ? SkillRingState::recordPulse (t) : 1.0f;
        // The range test guards the array: an id from the loadout that is not a known skill asks
        // skillInfo instead of indexing with it.
        const auto skillColour = isKnownSkill ((int) skill) ? skillColours[(size_t) skill] : skillInfo (skill).colour;

        juce::Colour glow;
        bool hasGlow = true;
        // Hovering wins over the recording pulse, so a hovered record slot glows in its own
        // colour.
        if (hovered)
            glow = skillColour.withAlpha (0.45f * gEase);
        else if (pulsing)
            glow = juce::Colour (0xFFE6335F).withAlpha (0.3f * gEase * u);
        else
            hasGlow = false;

        if (hasGlow)
        {
            const auto radius = 0.75f * side;
            g.setGradientFill (juce::ColourGradient (glow, centre.x, centre.y, glow.withAlpha (0.0f), centre.x + radius,
                                                     centre.y, true));
            g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        }

        // The limit keeps the index within the array for unknown ids. A slot without a picture
        // ends here, with only its glow drawn.
        const auto& icon = skillIcons[(size_t) juce::jlimit (0, 6, (int) skill)];
        if (! icon.isValid())
            continue;

        // Without a compositing manager (one-bit alpha) at full opacity: their dark ink would be left out.
        auto opacity =
            veldranix::platform::OneBitAlphaPainting::isPaintingNow() ? 1.0f : (hovered ? 1.0f : 0.85f) * gEase;
        if (pulsing)
            opacity *= u;

        if (skill == SkillID::rewind || skill == SkillID::videoExtract)
        {
            // A slow breathing halo, with t in milliseconds: for rewind the alpha swings between
            // 0.04 and 0.20 in about 2.1 seconds, for video extraction between 0.04 and 0.16 in
            // about 1.6 seconds.
            const auto haloAlpha = skill == SkillID::rewind ? ((float) std::sin (0.003 * t) * 0.08f + 0.12f) * gEase
                                                            : ((float) std::sin (0.004 * t) * 0.06f + 0.1f) * gEase;
            const auto radius = 0.65f * side;
            g.setGradientFill (juce::ColourGradient (skillColour.withAlpha (haloAlpha), centre.x, centre.y,
                                                     skillColour.withAlpha (0.0f), centre.x + radius, centre.y, true));
            g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        }

        // The first three slots are drawn full size, the later ones at 0.85, and a pressed one at
        // 0.95 of that: slot 4 under the button comes to 0.81.
        const auto iconSide = side * (i < 3 ? 1.0f : 0.85f) * (i == ring.pressedSlot ? 0.95f : 1.0f);
        g.setOpacity (opacity);
        g.drawImage (icon, juce::Rectangle<float> (iconSide, iconSide).withCentre (centre),
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setOpacity (1.0f);
    }
}

//==============================================================================
void StandalonePiboEditor::showMainMenu()
{
    // A failure once another input opened is history (see AudioInputStatus::stands).
    if (audioProcessor.deviceManager != nullptr
        && ! AudioInputStatus::stands (*audioProcessor.deviceManager, audioDeviceFailure))
        audioDeviceFailure = {};
    auto menu = EditorMainMenu::build (audioProcessor.deviceManager, audioDeviceFailure, audioDeviceOpening);

    // Under slot 0: the horizontal middle of the first slot at the bottom of the first slot row.
    if (mascot != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr && isShowing())
    {
        const auto head = SkillRingState::headCircle (mascot->getBounds().toFloat());
        // With the head at 140,120 and a radius of 40 the anchor is x = 140 - 88 + 26 = 78 and y =
        // 120 + 60 + 8 + 52 = 240, then converted to the screen, where the menu needs it.
        const auto anchor = localPointToGlobal (
            juce::Point<int> ((int) (head.cx - 88.0f + 26.0f), (int) (head.cy + 1.5f * head.r + 8.0f + 52.0f)));
        juce::Component::SafePointer<StandalonePiboEditor> safe (this);
        menu.setLookAndFeel (&lookAndFeel);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ anchor.x - 1, anchor.y, 2, 2 }),
                            [safe] (int result)
                            {
            if (safe != nullptr)
                safe->handleMainMenuResult (result);
        });
    }

    // The ring starts closing whether or not a menu could be shown. Progress is set to 1 so that
    // it closes from fully open, and the hover is dropped so that no slot keeps its glow.
    ring.ringState = SkillRingState::ringClosing;
    ring.ringProgress = 1.0f;
    ring.hoverSlot = -1;
}

void StandalonePiboEditor::handleMainMenuResult (int result)
{
    // JUCE reports 0 when a menu is dismissed without a choice.
    if (result == 0)
        return;

    // The fixed ids are handled first; a result that gets past them is taken as the number of an
    // input device, counted from 1.
    if (result == EditorMainMenu::quitId)
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
        return;
    }

    if (result == EditorMainMenu::moreSettingsId)
    {
        openSettingsDialog();
        return;
    }

    if (audioProcessor.deviceManager == nullptr)
        return;

    auto& manager = *audioProcessor.deviceManager;
    const auto error = EditorMainMenu::selectInput (manager, result);
    if (error.isNotEmpty())
    {
        const auto devices = EditorMainMenu::inputDevices (manager);
        // Keeps what was tried, the error and the input still in use, so that showMainMenu can
        // later ask whether the failure still stands. Result 3 names devices[2]; a number beyond
        // the list, which is read anew here, leaves the name empty instead of reading outside it.
        audioDeviceFailure = { result >= 1 && result <= (int) devices.size() ? devices[(size_t) result - 1].deviceName
                                                                             : juce::String(),
                               error, AudioInputStatus::inputInUse (manager) };
        showNotice ("Audio Input", "The input could not be switched; the previous device stays open. " + error);
    }
    else
    {
        audioDeviceFailure = {}; // the input chosen is the one in use
    }
}

// Builds the settings page from the current values and connects its changes to the editor. It is
// apart from openSettingsDialog, so the content can be made without opening a window.
std::unique_ptr<MoreSettingsContent> StandalonePiboEditor::makeSettingsContent()
{
    // The page numbers the characters 1 and 2, while the editor uses skin 1 and otherwise 0.
    // onCharacterChanged below translates back, and both places must change together.
    auto content = std::make_unique<MoreSettingsContent> (
        audioProcessor.deviceManager, skillLoadout, mascot != nullptr && mascot->characterSkin == 1 ? 1 : 2,
        recordingFolder(), audioProcessor.rewindSeconds, audioLabExportMode, &lookAndFeel);
    content->setSize (620, 580);
    content->setLookAndFeel (&lookAndFeel);
    if (content->audioPage != nullptr)
        content->audioPage->setLastFailure (audioDeviceFailure);

    juce::Component::SafePointer<StandalonePiboEditor> safe (this);
    if (auto* general = content->general.get())
    {
        general->onCharacterChanged = [safe] (int id)
        {
            if (safe != nullptr)
                safe->setCharacterSkin (id == 1 ? 1 : 0);
        };
        general->onRecordingFolderChanged = [safe] (const juce::File& folder)
        {
            // A path that is not an existing folder is ignored and the previous setting stays.
            if (safe != nullptr && folder.isDirectory())
                setSetting ("recordingDirectory", folder.getFullPathName());
        };
        general->onRewindChanged = [safe] (int seconds)
        {
            if (safe == nullptr || seconds <= 0)
                return;
            // Set in the processor to take effect now and written to the settings for the next
            // start; zero or less is refused above.
            safe->audioProcessor.rewindSeconds = seconds;
            setSetting ("rewindSeconds", juce::String (seconds));
        };
        general->onExportModeChanged = [safe] (int mode)
        {
            if (safe == nullptr)
                return;
            // The lambda captures only the SafePointer, so this mode is not a value of one editor
            // but shared between them. Limiting it first keeps a number outside 1 to 3 out of the
            // settings as well.
            audioLabExportMode = juce::jlimit (1, 3, mode);
            setSetting ("audioLabExportMode", juce::String (audioLabExportMode));
        };
    }
    content->skillTree->onLoadoutChanged = [safe] (const SkillLoadout& loadout)
    {
        if (safe == nullptr)
            return;
        // The ring reads this copy when it draws, so the new order shows with the repaint below,
        // and saving it lets readSettings find it at the next start.
        safe->skillLoadout = loadout;
        saveSkillLoadout (loadout);
        safe->repaint();
    };
    return content;
}

// The content is handed over as a temporary unique_ptr, so the editor keeps no pointer to it and
// hears from it only through the callbacks.
void StandalonePiboEditor::openSettingsDialog() { launchToolDialog ("VELDRANIX SETTINGS", makeSettingsContent()); }
