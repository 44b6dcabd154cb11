// The editor without a display: construction, settings it reads, the timer's loudness history and VU needle, the
// intro's window sizes, the ring's ticks, hit testing, Stow, and the skill actions' outcomes (recording folder,
// rewind results, the recorder's rate-change report, video extraction).
#include <gtest/gtest.h>

#include "app/AudioLabExportMode.h"
#include "app/state/ProgramSettings.h"
#include "mascot/HoloPiboComponent.h"
#include "metering/views/LevelsMeterComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "metering/views/VUMeterComponent.h"
#include "tests/app/EditorTestRig.h"

#include <functional>
#include <regex>

using apptest::EditorRig;

namespace
{
void runIntroToEnd (EditorRig& rig)
{
    rig.editor->startIntro();
    for (int i = 0; i < 400 && rig.editor->getLayoutState() != EditorLayoutState::aroundMascot; ++i)
        rig.ticks (1);
}
} // namespace

TEST (Editor, InstalledAsTheProcessorsEditor)
{
    EditorRig rig;
    VELDRANIXAudioProcessor::editorFactory = nullptr;
    EXPECT_FALSE (rig.processor->hasEditor());
    StandalonePiboEditor::installAsProcessorEditor();
    EXPECT_TRUE (rig.processor->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor->createEditor());
    EXPECT_NE (dynamic_cast<StandalonePiboEditor*> (editor.get()), nullptr);
    editor.reset();
    VELDRANIXAudioProcessor::editorFactory = nullptr;
}

TEST (Editor, AfterConstruction)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    EXPECT_EQ (editor.getWidth(), 280);
    EXPECT_EQ (editor.getHeight(), 360);
    EXPECT_FALSE (editor.isOpaque());
    ASSERT_NE (inside (editor).mascot, nullptr);
    EXPECT_TRUE (inside (editor).mascot->isVisible());
    EXPECT_EQ (inside (editor).mascot->getBounds(), juce::Rectangle<int> (0, 0, 280, 360));

    const char* titles[] = { "LEVELS", "VU METER", "3-BAND", "SPECTRUM", "PHASE", "STEREO", "SPECTROGRAM", "PSR" };
    const int heights[] = { 200, 120, 160, 220, 200, 200, 220, 160 };
    for (int i = 0; i < 8; ++i)
    {
        auto* card = editor.cardAt (i);
        ASSERT_NE (card, nullptr);
        EXPECT_FALSE (card->isVisible());
        EXPECT_EQ (card->title, titles[i]);
        EXPECT_EQ (card->defaultContentHeight, heights[i]);
        EXPECT_NE (card->getContent(), nullptr);
        EXPECT_EQ (card->accent, StandalonePiboEditor::cardAccent (i));
        EXPECT_EQ (editor.cardIndexOf (card), i);
    }
    EXPECT_EQ (editor.cardAt (8), nullptr);
    EXPECT_EQ (StandalonePiboEditor::cardAccent (8), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (editor.cardAt (0)->headerComponent.getComponent(), &inside (editor).levelsMeter->targetBox);
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1),
               inside (editor).mascot.get()); // above the cards
    EXPECT_EQ (inside (editor).skillLoadout, defaultSkillLoadout);
}

TEST (Editor, ReadsItsSettingsAtConstruction)
{
    struct Case
    {
        const char* skin;
        const char* rewind;
        const char* mode;
        int expectedSkin, expectedRewind, expectedMode;
    };
    for (const auto& c : std::vector<Case> { { "pibo", "-5", "4", 1, 60, 1 },
                                             { "Tobik", "90", "abc", 0, 90, 1 },
                                             { "PIBO", "0", "3", 1, 60, 3 },
                                             { "x", "abc", "2", 0, 60, 2 } })
    {
        EditorRig rig;
        setSetting ("characterSkin", c.skin);
        setSetting ("rewindSeconds", c.rewind);
        setSetting ("audioLabExportMode", c.mode);
        setSetting ("skillLoadout", "0,5,3,1,2");
        audioLabExportMode = 1;
        auto& editor = rig.makeEditor();
        EXPECT_EQ (inside (editor).mascot->characterSkin, c.expectedSkin) << c.skin;
        EXPECT_EQ (rig.processor->rewindSeconds, c.expectedRewind) << c.rewind;
        EXPECT_EQ (audioLabExportMode, c.expectedMode) << c.mode;
        EXPECT_EQ (inside (editor).skillLoadout[1], SkillID::audioLab);
        EXPECT_EQ (inside (editor).skillLoadout[4], SkillID::stow);
        EXPECT_EQ (getSetting ("characterSkin", ""), c.skin); // reading writes nothing back
    }
    audioLabExportMode = 1;
}

TEST (Editor, SetCharacterSkinStoresEvenWhenUnchanged)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    inside (editor).mascot->noseToggled = true;
    editor.setCharacterSkin (0);
    EXPECT_TRUE (inside (editor).mascot->noseToggled); // same skin: the nose toggle stays
    EXPECT_EQ (getSetting ("characterSkin", ""), "Tobik");
    editor.setCharacterSkin (1);
    EXPECT_FALSE (inside (editor).mascot->noseToggled);
    EXPECT_EQ (getSetting ("characterSkin", ""), "Pibo");
}

TEST (Editor, TimerFeedsHistoryEverySixthTickAndTheVuNeedle)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    rig.processor->loudnessHistory.clear();
    rig.processor->shortTermLufs = -23.0f;

    rig.ticks (60);
    EXPECT_EQ (rig.processor->loudnessHistory.size(), 10u);
    EXPECT_EQ (rig.processor->loudnessHistory.back(), -23.0f);

    // Before the intro the meters are not fed.
    rig.processor->rmsLeftDb = -15.0f;
    rig.ticks (10);
    EXPECT_EQ (inside (editor).vuMeter->needle, 0.0f);

    // Needle targets: -90 -> 0, -15 -> 1, -31.5 -> 0.5; the needle moves 5.4 % of the way per tick.
    EXPECT_EQ (VUMeterComponent::targetForRms (-90.0f, -90.0f), 0.0f);
    EXPECT_EQ (VUMeterComponent::targetForRms (-90.0f, -15.0f), 1.0f);
    EXPECT_NEAR (VUMeterComponent::targetForRms (-31.5f, -40.0f), 0.5f, 1e-6f);

    editor.startIntro();
    rig.ticks (1);
    EXPECT_NEAR (inside (editor).vuMeter->needle, 0.054f, 1e-6f);
    rig.ticks (99);
    EXPECT_NEAR (inside (editor).vuMeter->needle, 1.0f - std::pow (1.0f - 0.054f, 100.0f), 1e-4f);

    rig.processor->rmsLeftDb = -90.0f;
    rig.processor->rmsRightDb = -90.0f;
    rig.ticks (200);
    EXPECT_LT (inside (editor).vuMeter->needle, 0.001f);
}

TEST (Editor, IntroWindowSizes)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();

    inside (editor).mascot->onClicked(); // a confirmed click on the mascot
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::introLaunch);
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 1100);
    EXPECT_EQ (inside (editor).mascot->getBounds(), juce::Rectangle<int> (390, 335, 280, 360));

    inside (editor).mascot->onClicked(); // ignored during the intro
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::introLaunch);

    // 33 launch ticks (the last orb arrives on the 33rd), 20 orbit, 65 gather, 20 reveal, 1 finish.
    rig.ticks (33 + 20 + 65);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::introReveal);
    EXPECT_EQ (editor.cardAt (2)->getBounds(), juce::Rectangle<int> (150, 277 + 120, 220, 56));
    rig.ticks (20);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::introFinish);
    rig.ticks (1);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);
    EXPECT_EQ (editor.getWidth(), 540);
    EXPECT_EQ (editor.getHeight(), 496);
    EXPECT_EQ (inside (editor).mascot->getBounds(), juce::Rectangle<int> (250, 68, 280, 360));
    for (int i = 0; i < 8; ++i)
    {
        auto* card = editor.cardAt (i);
        EXPECT_TRUE (card->isVisible());
        EXPECT_EQ (juce::roundToInt (card->getAlpha() * 255.0f), 242);
        EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (10, 10 + 60 * i, 220, 56));
    }

    // Seven stowed: 540 x 380; all stowed: 300 x 380 with the mascot centred.
    for (int i = 1; i < 8; ++i)
        inside (editor).stow.stowed[(size_t) i] = true;
    editor.finishIntro();
    EXPECT_EQ (editor.getWidth(), 540);
    EXPECT_EQ (editor.getHeight(), 380);
    EXPECT_FALSE (editor.cardAt (3)->isVisible());
    inside (editor).stow.stowed[0] = true;
    editor.finishIntro();
    EXPECT_EQ (editor.getWidth(), 300);
    EXPECT_EQ (editor.getHeight(), 380);
    EXPECT_EQ (inside (editor).mascot->getX(), 10);
}

TEST (Editor, SkillRingTicksAndHits)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    const auto mascot = inside (editor).mascot->getBounds().toFloat();
    const auto head = SkillRingState::headCircle (mascot);
    rig.pointer = { head.cx, head.cy };

    // Closed: only the head and the side box hit; a point 5 px inside a hidden card's place does not.
    EXPECT_TRUE (editor.hitTest ((int) head.cx, (int) head.cy));
    EXPECT_FALSE (editor.hitTest (5, 5));
    const auto slot4 = SkillRingState::slotBounds (mascot, 4);
    EXPECT_FALSE (editor.hitTest ((int) slot4.getCentreX(), (int) slot4.getCentreY()));

    inside (editor).mascot->onHeadHover();
    int n = 0;
    while (inside (editor).ring.ringState != SkillRingState::ringOpen && n < 100)
    {
        rig.ticks (1);
        ++n;
    }
    EXPECT_EQ (n, 13);
    EXPECT_TRUE (editor.hitTest ((int) slot4.getCentreX(), (int) slot4.getCentreY()));

    // A double-click closes it at once; a skill closes it in 10 ticks.
    editor.mouseDoubleClick ({ juce::Desktop::getInstance().getMainMouseSource(),
                               {},
                               {},
                               0.0f,
                               0.0f,
                               0.0f,
                               0.0f,
                               0.0f,
                               &editor,
                               &editor,
                               juce::Time(),
                               {},
                               juce::Time(),
                               2,
                               false });
    EXPECT_EQ (inside (editor).ring.ringState, SkillRingState::ringClosed);

    inside (editor).mascot->onHeadHover();
    rig.ticks (13);
    editor.runSkill (2); // Stow before the intro: nothing at all, the ring stays open
    EXPECT_EQ (inside (editor).ring.ringState, SkillRingState::ringOpen);
    editor.runSkill (0);
    EXPECT_EQ (inside (editor).ring.ringState, SkillRingState::ringClosing);
    n = 0;
    while (inside (editor).ring.ringState != SkillRingState::ringClosed && n < 100)
    {
        rig.ticks (1);
        ++n;
    }
    EXPECT_EQ (n, 10);

    // Visible cards take hits on their bodies only (not the 8 px shadow strip).
    runIntroToEnd (rig);
    const auto card = editor.cardAt (0)->getBounds();
    EXPECT_TRUE (editor.hitTest (card.getX() + 10, card.getY() + 10));
    EXPECT_FALSE (editor.hitTest (card.getX() + 5, card.getY() + 20));
}

TEST (Editor, StowSendsEveryCardIntoTheMascotAndAClickBringsThemBack)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    runIntroToEnd (rig);
    const auto before = editor.getBounds();

    editor.toggleStow();
    EXPECT_TRUE (inside (editor).bursts.burstsActive);
    EXPECT_TRUE (inside (editor).windowGrownForBursts);
    EXPECT_EQ (editor.getWidth(), before.getWidth() + 160);
    EXPECT_EQ (editor.getHeight(), before.getHeight() + 160);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (editor.cardAt (i)->isVisible());

    rig.ticks (72);
    EXPECT_FALSE (inside (editor).bursts.burstsActive);
    EXPECT_EQ (editor.getBounds().getWidth(), before.getWidth());
    EXPECT_EQ (inside (editor).mascot->getBounds(), juce::Rectangle<int> (250, 68, 280, 360));

    // A click on the mascot brings all eight back into the column (gathered through the free layout when there is
    // a work area to spread over, at once when there is none).
    inside (editor).mascot->onClicked();
    for (int i = 0; i < 32 && editor.getLayoutState() != EditorLayoutState::aroundMascot; ++i)
        rig.ticks (1);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);
    EXPECT_EQ (editor.getHeight(), 496);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (editor.cardAt (i)->isVisible());
}

TEST (Editor, RecordingFolderIsMadeOrFallsBackAndTheRecordingSaysWhereItWent)
{
    EditorRig rig;
    rig.openFakeInput();
    auto& editor = rig.makeEditor();
    const auto desktop = rig.folders.home.getChildFile ("Desktop");
    ASSERT_FALSE (desktop.exists());

    editor.toggleRecording();
    ASSERT_TRUE (inside (editor).recordingActive);
    EXPECT_TRUE (desktop.isDirectory());
    EXPECT_EQ (rig.processor->recorder.currentFile.getParentDirectory(), desktop);
    EXPECT_TRUE (rig.processor->recorder.currentFile.getFileName().startsWith ("VELDRANIX_"));
    EXPECT_EQ (rig.processor->recorder.sampleRate, 48000.0); // the open device's rate
    EXPECT_TRUE (rig.notices.isEmpty());
    std::vector<float> l, r;
    apptest::makeTestSignal (4800, 48000.0, l, r);
    rig.feed (l, r);
    editor.toggleRecording();
    EXPECT_FALSE (inside (editor).recordingActive);
    ASSERT_EQ (rig.revealed.size(), 1);
    EXPECT_EQ (rig.revealed[0], rig.processor->recorder.lastRecordedFile);
    // Said as well, since a desktop may have no file manager to show it.
    ASSERT_EQ (rig.infos.size(), 1);
    EXPECT_EQ (rig.infos[0],
               "Recording: The recording was saved to: " + rig.processor->recorder.lastRecordedFile.getFullPathName());

    // The chosen folder cannot be made: the recording goes to the desktop and says so.
    const auto blocker = rig.folders.root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    setSetting ("recordingDirectory", blocker.getChildFile ("takes").getFullPathName());
    editor.toggleRecording();
    ASSERT_TRUE (inside (editor).recordingActive);
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].contains (desktop.getFullPathName())) << rig.notices[0];
    editor.toggleRecording();

    // The chosen folder is on a drive that is not plugged in: it is not made on the local disk; the recording goes
    // to the desktop and says so once.
    const auto unplugged = rig.folders.root.getChildFile ("media").getChildFile ("usb");
    setSetting ("recordingDirectory", unplugged.getChildFile ("takes").getFullPathName());
    rig.notices.clear();
    editor.toggleRecording();
    ASSERT_TRUE (inside (editor).recordingActive);
    EXPECT_EQ (rig.processor->recorder.currentFile.getParentDirectory(), desktop);
    EXPECT_FALSE (unplugged.exists());
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].contains (rig.processor->recorder.currentFile.getFullPathName())) << rig.notices[0];
    rig.feed (l, r);
    editor.toggleRecording();
    EXPECT_EQ (rig.notices.size(), 1);
}

TEST (Editor, RecordingThatCannotStartSaysWhy)
{
    EditorRig rig;
    rig.openFakeInput();
    auto& editor = rig.makeEditor();
    // Home is a file's child: no desktop, no music folder, no chosen folder can be made.
    const auto blocker = rig.folders.root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ::setenv ("HOME", blocker.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    editor.toggleRecording();
    EXPECT_FALSE (inside (editor).recordingActive);
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].contains ("could not start")) << rig.notices[0];
}

TEST (Editor, WithoutAnInputNothingIsRecordedAndNothingIsCalledSaved)
{
    // No device manager at all, one without any input device, and an open device without an input: Record and
    // Rewind refuse and say why, in the words of the "Audio Input" menu, and leave no file behind.
    struct Case
    {
        const char* name;
        std::function<void (EditorRig&, juce::AudioDeviceManager&)> setUp;
        const char* expectedWhy;
    };
    const Case cases[] = {
        { "no device manager", [] (EditorRig&, juce::AudioDeviceManager&) {}, "No audio device is open." },
        { "no input device",
          [] (EditorRig& rig, juce::AudioDeviceManager& manager)
          {
              apptest::useOnlyFakeType (manager, {}, { "Speakers" });
              rig.processor->deviceManager = &manager;
          },
          "No audio input device found: Connect a microphone or an audio interface." },
        { "input not open",
          [] (EditorRig& rig, juce::AudioDeviceManager& manager)
          {
              apptest::useOnlyFakeType (manager, { "USB Mic" });
              rig.processor->deviceManager = &manager;
          },
          "No audio device is open." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioDeviceManager manager;
        EditorRig rig (44100.0);
        c.setUp (rig, manager);
        auto& editor = rig.makeEditor();
        const auto desktop = rig.folders.home.getChildFile ("Desktop");

        // With no device open a recording would be made at 48000 Hz, not at the rate the processor last ran at.
        EXPECT_EQ (editor.currentInputSampleRate(), 48000.0);

        editor.toggleRecording();
        EXPECT_FALSE (rig.processor->recorder.isRecording.load());
        EXPECT_FALSE (inside (editor).recordingActive);
        ASSERT_EQ (rig.notices.size(), 1);
        EXPECT_EQ (rig.notices[0], "Recording: The recording could not start: there is no audio input. "
                                       + juce::String (c.expectedWhy));

        // A second press does not stop anything, so it reports nothing as saved.
        editor.toggleRecording();
        EXPECT_TRUE (rig.infos.isEmpty());
        EXPECT_TRUE (rig.revealed.isEmpty());

        // Audio in the rewind buffer from before is not saved as if it had just been heard.
        std::vector<float> l, r;
        apptest::makeTestSignal (44100, 44100.0, l, r);
        rig.feed (l, r);
        rig.notices.clear();
        editor.saveRewindNow();
        ASSERT_EQ (rig.notices.size(), 1);
        EXPECT_EQ (rig.notices[0],
                   "Rewind: The rewind save failed. There is no audio input. " + juce::String (c.expectedWhy));
        EXPECT_TRUE (inside (editor).mascot->dizzy);
        EditorRig::pumpUntil ([] { return false; }, 100);
        EXPECT_TRUE (rig.infos.isEmpty());
        EXPECT_TRUE (rig.revealed.isEmpty());
        EXPECT_EQ (desktop.getNumberOfChildFiles (juce::File::findFiles), 0);
        rig.editor.reset();
        rig.processor->deviceManager = nullptr;
    }
}

TEST (Editor, ARecordingThatReceivedNoAudioIsNeitherKeptNorCalledSaved)
{
    EditorRig rig;
    rig.openFakeInput();
    auto& editor = rig.makeEditor();

    // The input is open but no block arrives before the second press (a device that stalled or went away).
    editor.toggleRecording();
    ASSERT_TRUE (inside (editor).recordingActive);
    const auto file = rig.processor->recorder.currentFile;
    editor.toggleRecording();
    EXPECT_FALSE (inside (editor).recordingActive);

    EXPECT_EQ (rig.processor->recorder.lastRecordedFrames, 0);
    EXPECT_FALSE (file.exists()); // no 104-byte header-only WAV
    EXPECT_TRUE (rig.infos.isEmpty());
    EXPECT_TRUE (rig.revealed.isEmpty());
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_EQ (rig.notices[0],
               "Recording: Nothing was recorded: no audio arrived from the input, so no file was kept.");
}

TEST (Editor, RewindSuccessAndFailure)
{
    EditorRig rig;
    rig.openFakeInput();
    auto& editor = rig.makeEditor();

    // Nothing has reached the rewind buffer: a failure reaction and the reason, no success reaction, no reveal.
    editor.saveRewindNow();
    EXPECT_FALSE (inside (editor).mascot->rewindReaction);
    EXPECT_TRUE (inside (editor).mascot->dizzy);
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].contains ("Nothing to save yet")) << rig.notices[0];
    EXPECT_TRUE (rig.revealed.isEmpty());

    // Two seconds of audio: the file is written, then the reaction and the reveal follow.
    std::vector<float> l, r;
    apptest::makeTestSignal (96000, 48000.0, l, r);
    rig.feed (l, r);
    inside (editor).mascot->dizzy = false;
    editor.saveRewindNow();
    ASSERT_TRUE (EditorRig::pumpUntil ([&] { return ! rig.revealed.isEmpty(); }, 10000));
    EXPECT_TRUE (inside (editor).mascot->rewindReaction);
    EXPECT_EQ (inside (editor).mascot->rewindReactionTicks, 90);
    EXPECT_EQ (inside (editor).mascot->rewindWaveform.size(), 150u);
    const auto file = rig.revealed[0];
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), rig.folders.home.getChildFile ("Desktop"));
    // "Rewind_" + "%Y-%m-%d_%H%M%S" + ".wav"
    EXPECT_TRUE (
        std::regex_match (file.getFileName().toStdString(), std::regex (R"(Rewind_\d{4}-\d{2}-\d{2}_\d{6}\.wav)")))
        << file.getFileName();
    EXPECT_EQ (rig.notices.size(), 1);
    ASSERT_EQ (rig.infos.size(), 1);
    EXPECT_EQ (rig.infos[0], "Rewind: The rewind was saved to: " + file.getFullPathName());
}

// Input that did not arrive (a device that stalled: fewer frames than the time recorded) or that the device reported
// as overrun is told with the place the file went, how much of the time the file lacks, and the overruns.
TEST (Editor, ARecordingOrARewindThatLostInputSaysHowMuch)
{
    EditorRig rig;
    rig.openFakeInput();
    auto& editor = rig.makeEditor();
    auto* device = dynamic_cast<apptest::FakeAudioDevice*> (rig.inputDevices->getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    double clockMs = 5000.0;
    rig.processor->recorder.milliseconds = [&clockMs] { return clockMs; };
    std::vector<float> l, r;
    apptest::makeTestSignal (48000, 48000.0, l, r); // one second

    struct Case
    {
        const char* name;
        double recordedMs;
        int overruns;
        const char* lost; // the message's tail after the file's place; empty: said as information
    };
    const Case cases[] = {
        { "whole", 1000.0, 0, "" },
        { "within two blocks and a moment", 1100.0, 0, "" },
        { "a second did not arrive", 2000.0, 0,
          "Input was lost: 1.00 s of audio did not arrive from the input (the file holds 1.00 s of the 2.00 s it "
          "covers)." },
        { "overruns", 1000.0, 3,
          "Input was lost: The input device reported 3 overruns (audio it could not deliver in "
          "time)." },
        { "both", 3500.0, 1,
          "Input was lost: 2.50 s of audio did not arrive from the input (the file holds 1.00 s of the 3.50 s it "
          "covers). The input device reported 1 overrun (audio it could not deliver in time)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.notices.clear();
        rig.infos.clear();
        device->overruns = 7;
        editor.toggleRecording();
        ASSERT_TRUE (inside (editor).recordingActive);
        rig.feed (l, r);
        clockMs += c.recordedMs;
        device->overruns = 7 + c.overruns;
        editor.toggleRecording();
        const auto saved = "The recording was saved to: " + rig.processor->recorder.lastRecordedFile.getFullPathName();
        if (juce::String (c.lost).isEmpty())
        {
            EXPECT_TRUE (rig.notices.isEmpty()) << rig.notices.joinIntoString ("\n");
            ASSERT_EQ (rig.infos.size(), 1);
            EXPECT_EQ (rig.infos[0], "Recording: " + saved);
        }
        else
        {
            EXPECT_TRUE (rig.infos.isEmpty()) << rig.infos.joinIntoString ("\n");
            ASSERT_EQ (rig.notices.size(), 1);
            EXPECT_EQ (rig.notices[0], "Recording: " + saved + ". " + c.lost);
        }
    }

    // A rewind of input that stalled for a second between two halves of a second: the file holds the second of
    // audio, which took two seconds to arrive. The overruns the device reported meanwhile are told too.
    rig.processor->prepareToPlay (48000.0, 512);
    // Half a second of audio as a device delivers it: a block when the clock has reached it.
    const auto deliverHalfASecond = [&]
    {
        juce::AudioBuffer<float> block (2, 480);
        juce::MidiBuffer midi;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int b = 0; b < 50; ++b)
        {
            while (juce::Time::getMillisecondCounterHiRes() < start + b * 10.0)
                juce::Thread::sleep (1);
            block.copyFrom (0, 0, l.data() + b * 480, 480);
            block.copyFrom (1, 0, r.data() + b * 480, 480);
            rig.processor->processBlock (block, midi);
        }
    };
    rig.ticks (1);
    deliverHalfASecond();
    juce::Thread::sleep (1000);
    device->overruns = device->overruns + 2;
    rig.ticks (1);
    deliverHalfASecond();
    rig.notices.clear();
    rig.infos.clear();
    rig.revealed.clear();
    editor.saveRewindNow();
    ASSERT_TRUE (EditorRig::pumpUntil ([&] { return ! rig.revealed.isEmpty(); }, 10000));
    EXPECT_TRUE (rig.infos.isEmpty()) << rig.infos.joinIntoString ("\n");
    ASSERT_EQ (rig.notices.size(), 1);
    const auto notice = rig.notices[0];
    EXPECT_TRUE (notice.startsWith ("Rewind: The rewind was saved to: " + rig.revealed[0].getFullPathName()
                                    + ". Input was lost: "))
        << notice;
    const auto lost = notice.fromFirstOccurrenceOf ("Input was lost: ", false, false).getDoubleValue();
    EXPECT_GE (lost, 0.95) << notice;
    EXPECT_LT (lost, 1.6) << notice; // the pause, and what a loaded machine adds to it
    EXPECT_TRUE (notice.contains ("(the file holds 1.00 s of the ")) << notice;
    EXPECT_TRUE (notice.endsWith ("The input device reported 2 overruns (audio it could not deliver in time)."))
        << notice;
}

TEST (Editor, RecordingFinishedByARateChangeIsAnnounced)
{
    EditorRig rig;
    rig.openFakeInput();
    auto& editor = rig.makeEditor();
    editor.toggleRecording();
    ASSERT_TRUE (inside (editor).recordingActive);
    std::vector<float> l, r;
    apptest::makeTestSignal (4800, 48000.0, l, r);
    rig.feed (l, r);

    rig.processor->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (EditorRig::pumpUntil ([&] { return ! rig.notices.isEmpty(); }, 5000));
    EXPECT_FALSE (inside (editor).recordingActive);
    EXPECT_TRUE (rig.notices[0].contains ("sample rate")) << rig.notices[0];
    EXPECT_TRUE (rig.notices[0].contains (rig.processor->recorder.lastRecordedFile.getFullPathName()));
}

TEST (Editor, VideoExtractEndsTheBusyAnimationWithAClearMessage)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();

    editor.extractVideoFile (rig.folders.root.getChildFile ("missing.mp4")); // a cancelled chooser
    EXPECT_FALSE (inside (editor).mascot->videoBusy);

    const auto video = rig.folders.root.getChildFile ("clip.final.mp4");
    ASSERT_TRUE (video.replaceWithText ("not really a video"));
    editor.extractVideoFile (video);
    EXPECT_TRUE (inside (editor).mascot->videoBusy);
    EXPECT_EQ (inside (editor).mascot->videoWaveform.size(), 200u);
    ASSERT_TRUE (EditorRig::pumpUntil ([&] { return ! inside (editor).mascot->videoBusy; }, 5000));
    EXPECT_TRUE (inside (editor).mascot->videoWaveform.empty());
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].contains ("not available in this build")) << rig.notices[0];
    EXPECT_TRUE (rig.notices[0].contains ("clip.final.mp4"));
    EXPECT_TRUE (rig.revealed.isEmpty());
    EXPECT_FALSE (rig.folders.home.getChildFile ("Desktop").getChildFile ("Extract_clip.final.wav").exists());
}

TEST (Editor, LateCompletionsAfterTheEditorIsGoneDoNothing)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    const auto video = rig.folders.root.getChildFile ("a.mov");
    ASSERT_TRUE (video.replaceWithText ("x"));
    editor.extractVideoFile (video);
    rig.editor.reset();
    EditorRig::pumpUntil ([] { return false; }, 50);
    EXPECT_TRUE (rig.notices.isEmpty());
}
