// The program's own input of the system's sound library, read from devices of a sound configuration of the test's own
// (~/.asoundrc): the library's null device, which has audio whenever it is asked (it has no clock), and the tests'
// device that keeps time as a sound card does. The frames an input hands over are counted against the time it ran.
#include <gtest/gtest.h>

#include "app/AlsaInputDevice.h"
#include "tests/app/AppTestFolders.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <iostream>

namespace
{
/** Counts the frames of every block handed over. */
struct FrameCount : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        frames += numSamples;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<long long> frames { 0 };
};
} // namespace

TEST (AlsaInputDevice, AnInputIsReadAtItsRateWhetherItsDeviceKeepsTimeOrNot)
{
    apptest::ScopedUserFolders folders;
    folders.home.getChildFile (".asoundrc")
        .replaceWithText (juce::String ("pcm_type.veldranix_paced { lib \"") + VELDRANIX_TEST_PACED_ALSA_PLUGIN
                          + "\" }\npcm.veldranix_paced { type veldranix_paced }\n");
    snd_config_update_free_global(); // read anew, with the home's configuration

    struct Case
    {
        const char* pcm;
        bool keepsTime;
        int block;
    };
    for (const auto& c : { Case { "null", false, 512 }, Case { "null", false, 32 },
                           Case { "veldranix_paced", true, 512 }, Case { "veldranix_paced", true, 32 } })
    {
        SCOPED_TRACE (juce::String (c.pcm) + ", block " + juce::String (c.block));
        AlsaInputDevice device (c.pcm, "ALSA", c.pcm);
        ASSERT_TRUE (device.getLastError().isEmpty()) << device.getLastError();
        const auto failure = device.open (3, {}, 44100.0, c.block);
        ASSERT_TRUE (failure.isEmpty()) << failure;
        const auto rate = device.getCurrentSampleRate();
        const auto block = device.getCurrentBufferSizeSamples();

        FrameCount count;
        const auto from = std::chrono::steady_clock::now();
        device.start (&count);
        std::this_thread::sleep_for (std::chrono::seconds (1));
        device.stop();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - from).count();
        const auto frames = (double) count.frames.load();
        std::cout << c.pcm << " at " << rate << " Hz in blocks of " << block << ": " << frames << " frames in "
                  << seconds << " s (" << frames / (rate * seconds) << " times its rate), " << device.getXRunCount()
                  << " overruns" << std::endl;

        // No faster than its rate, but for the device's buffer (a quarter of a second, or four blocks) that may be
        // read at once, and a clock a little fast.
        EXPECT_LE (frames, rate * (seconds * AlsaInputDevice::fastestClock + 0.25) + 4.0 * block);
        // A device that keeps time is never held back: every frame its clock brought, but for what a thread that
        // comes late on a busy machine had still to read from its buffer (and what one too late lost, told as an
        // overrun).
        if (c.keepsTime && device.getXRunCount() == 0)
        {
            EXPECT_GE (frames, rate * (seconds - 0.25) - 4.0 * block);
        }
        device.close();
    }
    snd_config_update_free_global();
}
