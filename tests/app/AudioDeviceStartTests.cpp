// The desktop program's audio device at start-up: the holder is made without opening a device, the saved device
// (else the default one) opens exactly once, a device that fails keeps its error for the menu and the settings
// page, and the set-up stored at the end is the one the user chose. Over fake device types only, so that the
// machine's own sound hardware plays no part.
#include <gtest/gtest.h>

#include "app/AudioDeviceStart.h"
#include "app/AudioInputStatus.h"
#include "tests/app/AppTestFolders.h"
#include "tests/app/FakeAudioDevices.h"

#include <memory>

TEST (AudioDeviceStart, TheHolderOpensNoDeviceAndKeepsTheUsersSettings)
{
    apptest::ScopedUserFolders folders;
    juce::PropertySet userSettings;
    userSettings.setValue ("audioSetup", apptest::savedSetup ("USB Audio", "USB Line").get());
    userSettings.setValue ("shouldMuteInput", false);

    auto holder = AudioDeviceStart::makeHolder (&userSettings);
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr); // whatever the machine's devices
    EXPECT_EQ (holder->settings.get(), &userSettings);
    EXPECT_FALSE ((bool) holder->getMuteInputValue().getValue()); // read through to the user's settings
    EXPECT_EQ (userSettings.getXmlValue ("audioSetup")->getStringAttribute ("audioInputDeviceName"), "USB Line");
}

TEST (AudioDeviceStart, TheDeviceOpensOnceAndAFailureKeepsItsError)
{
    struct Case
    {
        const char* name;
        juce::StringArray inputs, outputs;
        juce::String savedInput;         // empty: nothing saved
        juce::StringArray expectedOpens; // every attempt, in order
        juce::String expectedInUse;
        AudioInputStatus::OpenFailure expectedFailure;
        juce::String expectedStatus;      // as the menu and the settings page tell it
        juce::String expectedStoredInput; // the input of the set-up stored at the end ("-": none stored)
    };

    const Case cases[] = {
        { "saved device opens",
          { "USB Mic", "USB Line" },
          {},
          "USB Line",
          { "USB Line" },
          "USB Line",
          {},
          "",
          "USB Line" },
        { "saved device fails, default opens",
          { "USB Mic", "Broken Interface" },
          {},
          "Broken Interface",
          { "Broken Interface", "USB Mic" },
          "USB Mic",
          { "Broken Interface", "The device Broken Interface is not connected.", "USB Mic" },
          "The audio input \"Broken Interface\" failed to open; \"USB Mic\" is in use: The device Broken Interface is "
          "not connected.",
          "Broken Interface" },
        { "saved device unplugged, default opens",
          { "USB Mic" },
          {},
          "USB Line",
          { "USB Mic" },
          "USB Mic",
          { "USB Line", "No such device: USB Line", "USB Mic" },
          "The audio input \"USB Line\" failed to open; \"USB Mic\" is in use: No such device: USB Line",
          "USB Line" },
        { "saved device fails, and so does the default",
          { "Broken Interface" },
          {},
          "Broken Interface",
          { "Broken Interface", "Broken Interface" },
          "",
          { "Broken Interface", "The device Broken Interface is not connected.", "" },
          "The audio input \"Broken Interface\" failed to open: The device Broken Interface is not connected.",
          "Broken Interface" },
        { "nothing saved, default opens", { "USB Mic", "USB Line" }, {}, "", { "USB Mic" }, "USB Mic", {}, "", "-" },
        { "nothing saved, default fails",
          { "Broken Interface" },
          {},
          "",
          { "Broken Interface" },
          "",
          { "", "The device Broken Interface is not connected.", "" },
          "The audio device failed to open: The device Broken Interface is not connected.",
          "-" },
        { "no input device at all",
          {},
          { "Speakers" },
          "",
          { "Speakers" },
          "",
          {},
          "No audio input device found: Connect a microphone or an audio interface.",
          "-" },
        { "no device at all",
          {},
          {},
          "",
          {},
          "",
          {},
          "No audio input device found: Connect a microphone or an audio interface.",
          "-" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        apptest::ScopedUserFolders folders;
        juce::PropertySet userSettings;
        if (c.savedInput.isNotEmpty())
            userSettings.setValue ("audioSetup", apptest::savedSetup ("USB Audio", c.savedInput).get());

        auto holder = AudioDeviceStart::makeHolder (&userSettings);
        ASSERT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr);
        auto& type = apptest::useOnlyFakeType (holder->deviceManager, c.inputs, c.outputs);

        const auto failure = AudioDeviceStart::openDevice (*holder);
        EXPECT_EQ (type.openLog.joinIntoString ("|"), c.expectedOpens.joinIntoString ("|"));
        EXPECT_EQ (AudioInputStatus::inputInUse (holder->deviceManager), c.expectedInUse);
        EXPECT_EQ (failure.deviceName, c.expectedFailure.deviceName);
        EXPECT_EQ (failure.error, c.expectedFailure.error);
        EXPECT_EQ (failure.inputInUse, c.expectedFailure.inputInUse);
        EXPECT_EQ (AudioInputStatus::describe (holder->deviceManager, failure).asText(), c.expectedStatus);

        // The holder stores its set-up when it goes: the user's choice, even when another device was used.
        holder.reset();
        const auto stored = userSettings.getXmlValue ("audioSetup");
        EXPECT_EQ (stored != nullptr ? stored->getStringAttribute ("audioInputDeviceName") : juce::String ("-"),
                   c.expectedStoredInput);
    }
}

TEST (AudioInputStatus, AFailureIsToldUntilAnotherInputOpens)
{
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (
        std::make_unique<apptest::FakeAudioDeviceType> ("USB Audio", juce::StringArray { "USB Mic", "USB Line" }));
    manager.initialise (2, 0, nullptr, false);
    ASSERT_EQ (AudioInputStatus::inputInUse (manager), "USB Mic");
    const AudioInputStatus::OpenFailure failure { "Broken Interface", "It is\nnot connected.", "USB Mic" };
    EXPECT_TRUE (AudioInputStatus::stands (manager, failure));
    EXPECT_EQ (AudioInputStatus::describe (manager, failure).detail, "It is not connected."); // one line

    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = "USB Line";
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    EXPECT_FALSE (AudioInputStatus::stands (manager, failure));
    EXPECT_FALSE (AudioInputStatus::describe (manager, failure).exists());
}

TEST (AudioInputStatus, WrapBreaksBetweenWords)
{
    struct Case
    {
        juce::String text;
        int maxChars;
        juce::StringArray lines;
    };
    const Case cases[] = {
        { "", 10, {} },
        { "short", 10, { "short" } },
        { "one two three four", 9, { "one two", "three", "four" } },
        { "a  long\n\nword: abcdefghijklmnop end", 10, { "a long", "word:", "abcdefghijklmnop", "end" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (
            AudioInputStatus::wrap (c.text, [&] (const juce::String& line) { return line.length() <= c.maxChars; }),
            c.lines)
            << c.text;
}
