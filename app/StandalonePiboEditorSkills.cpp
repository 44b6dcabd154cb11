// The editor's skill actions: running a skill of the ring, recording, saving the rewind, extracting a video's
// audio, stowing and restoring the cards, opening the Audio Lab and the Audio Doctor, and the mascot's skin.
#include "app/StandalonePiboEditor.h"

#include "app/AudioDoctorWindow.h"
#include "app/AudioLabExportMode.h"
#include "app/state/ProgramSettings.h"
#include "app/state/RecordingFiles.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_lab/AudioLabContent.h"
#include "mascot/HoloPiboComponent.h"
#include "metering/InputLoss.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MeterCardComponent.h"
#include "platform/FileRevealer.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowOpeningPlace.h"
#include "style/ThemeColours.h"

#include <utility>

namespace
{
// Makes count bars, each with a level from base up to, but not reaching, base + range and a seed
// of its own: (150, 0.1f, 0.6f) gives levels from 0.1 to just under 0.7. It stands in where the
// mascot has no waveform to show.
std::vector<HoloPiboState::WaveformBar> randomBars (int count, float base, float range)
{
    juce::Random random;
    std::vector<HoloPiboState::WaveformBar> bars ((size_t) count);
    for (auto& bar : bars)
    {
        bar.level = base + range * random.nextFloat();
        bar.seed = random.nextInt();
    }
    return bars;
}
} // namespace

//==============================================================================
void StandalonePiboEditor::runSkill (int slot)
{
    // The slot indexes skillLoadout below, so one outside the ring is ignored.
    if (slot < 0 || slot >= SkillRingState::numSlots)
        return;

    // Recording, stowing, the rewind and the Audio Lab close the ring in their own methods. The
    // video chooser and the Audio Doctor do not, so their cases close it first.
    switch (skillLoadout[(size_t) slot])
    {
        case SkillID::settings:
            showMainMenu();
            break;
        case SkillID::record:
            toggleRecording();
            break;
        case SkillID::stow:
            toggleStow();
            break;
        case SkillID::rewind:
            saveRewindNow();
            break;
        case SkillID::videoExtract:
            ring.closeAnimated();
            launchVideoChooser();
            break;
        case SkillID::audioLab:
            openAudioLab();
            break;
        case SkillID::audioDoctor:
            ring.closeAnimated();
            openAudioDoctorWindow();
            break;
    }
}

// The rate a new recording is started with. Without a manager, an open device or a positive rate
// from it, 48000 is used, so the result is never zero.
double StandalonePiboEditor::currentInputSampleRate() const
{
    if (audioProcessor.deviceManager != nullptr)
        if (auto* device = audioProcessor.deviceManager->getCurrentAudioDevice(); device != nullptr && device->isOpen())
            if (device->getCurrentSampleRate() > 0.0)
                return device->getCurrentSampleRate();

    return 48000.0;
}

// Empty means an input is in use, and callers refuse to record or save on anything else. A reason
// always ends with a full stop, because callers append it to a sentence of their own.
juce::String StandalonePiboEditor::missingInputReason()
{
    if (audioProcessor.deviceManager == nullptr)
        return audioDeviceOpening ? "The audio device is opening." : "No audio device is open.";

    auto& manager = *audioProcessor.deviceManager;
    if (AudioInputStatus::inputInUse (manager).isNotEmpty())
        return {};

    // The description can come back empty although no input is in use. The general text replaces
    // it then, as an empty result would tell the callers that there is an input.
    auto reason = AudioInputStatus::describe (manager, audioDeviceFailure).asText();
    if (reason.isEmpty())
        reason = "No audio input is open";
    return reason.endsWithChar ('.') ? reason : reason + ".";
}

// One button for both directions: it stops a running recording, otherwise starts one if there is
// an input and a folder to write to. Each way ends at the bottom, where the ring closes.
void StandalonePiboEditor::toggleRecording()
{
    auto& recorder = audioProcessor.recorder;

    if (recorder.isRecording.load())
    {
        // Stop first: the lastRecorded values read below are to describe the recording that has
        // just ended.
        recorder.stopRecording();
        recordingActive = false;
        const auto file = recorder.lastRecordedFile;
        if (recorder.lastRecordedFrames > 0 && file.getFullPathName().isNotEmpty() && file.existsAsFile())
        {
            // What the file holds against the time recorded, and the device's overruns meanwhile.
            InputLoss loss;
            // The cast keeps the fraction: 475200 frames at 48000 Hz are 9.9 s held, to be set
            // against the seconds the recording lasted.
            loss.heldSeconds = (double) recorder.lastRecordedFrames / recorder.sampleRate;
            loss.spanSeconds = recorder.lastRecordedSeconds;
            loss.blockSeconds = inputBlockSeconds();
            // A count of -1 means there was no open device to ask, so a difference is taken only
            // when both ends are known. The floor of 0 covers a device whose count started afresh:
            // 12 at the start and 3 now gives 0, not -9.
            if (const auto overruns = inputOverruns(); overruns >= 0 && overrunsAtRecordingStart >= 0)
                loss.overruns = juce::jmax (0, overruns - overrunsAtRecordingStart);
            const auto saved = "The recording was saved to: " + file.getFullPathName();
            if (loss.anyLost())
                showNotice ("Recording", saved + ". " + loss.describe());
            else
                showInfo ("Recording", saved);
            revealFile (file);
        }
        else if (recorder.lastRecordedFrames == 0)
        {
            // Asked again after the stop, since the input may have gone while recording. With an
            // input still in use the reason is empty and the notice ends after its first sentence.
            const auto why = missingInputReason();
            showNotice ("Recording", "Nothing was recorded: no audio arrived from the input, so no file was kept."
                                         + (why.isNotEmpty() ? " " + why : juce::String()));
        }
    }
    else if (const auto why = missingInputReason(); why.isNotEmpty())
    {
        showNotice ("Recording", "The recording could not start: there is no audio input. " + why);
    }
    else
    {
        const auto folder = RecordingFiles::resolveFolder();
        // An empty File is how resolveFolder reports failure; its error text then completes the
        // notice.
        if (folder.folder == juce::File())
        {
            showNotice ("Recording", "The recording could not start. " + folder.error);
        }
        else
        {
            const auto file =
                folder.folder.getChildFile (RecordingFiles::recordingFileName (juce::Time::getCurrentTime()));
            if (recorder.startRecording (file, currentInputSampleRate()))
            {
                // Set only once the recorder has accepted the file. Stopping here and
                // recordingFinalisedByRateChange both clear it.
                recordingActive = true;
                // The device's count runs on across recordings, so its value now is the base that
                // the stop subtracts.
                overrunsAtRecordingStart = inputOverruns();
                if (folder.fallback)
                    showNotice ("Recording", "The chosen recording folder is not available. Recording to: "
                                                 + recorder.currentFile.getFullPathName());
            }
            else
            {
                showNotice ("Recording",
                            "The recording could not start: the file could not be created: " + file.getFullPathName());
            }
        }
    }

    ring.closeAnimated();
}

// Checks for an input and a folder, then asks the processor for the save. The result arrives later
// in rewindSaveFinished; whatever prevents the start goes to rewindFailed at once.
void StandalonePiboEditor::saveRewindNow()
{
    ring.closeAnimated();

    if (const auto why = missingInputReason(); why.isNotEmpty())
    {
        rewindFailed ("There is no audio input. " + why);
        return;
    }

    const auto folder = RecordingFiles::resolveFolder();
    if (folder.folder == juce::File())
    {
        rewindFailed (folder.error);
        return;
    }

    // The editor may be deleted before the save reports back; the callback then does nothing.
    juce::Component::SafePointer<StandalonePiboEditor> safe (this);
    const bool fallback = folder.fallback;
    // Log the overruns up to this moment before askedAt is taken. Logged afterwards, they would
    // carry a later time and rewindSaveFinished would leave them out of this save's count.
    noteOverruns (hiResMilliseconds());
    const auto askedAt = hiResMilliseconds();
    const auto started =
        audioProcessor.saveRewind (audioProcessor.rewindSeconds, folder.folder,
                                   [safe, fallback, askedAt] (const AudioHistoryBuffer::SaveResult& result)
                                   {
        if (safe != nullptr)
            safe->rewindSaveFinished (result, fallback, askedAt);
        });
    if (! started)
    {
        // Tells an empty history or a rewind length of zero from a file that could not be created,
        // so that the notice names the right cause.
        if (audioProcessor.rewindHistory.getTotalSamplesWritten() <= 0 || audioProcessor.rewindSeconds <= 0)
            rewindFailed ("Nothing to save yet: no audio has reached the rewind buffer.");
        else
            rewindFailed ("The rewind file could not be created in: " + folder.folder.getFullPathName());
    }
}

// The open device's running count of overruns, or -1 when no device is open. Callers must check
// for the negative value before taking a difference.
int StandalonePiboEditor::inputOverruns() const
{
    if (audioProcessor.deviceManager != nullptr)
        if (auto* device = audioProcessor.deviceManager->getCurrentAudioDevice(); device != nullptr && device->isOpen())
            return device->getXRunCount();
    return -1;
}

// The length of one device block in seconds: 480 samples at 48000 Hz are 0.01 s. It is 0 when no
// open device gives a rate.
double StandalonePiboEditor::inputBlockSeconds() const
{
    if (audioProcessor.deviceManager != nullptr)
        if (auto* device = audioProcessor.deviceManager->getCurrentAudioDevice(); device != nullptr && device->isOpen())
            if (device->getCurrentSampleRate() > 0.0)
                return device->getCurrentBufferSizeSamples() / device->getCurrentSampleRate();
    return 0.0;
}

// Turns the device's running count into log entries of time and increase: 4 at the last call and 7
// now adds an entry of 3. The time is that of the call, not of the overrun itself. Entries are
// appended in time order, so the old ones can be dropped from the front.
void StandalonePiboEditor::noteOverruns (double nowMs)
{
    const auto count = inputOverruns();
    // After a reading of -1 there is no base to compare with, and a count that fell comes from
    // another device. Neither adds an entry; the new count just becomes the base.
    if (count > lastOverrunCount && lastOverrunCount >= 0)
        overrunLog.emplace_back (nowMs, count - lastOverrunCount);
    lastOverrunCount = count; // (another device starts its own count)

    // As long as the longest rewind.
    while (! overrunLog.empty() && overrunLog.front().first < nowMs - 310000.0)
        overrunLog.pop_front();
}

// The end of a save that saveRewindNow started. A failed write goes to rewindFailed; a written
// file sets off the mascot's reaction, is checked for lost audio, announced and revealed.
void StandalonePiboEditor::rewindSaveFinished (const AudioHistoryBuffer::SaveResult& result, bool folderWasFallback,
                                               double askedAtMs)
{
    if (! result.written)
    {
        rewindFailed (result.error.isNotEmpty()
                          ? result.error
                          : "The rewind file could not be written: " + result.file.getFullPathName());
        return;
    }

    if (mascot != nullptr)
    {
        mascot->rewindReaction = true;
        mascot->rewindReactionTicks = 90;
        mascot->rewindReactionTime = hiResMilliseconds();
        mascot->rewindWaveform = mascot->recordingWaveform;
        // With no recorded waveform to copy, random bars keep the reaction from having an empty
        // one.
        if (mascot->rewindWaveform.empty())
            mascot->rewindWaveform = randomBars (150, 0.1f, 0.6f);
    }

    // What the file holds against the time its audio took to arrive, and the device's overruns meanwhile.
    InputLoss loss;
    loss.heldSeconds = result.heldSeconds;
    loss.spanSeconds = result.spanSeconds;
    loss.blockSeconds = inputBlockSeconds();
    // Only overruns from the time the saved audio was arriving count. With the save asked for at
    // 100000 ms and a span of 30 s, these are the entries from 70000 to 100000 ms.
    for (const auto& [when, count] : overrunLog)
        if (when >= askedAtMs - result.spanSeconds * 1000.0 && when <= askedAtMs)
            loss.overruns += count;
    // Empty when nothing was lost, which the choice of message below relies on. The leading space
    // separates it from the full stop put before it.
    const auto lost = loss.anyLost() ? " " + loss.describe() : juce::String();

    // The fallback folder comes first, as its notice can carry the loss as well and neither
    // message is dropped.
    if (folderWasFallback)
        showNotice ("Rewind", "The chosen recording folder is not available. The rewind was saved to: "
                                  + result.file.getFullPathName() + (lost.isNotEmpty() ? "." + lost : juce::String()));
    else if (lost.isNotEmpty())
        showNotice ("Rewind", "The rewind was saved to: " + result.file.getFullPathName() + "." + lost);
    else
        showInfo ("Rewind", "The rewind was saved to: " + result.file.getFullPathName());
    revealFile (result.file);
}

// The common end of every failed save, before or after it started. It cancels a success reaction
// still running on the mascot and makes it dizzy instead. The reason is appended to a sentence, so
// it should be a whole sentence itself.
void StandalonePiboEditor::rewindFailed (const juce::String& why)
{
    if (mascot != nullptr)
    {
        mascot->rewindReaction = false;
        mascot->rewindReactionTicks = 0;
        mascot->dizzy = true;
        mascot->dizzyTicks = 60;
    }
    showNotice ("Rewind", "The rewind save failed. " + why);
}

// Tells the user of a recording that ended without toggleRecording, and clears the flag that
// method would have cleared. Whether the file exists decides between saved and nothing recorded.
void StandalonePiboEditor::recordingFinalisedByRateChange (const juce::File& file)
{
    recordingActive = false;
    if (file.existsAsFile())
        showNotice ("Recording", "The audio device changed its sample rate, so the recording was finished and saved: "
                                     + file.getFullPathName());
    else
        showNotice ("Recording", "The audio device changed its sample rate, so the recording was stopped. Nothing had "
                                 "been recorded, so no file was kept.");
}

void StandalonePiboEditor::launchVideoChooser()
{
    ProgramFileChooser::Request request;
    request.title = "Select Video File";
    request.startAt = veldranix::platform::SpecialFolders::userHome();
    request.wildcards = "*.mp4;*.mov;*.m4v";
    request.owner = this;
    // The choice comes back through the callback, after this method has returned, so the editor is
    // held by a safe pointer and may be gone by then.
    videoChooser = ProgramFileChooser::launch (
        request,
        [safe = juce::Component::SafePointer<StandalonePiboEditor> (this)] (const juce::File& video)
        {
        if (safe != nullptr)
            safe->extractVideoFile (video);
        });
}

// Shows the mascot as busy, starts the extraction and waits for its completion, which ends the
// busy state and reveals the file or shows a notice.
void StandalonePiboEditor::extractVideoFile (const juce::File& video)
{
    // This has to come before the mascot is set busy, because only the completion below clears
    // that state again.
    if (video.getFullPathName().isEmpty() || ! video.existsAsFile())
        return;

    if (mascot != nullptr)
    {
        mascot->videoBusy = true;
        mascot->videoBusyTick = 0;
        if (mascot->videoWaveform.empty())
            mascot->videoWaveform = randomBars (200, 0.05f, 0.55f);
    }

    // The name is made from the current time, so it is worked out once and captured; the
    // completion then looks for the same file that was asked for.
    const auto target = RecordingFiles::videoExtractTarget (recordingFolder(), video, juce::Time::getCurrentTime());

    juce::Component::SafePointer<StandalonePiboEditor> safe (this);
    extractAudioFromVideo (video, target,
                           [safe, target, video] (bool ok)
                           {
        if (safe == nullptr)
            return;
        if (safe->mascot != nullptr)
        {
            safe->mascot->videoBusy = false;
            safe->mascot->videoBusyTick = 0;
            safe->mascot->videoWaveform.clear();
        }
        // A reported success counts only if the target is really on disk.
        if (ok && target.existsAsFile())
            safe->revealFile (target);
        else
            safe->showNotice ("Video Extract",
                              "Video extraction is not available in this build: no audio was extracted from "
                                  + video.getFileName() + ".");
    });
}

void StandalonePiboEditor::extractAudioFromVideo (const juce::File&, const juce::File&,
                                                  std::function<void (bool)> completion)
{
    // Posted to the message loop, so the completion runs after the caller has returned and never
    // inside its call.
    if (completion)
        juce::MessageManager::callAsync ([completion] { completion (false); });
}

//==============================================================================
void StandalonePiboEditor::toggleStow()
{
    // With the mascot alone there are no cards to stow or return.
    if (layout.layoutState == EditorLayoutState::mascotOnly)
        return;

    // The decision is made on cardLayout, so the cards' present state is read into it first, and
    // what the toggle changed there is applied to the cards afterwards.
    readCardsIntoLayout();
    const auto plan = stow.toggle (false, cardLayout.cards, cardLayout.dockGroups);
    applyLayoutToCards(); // docked flags, collapsed cards and the cards returned to the column

    switch (plan.action)
    {
        case CardStowState::Case::stowCards:
            for (auto i : plan.stow)
                startStowBurst (i);
            // The bursts took their origins from the cards' places before the growth, which moves
            // both by the same amount. If the window is already grown, the places include the
            // shift and nothing more moves.
            growWindowForBursts();
            break;

        case CardStowState::Case::returnToColumn:
            layout.layoutState = EditorLayoutState::introFinish;
            break;

        case CardStowState::Case::nothingVisible:
        case CardStowState::Case::ignored:
            break;
    }

    ring.closeAnimated();
}

// Puts a burst in the card's place: it starts at the card's centre, in the editor's coordinates,
// and the card is hidden at once. A card at x 100 with width 200 bursts from x 200.
// restoreStowedCards shows it again.
void StandalonePiboEditor::startStowBurst (int index)
{
    auto* card = cardAt (index);
    if (card == nullptr)
        return;

    const auto b = card->getBounds();
    bursts.start (index,
                  { (float) b.getX() + (float) b.getWidth() / 2.0f, (float) b.getY() + (float) b.getHeight() / 2.0f },
                  cardAccent (index), juce::Random::getSystemRandom());
    card->setVisible (false);
}

// Adds 80 pixels on every side for the bursts while everything stays put on the screen. A card at
// (20, 30) in a window at (500, 400) moves to (100, 110) in a window at (420, 320): both times
// (520, 430) on the screen.
void StandalonePiboEditor::growWindowForBursts()
{
    if (windowGrownForBursts)
        return;
    // Guards against growing twice when more cards are stowed meanwhile; shrinkWindowAfterBursts
    // clears it, so each growth is undone once.
    windowGrownForBursts = true;

    for (auto* child : getChildren())
        child->setTopLeftPosition (child->getPosition() + juce::Point<int> (80, 80));
    bursts.moveOrigins (80.0f, 80.0f);
    freeMascotPos += juce::Point<int> (80, 80);

    const auto screen = getScreenBounds();
    setWindowBounds (screen.expanded (80), false);
}

// The exact reverse of growWindowForBursts, and it must use the same 80 pixels or the cards would
// creep across the screen. Burst origins are not moved back, so a burst still running would jump.
void StandalonePiboEditor::shrinkWindowAfterBursts()
{
    if (! windowGrownForBursts)
        return;
    windowGrownForBursts = false;

    for (auto* child : getChildren())
        child->setTopLeftPosition (child->getPosition() - juce::Point<int> (80, 80));
    freeMascotPos -= juce::Point<int> (80, 80);

    const auto screen = getScreenBounds();
    setWindowBounds (screen.reduced (80), false);
}

void StandalonePiboEditor::restoreStowedCards()
{
    if (layout.layoutState == EditorLayoutState::aroundMascot)
        enterFreeLayout();

    // Read only after enterFreeLayout, which may have changed the state; it decides between
    // gliding and appearing at once.
    const auto gather = layout.layoutState == EditorLayoutState::freeLayout;
    // Holds the card callbacks back until this method returns, through the start of the gathering
    // as well, so that the changes made here are not taken for the user's.
    const juce::ScopedValueSetter<bool> hold (suppressCardCallbacks, true);

    for (auto i : stow.restore())
    {
        if (auto* card = cardAt (i))
        {
            card->setVisible (true);
            collapseAtOnce (*card);
            card->stacked = true;
        }
        auto& placed = cardLayout.cards[(size_t) i];
        // Clears every other place the card may have had, free, in a group or docked, so that it
        // belongs to the column alone.
        placed.isFree = false;
        placed.groupIndex = -1;
        placed.docked = false;
    }

    // They glide into the column beside the mascot; without a work area to spread over they appear there at once.
    if (gather)
        startGathering();
    else
        layout.layoutState = EditorLayoutState::introFinish;
}

//==============================================================================
void StandalonePiboEditor::setAudioDeviceOpening (bool isOpening)
{
    // Must be set before openAudioLab is called, which would otherwise find the device still
    // opening and put itself off again.
    audioDeviceOpening = isOpening;
    // The exchange reads and clears the wish in one step, so the lab opens once. While the device
    // is still opening the exchange is not reached and the wish is kept.
    if (! isOpening && std::exchange (audioLabAfterOpening, false))
        openAudioLab();
}

void StandalonePiboEditor::openAudioLab()
{
    ring.closeAnimated();

    // Its preview plays through the device manager, which is not there while the device opens.
    if (audioDeviceOpening)
    {
        audioLabAfterOpening = true;
        return;
    }

    auto content =
        std::make_unique<veldranix::audio_lab::AudioLabContent> (recordingFolder(), audioProcessor.deviceManager);
    // Passed as a function, so the lab reads the mode whenever it asks, not as it was when the
    // dialog opened.
    content->setExportModeSource ([] { return audioLabExportMode; });
    content->setSize (680, 520);
    content->setLookAndFeel (&lookAndFeel);
    launchToolDialog ("AUDIO LAB", std::move (content));
}

void StandalonePiboEditor::launchToolDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = ThemeColours::cream;
    // The dialog takes over the content here and deletes it when it goes.
    options.content.setOwned (content.release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    options.useNativeTitleBar = false;
    // The launched window deletes itself when dismissed, so the pointer is used only here and not
    // kept.
    if (auto* window = options.launchAsync())
    {
        window->setLookAndFeel (&lookAndFeel);
        // Centred and shown by now, and the message loop has not run since: its place is still the one asked for.
        veldranix::platform::keepOpeningPlace (*window);
    }
}

// Keeps a single window: a later call shows the existing one with its content as it was, instead
// of building another.
void StandalonePiboEditor::openAudioDoctorWindow()
{
    if (audioDoctorWindow != nullptr)
    {
        audioDoctorWindow->setVisible (true);
        audioDoctorWindow->toFront (true);
        return;
    }

    audioDoctorWindow = std::make_unique<AudioDoctorWindow> (recordingFolder(), lookAndFeel, *this);
}

// True tells the caller to put off the quit, because the Audio Doctor is still writing; quitAgain
// is then called once that is written. Without a window or its content there is nothing to wait
// for, and false lets the quit go on.
bool StandalonePiboEditor::finishWritingBeforeQuit (std::function<void()> quitAgain)
{
    auto* content =
        audioDoctorWindow != nullptr
            ? dynamic_cast<veldranix::audio_doctor::AudioDoctorContent*> (audioDoctorWindow->getContentComponent())
            : nullptr;
    if (content == nullptr)
        return false;

    const bool waits = content->finishWritingBeforeQuit (
        [safeThis = juce::Component::SafePointer<StandalonePiboEditor> (this), quitAgain] (bool written)
        {
        if (written)
        {
            // Does not go through the editor, so the quit goes on even if the editor has gone
            // meanwhile.
            quitAgain();
            return;
        }
        if (safeThis != nullptr && safeThis->showNotice != nullptr)
            safeThis->showNotice ("Audio Doctor",
                                  "VELDRANIX did not quit: what the Audio Doctor was writing was not "
                                  "completed (its status line says why). Quit again when you are ready.");
    });

    if (waits)
    {
        // The window may be hidden, and its status line is where the user sees what the quit is
        // waiting for. It comes to the front without taking the keyboard focus.
        audioDoctorWindow->setVisible (true);
        audioDoctorWindow->toFront (false);
    }
    return waits;
}

void StandalonePiboEditor::setCharacterSkin (int skin)
{
    if (mascot == nullptr)
        return;

    // Choosing the present skin again leaves the nose as it is; a new skin starts with the nose
    // state reset.
    if (skin != mascot->characterSkin)
    {
        mascot->characterSkin = skin;
        mascot->noseToggled = false;
        mascot->noseToggleAmount = 0.0f;
        mascot->repaint();
    }
    // Written even when the skin did not change. 1 is stored as Pibo and any other number as
    // Tobik.
    setSetting ("characterSkin", skin == 1 ? "Pibo" : "Tobik");
}
