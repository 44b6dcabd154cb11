#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AudioInputStatus.h"
#include "app/state/CardLayout.h"
#include "app/state/CardStowState.h"
#include "app/state/EditorLayoutState.h"
#include "app/state/MeterCardCount.h"
#include "app/state/SkillID.h"
#include "app/state/SkillRingState.h"
#include "app/state/StowBursts.h"
#include "metering/AudioHistoryBuffer.h"
#include "style/PaintedValues.h"
#include "style/ProgramFileChooser.h"
#include "style/VeldranixLookAndFeel.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>

class VELDRANIXAudioProcessor;
class HoloPiboComponent;
class MeterCardComponent;
class LevelsMeterComponent;
class VUMeterComponent;
class Band3Component;
class SpectrumAnalyzerComponent;
class PhaseCorrelationComponent;
class StereoImageComponent;
class SpectrogramComponent;
class PsrMeterComponent;
class MoreSettingsContent;

/** The program's window content: the mascot, the eight meter cards, the intro that unfolds them, the five-slot
    skill ring with its actions, and the 16 ms timer that feeds the meters and drives every animation.

    The editor is transparent: it paints no background and takes mouse hits only on the mascot's head, the open
    ring and the bodies of visible cards. The rules live in state classes without a window (EditorLayoutState,
    SkillRingState, CardStowState, StowBursts, and CardLayout for the free layout's dragging, docking, resizing and
    gathering); this class composes the components, applies what those report to the window and the cards, runs
    the skills and paints. Message thread only. */
class StandalonePiboEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    class AudioDoctorWindow;

    explicit StandalonePiboEditor (VELDRANIXAudioProcessor& processor);
    ~StandalonePiboEditor() override;

    /** Makes the processor build this editor (VELDRANIXAudioProcessor::editorFactory), so hasEditor is true. */
    static void installAsProcessorEditor();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void timerCallback() override;

    /** Where hitTest answers true, as rectangles in editor coordinates clipped to the editor: the mascot's head
        disc (one rectangle per pixel row) and side handle, the open ring's slots and the bodies of visible cards.
        The desktop window takes input only there, so a click anywhere else reaches the program behind it. */
    juce::RectangleList<int> getHitAreas() const;

    /** Told the new hit areas whenever a layout change (a resize, a tick of the timer, a card moved, shown or
        hidden, the ring opened or closed) has changed them. */
    std::function<void (const juce::RectangleList<int>&)> onHitAreasChanged;

    /** Tells onHitAreasChanged when the hit areas differ from those it was last told. */
    void publishHitAreasIfChanged();

    //==============================================================================
    // Cards.
    static constexpr int numCards = veldranix::app::numMeterCards;
    MeterCardComponent* cardAt (int index) const noexcept;
    int cardIndexOf (const juce::Component* component) const noexcept;
    static juce::Colour cardAccent (int index) noexcept;

    // Intro and layout.
    void startIntro();
    void finishIntro();
    void layoutAroundMascot();
    int getLayoutState() const noexcept { return layout.layoutState; }

    // Free layout: the cards' mouse callbacks and the transitions into and out of it. The geometry is cardLayout's;
    // these copy the cards into it, run one of its operations and give the cards their new places.
    void beginCardDrag (MeterCardComponent& card, const juce::MouseEvent& e);
    void dragCard (MeterCardComponent& card, const juce::MouseEvent& e);
    void dropCard();
    void undockCard (int index);
    /** Around the mascot, a drag of card i begins: the window covers the work area, card i stays under the pointer. */
    void enterFreeLayoutForDrag (int index, const juce::MouseEvent& e);
    /** Around the mascot to the free layout without a drag; the mascot and every card keep their screen places. */
    void enterFreeLayout();
    /** The column cards (and cards just restored) glide into their slots beside the mascot; free cards stay. */
    void startGathering();
    void stepGathering();
    /** The mascot at freeMascotPos and the cards that are neither free nor stowed in the column beside it. */
    void layoutStackedColumn();

    // Skill ring and skills.
    void openSkillRing() { ring.open(); }
    void runSkill (int slot);
    void toggleRecording();
    void saveRewindNow();
    void launchVideoChooser();
    void extractVideoFile (const juce::File& video);
    void toggleStow();
    void restoreStowedCards();
    void openAudioLab();
    /** Shows the Audio Doctor window, creating it (on the recording folder) the first time. */
    void openAudioDoctorWindow();
    /** A quit while the Audio Doctor saves a project or exports: the writing is finished first, in the
        window's sight (it is shown, its status line says so), and then quitAgain runs. When the writing
        fails or is cancelled the quit is called off and a notice says why nothing was quit. False when
        nothing is being written. */
    bool finishWritingBeforeQuit (std::function<void()> quitAgain);
    void setCharacterSkin (int skin);

    // The main menu (the Settings skill) and the settings dialog.
    /** The menu under the ring: the audio inputs, "More Settings..." and "Quit VELDRANIX"; closes the ring. */
    void showMainMenu();
    void handleMainMenuResult (int result);
    /** The "VELDRANIX SETTINGS" dialog (a new one at every call) on makeSettingsContent. */
    void openSettingsDialog();
    /** The settings dialog's content on the editor's current values, its pages connected so that each change is
        applied and stored (and nothing once the editor is gone). */
    std::unique_ptr<MoreSettingsContent> makeSettingsContent();

    /** The sample rate a recording starts at: the open device's, else 48000. */
    double currentInputSampleRate() const;

    /** Why nothing could be recorded now, in the words of the main menu's "Audio Input" section (no device, no
        input device, a device open without an input, a device that failed to open); empty while an input is open. */
    juce::String missingInputReason();

    /** The input that failed to open at start-up, with its error, for the menu and the settings page to tell. */
    void setAudioDeviceFailure (AudioInputStatus::OpenFailure failure) { audioDeviceFailure = std::move (failure); }
    /** While the audio device opens (the processor has no device manager then), the menu and the recording say so,
        and the Audio Lab, which plays through the manager, opens once it has opened. */
    void setAudioDeviceOpening (bool isOpening);
    bool isAudioDeviceOpening() const noexcept { return audioDeviceOpening; }
    /** The Audio Doctor window once openAudioDoctorWindow has made it; null before. */
    AudioDoctorWindow* getAudioDoctorWindow() const noexcept { return audioDoctorWindow.get(); }

    /** The video extraction back end: this build has none, so it posts completion (false) to the message thread
        and touches no file. */
    static void extractAudioFromVideo (const juce::File& video, const juce::File& target,
                                       std::function<void (bool)> completion);

    /** The tests' way in: the parts they drive or read and the outside world they replace (defined beside the
        tests, in tests/app/EditorTestAccess.h). */
    struct TestAccess;

private:
    // The members keep this order: it is the order in which they are made, and the reverse of the order in which
    // they go (the cards and the mascot before the windows and the look and feel they use).
    VELDRANIXAudioProcessor& audioProcessor;
    VeldranixLookAndFeel lookAndFeel;
    std::unique_ptr<AudioDoctorWindow> audioDoctorWindow;
    std::unique_ptr<HoloPiboComponent> mascot;
    static constexpr double tickMs = 16.0, historyEntryMs = 6 * tickMs;
    /** Input peaks above this are a signal. */
    static constexpr float signalFloorDb = -90.0f;
    double lastTickTime = -1.0, historyMs = 0.0;
    std::array<float, 5> lastInputLevels {};
    bool layoutRepainted = false; ///< the layout's last tick asked for a frame

    LevelsMeterComponent* levelsMeter = nullptr;
    VUMeterComponent* vuMeter = nullptr;
    Band3Component* band3Meter = nullptr;
    SpectrumAnalyzerComponent* spectrumMeter = nullptr;
    PhaseCorrelationComponent* phaseMeter = nullptr;
    StereoImageComponent* stereoMeter = nullptr;
    SpectrogramComponent* spectrogramMeter = nullptr;
    PsrMeterComponent* psrMeter = nullptr;
    std::array<std::unique_ptr<MeterCardComponent>, numCards> cards;
    PaintedValues paintedNeedle; ///< the VU needle of the last frame asked for

    EditorLayoutState layout;
    SkillRingState ring;
    CardStowState stow;
    StowBursts bursts;
    veldranix::app::CardLayout cardLayout; ///< free placement, dock groups, drag, guides and gathering of the cards
    juce::Point<int> freeMascotPos;        ///< the mascot's top-left in the free layout's window

    bool recordingActive = false;
    /** The input device's overrun count when the recording started (-1: the device counts none). */
    int overrunsAtRecordingStart = -1;
    /** The overruns the input device reported, as the ticks found them: when (hiResMilliseconds) and how many; the
        last rewind's length of them. */
    std::deque<std::pair<double, int>> overrunLog;
    int lastOverrunCount = -1;
    std::unique_ptr<ProgramFileChooser> videoChooser;
    /** The input that last failed to open (the saved one at start-up, or the one the user chose), with its error;
        the menu's "Audio Input" section and the settings page tell it until another input opens. */
    AudioInputStatus::OpenFailure audioDeviceFailure;
    bool audioDeviceOpening = false, audioLabAfterOpening = false;
    SkillLoadout skillLoadout = defaultSkillLoadout;
    bool suppressCardCallbacks = false;
    bool ignoreResized = false;
    bool windowGrownForBursts = false;
    juce::RectangleList<int> publishedHitAreas;
    bool hitAreasPublished = false;

    /** What the hit areas are made from: the timer compares these first, so that an unchanged
        layout does not rebuild the head disc row by row on every tick. */
    struct HitAreaInputs
    {
        juce::Rectangle<int> bounds, mascot;
        bool mascotVisible = false, ringOpen = false;
        std::array<juce::Rectangle<int>, numCards> cardBounds {};
        std::array<bool, numCards> cardVisible {};

        bool operator== (const HitAreaInputs& other) const noexcept
        {
            return bounds == other.bounds && mascot == other.mascot && mascotVisible == other.mascotVisible
                   && ringOpen == other.ringOpen && cardBounds == other.cardBounds && cardVisible == other.cardVisible;
        }
    };
    HitAreaInputs currentHitAreaInputs() const noexcept;
    HitAreaInputs publishedHitAreaInputs;

    //==============================================================================
    // The outside world, replaceable by tests (through TestAccess).

    /** The work area the free layout covers (the union of the displays' user areas unless replaced). */
    std::function<juce::Rectangle<int>()> workArea;
    /** High-resolution milliseconds for the ring's pulse and the mascot's reactions. */
    std::function<double()> hiResMilliseconds;
    /** The pointer in editor coordinates (the desktop's mouse position unless replaced). */
    std::function<juce::Point<float>()> pointerPosition;
    /** Tells the user something went wrong or not as asked (an asynchronous warning alert unless replaced). */
    std::function<void (const juce::String& title, const juce::String& message)> showNotice;
    /** Tells the user where a file went (an asynchronous information alert unless replaced): said whether or not a
        file manager shows the folder too, since a desktop may have none. */
    std::function<void (const juce::String& title, const juce::String& message)> showInfo;
    /** Shows a file or folder in the file manager (platform::FileRevealer unless replaced). */
    std::function<void (const juce::File&)> revealFile;

    void buildCards();
    void bindCardCallbacks (int index);
    /** Copies the cards' places and flags into cardLayout (which keeps free placement and dock groups itself). */
    void readCardsIntoLayout();
    /** Gives the cards the places and flags cardLayout holds now, with the size callbacks held off. */
    void applyLayoutToCards();
    bool sizeCallbacksLive() const noexcept;
    void paintSnapPreview (juce::Graphics&);
    void paintDropFlash (juce::Graphics&);
    void paintResizeGuides (juce::Graphics&);
    void buildMascot();
    void readSettings();
    void feedMeters (float peakL, float peakR, float rmsL, float rmsR, float momentary, float shortTerm,
                     float integrated, float range, float truePeakL, float truePeakR, float correlation);
    void applyLayoutTick();
    /** Gives the window these screen bounds with resized() held off, then lays out once when relayout is set. */
    void setWindowBounds (juce::Rectangle<int> screenBounds, bool relayout = true);
    juce::Rectangle<int> totalUserArea() const;
    std::array<bool, numCards> stowedFlags() const;
    void collapseAtOnce (MeterCardComponent& card);
    void startStowBurst (int index);
    void growWindowForBursts();
    void shrinkWindowAfterBursts();
    void rewindSaveFinished (const AudioHistoryBuffer::SaveResult& result, bool folderWasFallback, double askedAtMs);
    /** The open input device's overrun count (-1 when none is open or it counts none). */
    int inputOverruns() const;
    /** The open input device's block in seconds (0 when none is open). */
    double inputBlockSeconds() const;
    /** Notes the overruns the input device reported since the last tick. */
    void noteOverruns (double nowMs);
    void rewindFailed (const juce::String& why);
    void recordingFinalisedByRateChange (const juce::File& file);

    void drawIntro (juce::Graphics&);
    void drawSkillRing (juce::Graphics&);
    std::array<juce::Image, 7> skillIcons;
    std::array<juce::Colour, 7> skillColours; ///< looked up with the icons, so painting the ring makes no strings
    bool skillIconsLoaded = false;
    void loadSkillIcons();
    /** A tool dialog as the editor's tools open: it owns its content, centred around the editor, cream, escape
        closes it, no native title bar, not resizable, the editor's look and feel. The editor keeps no pointer. */
    void launchToolDialog (const juce::String& title, std::unique_ptr<juce::Component> content);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePiboEditor)
};
