// Recordings from a device of the system's sound library (a sound configuration of the test's own in ~/.asoundrc) that
// keeps time as a sound card does: its input delivers audio at the pace of its clock, and its output (the system's
// default device has one) takes audio at half that pace, as an output that falls behind does. The program plays
// nothing: its input must not wait on the output. A recording holds the audio of the time recorded, and one from an
// input that stalled for a second says how much did not arrive.
#include <gtest/gtest.h>

#include "app/AudioDeviceStart.h"
#include "mascot/HoloPiboComponent.h"
#include "tests/app/EditorTestRig.h"

#include <alsa/asoundlib.h>

namespace
{
/** The system's default device: an input at the pace of its clock, an output at half of it. While stalled, the
    input's clock stands still (the time it stands is audio that never arrives). */
struct PacedDevice
{
    explicit PacedDevice (const juce::File& home) : pauseFile (home.getChildFile ("stalled"))
    {
        home.getChildFile (".asoundrc")
            .replaceWithText (juce::String ("pcm_type.veldranix_paced { lib \"") + VELDRANIX_TEST_PACED_ALSA_PLUGIN
                              + "\" }\n"
                                "pcm.!default {\n  type asym\n"
                                "  capture.pcm { type veldranix_paced pause_file \""
                              + pauseFile.getFullPathName()
                              + "\" }\n"
                                "  playback.pcm { type veldranix_paced pace 0.5 }\n}\n");
        snd_config_update_free_global(); // read anew, with the home's configuration
    }

    ~PacedDevice() { snd_config_update_free_global(); }

    void stall (bool stalled) { stalled ? (void) pauseFile.create() : (void) pauseFile.deleteFile(); }

    juce::File pauseFile;
};

/** Records for about seconds from the system's default device through the editor, as a user does, with the input's
    clock standing still for pauseSeconds in the middle. Returns the message the editor gave. */
juce::String recordFromThePacedDevice (double seconds, double pauseSeconds, double& heldSeconds, double& spanSeconds)
{
    apptest::EditorRig rig;
    PacedDevice device (rig.folders.home);
    rig.inputDevices = std::make_unique<juce::AudioDeviceManager>();
    auto& manager = *rig.inputDevices;
    (void) manager.getAvailableDeviceTypes(); // the framework's types, as the program's holder has made them
    const auto openedFrom = juce::Time::getMillisecondCounterHiRes();
    const auto failure = AudioDeviceStart::open (manager, { 2, 2, nullptr });
    std::cout << "opened in " << juce::Time::getMillisecondCounterHiRes() - openedFrom << " ms" << std::endl;
    auto* open = manager.getCurrentAudioDevice();
    if (open == nullptr || ! open->isOpen())
    {
        ADD_FAILURE() << "the device did not open: " << failure.error;
        return {};
    }
    EXPECT_TRUE (open->getActiveOutputChannels().isZero()); // the program plays nothing
    const auto rate = open->getCurrentSampleRate();

    juce::AudioProcessorPlayer player;
    player.setProcessor (rig.processor.get());
    rig.processor->deviceManager = &manager;
    manager.addAudioCallback (&player);
    auto& editor = rig.makeEditor();

    editor.toggleRecording();
    EXPECT_TRUE (inside (editor).recordingActive) << rig.notices.joinIntoString ("\n");
    const auto steady = (int) (1000.0 * (seconds - pauseSeconds) / 2.0);
    juce::Thread::sleep (steady);
    device.stall (true);
    juce::Thread::sleep ((int) (1000.0 * pauseSeconds));
    device.stall (false);
    juce::Thread::sleep (steady);
    editor.toggleRecording();

    heldSeconds = (double) rig.processor->recorder.lastRecordedFrames / rate;
    spanSeconds = rig.processor->recorder.lastRecordedSeconds;
    std::cout << "recorded " << spanSeconds << " s at " << rate << " Hz, block " << open->getCurrentBufferSizeSamples()
              << ": " << rig.processor->recorder.lastRecordedFrames << " frames (" << heldSeconds << " s)" << std::endl;

    manager.removeAudioCallback (&player);
    // Closed while the input stands still (its clock ticks, but brings nothing): the close is answered all the same
    // (a wait for the device that starts again on every tick would never end).
    device.stall (pauseSeconds > 0.0);
    const auto closedFrom = juce::Time::getMillisecondCounterHiRes();
    manager.closeAudioDevice();
    const auto closeMs = juce::Time::getMillisecondCounterHiRes() - closedFrom;
    std::cout << "closed in " << closeMs << " ms" << std::endl;
    // (10 s only tell a close that waits for the stalled input to come back, which it never would.)
    EXPECT_LT (closeMs, 10000.0);
    device.stall (false);
    juce::String said = rig.notices.joinIntoString ("\n") + rig.infos.joinIntoString ("\n");
    rig.editor.reset();
    rig.processor->deviceManager = nullptr;
    return said;
}
} // namespace

TEST (LiveInputRecording, ARecordingHoldsTheAudioThatArrivedAndSaysWhatDidNot)
{
    {
        SCOPED_TRACE ("an input at its pace");
        double held = 0.0, span = 0.0;
        const auto said = recordFromThePacedDevice (2.0, 0.0, held, span);
        EXPECT_TRUE (said.startsWith ("Recording: The recording was saved to: ")) << said;
        EXPECT_FALSE (said.contains ("lost")) << said;
        // The audio of the time recorded, but for a block or two still on their way.
        EXPECT_GE (held, span - 0.1) << said;
        EXPECT_LE (held, span + 0.1) << said;
        EXPECT_GE (span, 1.9);
    }
    {
        SCOPED_TRACE ("an input that stalled for a second");
        double held = 0.0, span = 0.0;
        const auto said = recordFromThePacedDevice (3.0, 1.0, held, span);
        EXPECT_TRUE (said.startsWith ("Recording: The recording was saved to: ")) << said;
        EXPECT_TRUE (said.contains (". Input was lost: ")) << said;
        const auto lost = said.fromFirstOccurrenceOf ("Input was lost: ", false, false).getDoubleValue();
        EXPECT_GE (lost, 0.8) << said;
        // (What a busy machine adds is told too: an overrun, its buffer of a quarter second lost with it.)
        EXPECT_LE (lost, said.contains ("overrun") ? 1.6 : 1.3) << said;
        EXPECT_NEAR (span - held, lost, 0.02) << said;
    }
}
