// The editor in a real window (under Xvfb) with a generated input fed to the processor as the audio thread would:
// pictures before, during and after the intro, with the ring open, while recording and with the Audio Lab opened
// from its skill; and a recording started and stopped from the Record skill holds exactly the fed audio.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindow.h"
#include "app/AudioDoctorWindowBounds.h"
#include "app/state/SkillInfo.h"
#include "mascot/HoloPiboComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "metering/views/VUMeterComponent.h"
#include "style/ThemeColours.h"
#include "tests/app/AppPictures.h"
#include "tests/app/EditorTestRig.h"
#include "tests/common/PumpUntil.h"
#include "tests/app/LiveEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>

using apptest::EditorRig;
using apptest::LiveEditor;

TEST (EditorPictures, IntroRingRecordingAndAudioLab)
{
    LiveEditor live;
    auto& editor = *live.editor;
    live.liveTicks (30);
    live.shoot ("editor_1_mascot_only");

    editor.startIntro();
    EXPECT_EQ (editor.getScreenBounds().getWidth(), 1100);
    live.liveTicks (20);
    live.shoot ("editor_2_intro_orbs_launching");
    live.liveTicks (13 + 20 + 40);
    live.shoot ("editor_3_intro_orbs_gathering");
    live.liveTicks (25 + 10);
    live.shoot ("editor_4_intro_cards_revealed");
    live.liveTicks (20);
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);
    // The window manager answers each resize in its own time; on a loaded machine an answer to the intro's larger
    // window can come after the shrink and the right size follows it.
    veldranix::test::pumpUntil ([&] { return editor.getScreenBounds().getWidth() == 540; }, 5000);
    EXPECT_EQ (editor.getScreenBounds().getWidth(), 540);
    EXPECT_EQ (editor.getScreenBounds().getHeight(), 496);
    live.liveTicks (60);
    live.shoot ("editor_5_after_intro");

    live.openRing();
    inside (editor).ring.hoverSlot = 1;
    live.shoot ("editor_6_skill_ring_open");

    live.pressSlot (live.slotOf (SkillID::record));
    ASSERT_TRUE (inside (editor).recordingActive);
    live.liveTicks (120);
    live.openRing();
    inside (editor).mascot->paintAsRecording = true;
    live.shoot ("editor_7_recording");
    live.pressSlot (live.slotOf (SkillID::record));
    EXPECT_FALSE (inside (editor).recordingActive);
    inside (editor).mascot->paintAsRecording = false;

    // The Audio Lab skill opens its dialog window.
    inside (editor).skillLoadout[4] = SkillID::audioLab;
    live.openRing();
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    live.pressSlot (4);
    juce::DialogWindow* lab = nullptr;
    ASSERT_TRUE (EditorRig::pumpUntil (
        [&]
        {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (w->getName() == "AUDIO LAB")
                    lab = w;
        return lab != nullptr;
        },
        5000));
    EXPECT_GT (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_EQ (lab->getContentComponent()->getWidth(), 680);
    apptest::pump (200);
    EXPECT_TRUE (apptest::savePicture (lab->createComponentSnapshot (lab->getLocalBounds(), true, 1.0f), "editor",
                                       "editor_8_audio_lab_window"));
    delete lab;
}

TEST (EditorPictures, AudioDoctorWindowFromItsSkill)
{
    LiveEditor live;
    auto& editor = *live.editor;
    live.liveTicks (5);
    live.openRing();
    live.pressSlot (live.slotOf (SkillID::audioDoctor));
    ASSERT_NE (editor.getAudioDoctorWindow(), nullptr);
    auto* window = editor.getAudioDoctorWindow();
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getName(), "AUDIO DOCTOR");
    EXPECT_EQ (window->getBounds(), audioDoctorWindowBounds (editor));
    EXPECT_LE (window->getWidth(), 1080);
    EXPECT_NE (window->getContentComponent(), nullptr);
    EXPECT_NE (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowIsSemiTransparent, 0);
    apptest::pump (300);
    EXPECT_TRUE (apptest::savePicture (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "editor",
                                       "editor_9_audio_doctor_window"));

    // Closing only hides it; the skill shows the same window again.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    live.openRing();
    live.pressSlot (live.slotOf (SkillID::audioDoctor));
    EXPECT_EQ (editor.getAudioDoctorWindow(), window);
    EXPECT_TRUE (window->isVisible());
    editor.openAudioDoctorWindow();
    EXPECT_EQ (editor.getAudioDoctorWindow(), window);
}

TEST (EditorRecording, TheRecordSkillRecordsExactlyTheFedAudio)
{
    LiveEditor live;
    auto& editor = *live.editor;
    live.liveTicks (10);
    live.openRing();

    live.pressSlot (live.slotOf (SkillID::record));
    ASSERT_TRUE (inside (editor).recordingActive);
    const auto start = live.position;
    live.liveTicks (150); // 2.4 s
    live.openRing();      // the input keeps coming while the ring opens
    const auto end = live.position;
    live.pressSlot (live.slotOf (SkillID::record));
    ASSERT_FALSE (inside (editor).recordingActive);

    const auto file = live.processor->recorder.lastRecordedFile;
    ASSERT_TRUE (file.existsAsFile());
    ASSERT_EQ (live.revealed.size(), 1);
    EXPECT_EQ (live.revealed[0], file);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    ASSERT_EQ ((size_t) reader->lengthInSamples, end - start);

    juce::AudioBuffer<float> read (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&read, 0, read.getNumSamples(), 0, true, true));
    const auto lsb = 1.0 / 8388608.0;
    double worst = 0.0;
    for (int i = 0; i < read.getNumSamples(); ++i)
    {
        worst =
            std::max (worst, std::abs ((double) read.getSample (0, i) - (double) live.signalLeft[start + (size_t) i]));
        worst =
            std::max (worst, std::abs ((double) read.getSample (1, i) - (double) live.signalRight[start + (size_t) i]));
    }
    // Every frame in place, each sample within one 24-bit step (the framework's 24-bit writer scales by 2^23 - 1).
    EXPECT_LE (worst, lsb) << "worst error " << worst / lsb << " LSB";
}

TEST (EditorPictures, MetersFedByTheTimer)
{
    // The cards opened in the big intro window, so the meters the timer feeds (levels, VU, phase) and the ones with
    // timers of their own show the generated input.
    LiveEditor live;
    auto& editor = *live.editor;
    editor.startIntro();
    live.liveTicks (140);
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);

    inside (editor).ignoreResized = true; // hold the column layout off while the cards are opened
    editor.setBounds (100, 0, 1100, 1000);
    inside (editor).mascot->setBounds (800, 600, 280, 360);
    for (int i = 0; i < 8; ++i)
    {
        auto* card = editor.cardAt (i);
        card->setExpanded (true, false);
        card->setBounds (10 + 270 * (i % 4), 10 + 310 * (i / 4), 260, card->computeCardHeight());
    }
    live.liveTicks (150);
    EXPECT_GT (inside (editor).vuMeter->needle, 0.3f);
    live.shoot ("editor_10_meters_fed");
}
