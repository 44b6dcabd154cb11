// The desktop program's audio device at start-up: the holder is made without opening a device, the saved device
// (else the default one) opens exactly once, a device that fails keeps its error for the menu and the settings
// page, and the set-up stored at the end is the one the user chose. Over fake device types only, so that the
// machine's own sound hardware plays no part.
#include <gtest/gtest.h>

#include "app/AudioDeviceStart.h"
#include "app/AudioInputStatus.h"
#include "platform/WorkerThread.h"
#include "tests/app/AppTestFolders.h"
#include "tests/app/FakeAudioDevices.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/WhereWorkRuns.h"
#include "tests/common/PumpUntil.h"

#include <iostream>
#include <memory>
#include <optional>

namespace
{
/** Opens the holder's device as the program does, on a worker, with the message loop running meanwhile; the
    failure as the message thread was told it. */
AudioInputStatus::OpenFailure openOnAWorker (juce::StandalonePluginHolder& holder)
{
    std::optional<AudioInputStatus::OpenFailure> told;
    AudioDeviceOpening opening (holder, [&] (const AudioInputStatus::OpenFailure& failure) { told = failure; });
    EXPECT_TRUE (opening.isOpening());
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return told.has_value(); }, 30000));
    EXPECT_FALSE (opening.isOpening());
    return told.value_or (AudioInputStatus::OpenFailure { "-", "never told", "-" });
}

/** A holder from makeHolder on settings that saved the input "USB Line" of "USB Audio", whose device type is a fake
    one with the given inputs. */
struct HolderOnFakeDevices
{
    explicit HolderOnFakeDevices (juce::StringArray inputs)
    {
        userSettings.setValue ("audioSetup", apptest::savedSetup ("USB Audio", "USB Line").get());
        holder = AudioDeviceStart::makeHolder (&userSettings);
        type = &apptest::useOnlyFakeType (holder->deviceManager, std::move (inputs));
    }

    juce::String storedInput() const
    {
        const auto stored = userSettings.getXmlValue ("audioSetup");
        return stored != nullptr ? stored->getStringAttribute ("audioInputDeviceName") : juce::String ("-");
    }

    apptest::ScopedUserFolders folders;
    juce::PropertySet userSettings;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    apptest::FakeAudioDeviceType* type = nullptr;
};
} // namespace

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

    // Opened at once on the message thread, or on a worker as the program's start does: the same opens, failures and
    // stored set-up.
    for (const bool onAWorker : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (onAWorker ? ", on a worker" : ", on the message thread"));
            apptest::ScopedUserFolders folders;
            juce::PropertySet userSettings;
            if (c.savedInput.isNotEmpty())
                userSettings.setValue ("audioSetup", apptest::savedSetup ("USB Audio", c.savedInput).get());

            auto holder = AudioDeviceStart::makeHolder (&userSettings);
            ASSERT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr);
            auto& type = apptest::useOnlyFakeType (holder->deviceManager, c.inputs, c.outputs);

            const auto failure = onAWorker ? openOnAWorker (*holder) : AudioDeviceStart::openDevice (*holder);
            EXPECT_EQ (type.opensOnMessageThread.load(), onAWorker ? 0 : c.expectedOpens.size());
            // The processor plays, prepared for the device that opened.
            EXPECT_EQ (holder->player.getCurrentProcessor(), holder->processor.get());
            if (c.expectedInUse.isNotEmpty())
            {
                EXPECT_EQ (holder->processor->getSampleRate(), 48000.0);
            }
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

TEST (AudioDeviceOpening, TheMessageThreadAnswersWhileADeviceTakesItsTime)
{
    // A device that takes a second to open holds the window that long when it is opened on the message thread; opened
    // on a worker, it opens there, the window answers meanwhile, and the same device opens. (How long the window goes
    // without answering is the stall benchmark's.)
    {
        SCOPED_TRACE ("on the message thread");
        HolderOnFakeDevices fake ({ "USB Mic", "USB Line" });
        fake.type->openTakesMs = 1000;
        veldranix::test::MessageThreadGaps gaps;
        const auto failure = AudioDeviceStart::openDevice (*fake.holder);
        veldranix::test::pumpUntil ([] { return false; }, 50); // the last answer comes in
        gaps.stop();
        EXPECT_EQ (failure.error, "");
        EXPECT_EQ (AudioInputStatus::inputInUse (fake.holder->deviceManager), "USB Line");
        EXPECT_GT (fake.type->opensOnMessageThread.load(), 0);
        EXPECT_GE (gaps.longestOwn(), 900.0) << "longest answer " << gaps.longest() << " ms";
    }
    {
        SCOPED_TRACE ("on a worker");
        HolderOnFakeDevices fake ({ "USB Mic", "USB Line" });
        fake.type->openTakesMs = 1000;
        std::optional<AudioInputStatus::OpenFailure> told;
        AudioDeviceOpening opening (*fake.holder,
                                    [&] (const AudioInputStatus::OpenFailure& failure) { told = failure; });
        ASSERT_TRUE (opening.isOpening());
        const auto answered = veldranix::test::pumpCountingAnswers ([&] { return ! told.has_value(); },
                                                                    [&] { return told.has_value(); }, 30000);
        ASSERT_TRUE (told.has_value());
        EXPECT_FALSE (opening.isOpening());
        EXPECT_EQ (told->error, "");
        EXPECT_EQ (AudioInputStatus::inputInUse (fake.holder->deviceManager), "USB Line");
        EXPECT_EQ (fake.type->opensOnMessageThread.load(), 0) << "the device opened on the message thread";
        EXPECT_GT (answered, 0) << "the window did not answer while the device opened";
        std::cout << answered << " messages answered while the device opened on a worker" << std::endl;
    }
}

TEST (AudioDeviceOpening, TheEndWaitsForAnOpenOnlyWithinItsBound)
{
    // The end of the program while the device opens: a slow open is waited for only as long as the end allows, then
    // let go (it keeps the holder, which stays whole); one that ends in time lets the holder go as usual. Neither
    // tells the message thread anything afterwards, and the holder stores the user's set-up.
    for (const int openTakesMs : { 3000, 0 })
    {
        SCOPED_TRACE (openTakesMs);
        HolderOnFakeDevices fake ({ "USB Mic", "USB Line" });
        fake.type->openTakesMs = openTakesMs;
        bool told = false;
        auto opening = std::make_unique<AudioDeviceOpening> (*fake.holder, [&] (const AudioInputStatus::OpenFailure&)
                                                             { told = true; });

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto ended = opening->finish (openTakesMs > 0 ? 300 : 10000);
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
        opening.reset();

        if (openTakesMs > 0)
        {
            EXPECT_FALSE (ended);
            EXPECT_GE (waited, 290.0);
            EXPECT_LT (waited, 2000.0); // long before the device has opened
            // Let go: the end of the program waits for it among the others.
            EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (30000));
        }
        else
        {
            EXPECT_TRUE (ended);
        }

        veldranix::test::pumpUntil ([] { return false; }, 100);
        EXPECT_FALSE (told);
        EXPECT_EQ (AudioInputStatus::inputInUse (fake.holder->deviceManager), "USB Line");
        fake.holder.reset();
        EXPECT_EQ (fake.storedInput(), "USB Line");
    }
}
