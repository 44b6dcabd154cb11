// The system's sound devices as the program offers them as inputs, over a sound configuration of the test's own
// (~/.asoundrc in the test's home): the plug-ins it names (a JACK bridge, OSS, rate converters, up- and down-mixers)
// are no inputs, so that the program opens none of them (the JACK library, on a loaded machine, fails to start its
// thread and takes the process down); and a system default whose plug-in library cannot start (its open fails and
// leaves a thread of its library running) takes neither the start nor the end of the program down: another input
// opens.
#include <gtest/gtest.h>

#include "app/AudioDeviceStart.h"
#include "app/EditorMainMenu.h"
#include "app/SystemAudioInputs.h"
#include "tests/app/AppTestFolders.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstdlib>

namespace
{
void writeSoundConfiguration (const juce::File& home)
{
    juce::String config;
    config << "pcm_type.veldranix_failing { lib \"" << VELDRANIX_TEST_FAILING_ALSA_PLUGIN
           << "\" }\n"
           // The system's default is the plug-in that cannot start.
           << "pcm.!default { type veldranix_failing }\n"
           << "pcm.veldranix_jack { type jack playback_ports { 0 system:playback_1 } "
              "hint { show on description \"Test JACK bridge\" } }\n"
           << "pcm.veldranix_oss { type oss device /dev/dsp hint { show on description \"Test OSS\" } }\n"
           << "pcm.veldranix_rate { type rate slave.pcm \"veldranix_input\" converter \"samplerate\" "
              "hint { show on description \"Test rate converter\" } }\n"
           << "pcm.veldranix_upmix { type upmix slave.pcm \"veldranix_input\" "
              "hint { show on description \"Test upmix\" } }\n"
           << "pcm.veldranix_downmix { type vdownmix slave.pcm \"veldranix_input\" "
              "hint { show on description \"Test downmix\" } }\n"
           << "pcm.veldranix_input { type null hint { show on description \"Test input\" } }\n";
    home.getChildFile (".asoundrc").replaceWithText (config);
}

/** In a process of its own: the program's start and end over the configuration. Says what was offered and whether a
    device opened, and exits with 0 when the end has come and the plug-in's thread ran on without taking the process
    down. */
[[noreturn]] void startAndEnd()
{
    apptest::ScopedUserFolders folders;
    writeSoundConfiguration (folders.home);

    juce::PropertySet settings;
    auto holder = AudioDeviceStart::makeHolder (&settings);
    (void) AudioDeviceStart::openDevice (*holder);

    juce::StringArray offered, plugins;
    for (const auto& device : EditorMainMenu::inputDevices (holder->deviceManager))
    {
        offered.add (device.typeName + "/" + device.deviceName);
        if (device.deviceName.startsWith ("Test ") && device.deviceName != "Test input")
            plugins.add (device.deviceName);
    }
    std::fprintf (stderr, "offered: %s\n", offered.joinIntoString (", ").toRawUTF8());
    std::fprintf (stderr, "plug-ins offered: %s\n",
                  plugins.isEmpty() ? "none" : plugins.joinIntoString (", ").toRawUTF8());
    std::fprintf (stderr, "test input offered: %s\n", offered.contains ("ALSA/Test input") ? "yes" : "no");
    std::fprintf (stderr, "device open: %s\n", holder->deviceManager.getCurrentAudioDevice() != nullptr ? "yes" : "no");

    // The end: the device closes and the device type lets the configuration go, and with it what it loaded.
    holder.reset();
    juce::Thread::sleep (300); // the plug-in's thread wakes every 10 ms
    std::fprintf (stderr, "ended\n");
    std::fflush (stderr);
    std::_Exit (0);
}
} // namespace

TEST (SystemAudioInputs, OnlyWhatAUserRecordsFromIsOfferedAndAPlugInThatCannotStartTakesNothingDown)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The test's input is offered, none of the plug-ins; a device opened all the same; the end came.
    EXPECT_EXIT (startAndEnd(), ::testing::ExitedWithCode (0),
                 "plug-ins offered: none\ntest input offered: yes\ndevice open: yes\nended\n");
}

TEST (SystemAudioInputs, TheTypesOfPlugInsAreNoInputs)
{
    apptest::ScopedUserFolders folders;
    writeSoundConfiguration (folders.home);
    snd_config_update_free_global(); // read anew, with the home's configuration
    for (const auto* plugin :
         { "veldranix_jack", "veldranix_oss", "veldranix_rate", "veldranix_upmix", "veldranix_downmix" })
        EXPECT_FALSE (SystemAudioInputs::isOffered (plugin)) << plugin;
    for (const auto* device : { "veldranix_input", "default", "not_configured" })
        EXPECT_TRUE (SystemAudioInputs::isOffered (device)) << device;
    snd_config_update_free_global();
}
