#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace apptest
{
/** An input device that opens without hardware (or refuses to, when its input's name begins with "Broken"; or opens
    without its input channels, when it begins with "Deaf") and runs
    no callbacks. A device with an output carries the output's name, as the system's devices do. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& name, const juce::String& typeName, const juce::String& inputName = {},
                     juce::StringArray* openLog = nullptr, int openTakesMs = 0,
                     std::atomic<int>* opensOnMessageThread = nullptr)
        : juce::AudioIODevice (name, typeName), input (inputName.isNotEmpty() ? inputName : name), log (openLog),
          openMs (openTakesMs), onMessageThread (opensOnMessageThread)
    {
    }
    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger&, double, int) override
    {
        if (log != nullptr)
            log->add (input);
        if (onMessageThread != nullptr && juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++*onMessageThread;
        if (openMs > 0)
            juce::Thread::sleep (openMs); // a device that takes its time
        if (input.startsWith ("Broken"))
            return "The device " + input + " is not connected.";
        // An input the system cannot open for capture: the device opens without its input channels.
        activeInputs = input.startsWith ("Deaf") ? juce::BigInteger() : inputs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* c) override
    {
        callback = c;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    void stop() override
    {
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    int getXRunCount() const noexcept override { return overruns.load(); }

    /** The overruns the device reports. */
    std::atomic<int> overruns { 0 };

private:
    juce::String input;
    juce::StringArray* log;
    int openMs;
    std::atomic<int>* onMessageThread;
    juce::BigInteger activeInputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
};

/** A device type with fixed input names and, when given, output names; openLog lists every device's attempt to
    open (its input's name), in order. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (const juce::String& typeName, juce::StringArray inputNames, juce::StringArray outputNames = {})
        : juce::AudioIODeviceType (typeName), inputs (std::move (inputNames)), outputs (std::move (outputNames))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputs : outputs; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr ? (asInput ? inputs : outputs).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (! inputs.contains (inputName) && ! outputs.contains (outputName))
            return nullptr;
        return new FakeAudioDevice (outputName.isNotEmpty() ? outputName : inputName, getTypeName(), inputName,
                                    &openLog, openTakesMs, &opensOnMessageThread);
    }

    juce::StringArray openLog;
    /** How long each device's open takes. */
    int openTakesMs = 0;
    /** How many devices opened on the message thread. */
    std::atomic<int> opensOnMessageThread { 0 };

private:
    juce::StringArray inputs, outputs;
};

/** A device manager with two fake types: "Studio Rack" (two inputs) and "USB Audio" (three, the last of which
    cannot open), the first type's first input open. */
inline void useTwoFakeDeviceTypes (juce::AudioDeviceManager& manager)
{
    manager.addAudioDeviceType (
        std::make_unique<FakeAudioDeviceType> ("Studio Rack", juce::StringArray { "Rack In 1-2", "Rack In 3-4" }));
    manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (
        "USB Audio", juce::StringArray { "USB Mic", "USB Line", "Broken Interface" }));
    manager.initialise (2, 0, nullptr, false);
    manager.setCurrentAudioDeviceType ("Studio Rack", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = "Rack In 1-2";
    setup.outputDeviceName = {};
    setup.useDefaultInputChannels = true;
    manager.setAudioDeviceSetup (setup, true);
}

/** The set-up the framework stores for a chosen input of a device type. */
inline std::unique_ptr<juce::XmlElement> savedSetup (const juce::String& type, const juce::String& input)
{
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", type);
    xml->setAttribute ("audioOutputDeviceName", juce::String());
    xml->setAttribute ("audioInputDeviceName", input);
    return xml;
}

/** Replaces the manager's device types (the machine's own) by one fake type, "USB Audio". */
inline FakeAudioDeviceType& useOnlyFakeType (juce::AudioDeviceManager& manager, juce::StringArray inputs,
                                             juce::StringArray outputs = {})
{
    while (! manager.getAvailableDeviceTypes().isEmpty())
        manager.removeAudioDeviceType (manager.getAvailableDeviceTypes().getFirst());
    manager.addAudioDeviceType (
        std::make_unique<FakeAudioDeviceType> ("USB Audio", std::move (inputs), std::move (outputs)));
    return *dynamic_cast<FakeAudioDeviceType*> (manager.getAvailableDeviceTypes().getFirst());
}
} // namespace apptest
