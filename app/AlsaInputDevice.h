#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

#include <poll.h>

/** An input of the system's sound library (an ALSA capture device) opened on its own: no output, which the program
    does not play, so that nothing but the input paces the audio thread.

    The audio thread starts the capture at once, waits for the device at most 100 ms at a time (so a close is
    answered within that, whatever the device does, stalled or gone) and hands every period it reads to the callback.
    A device with no clock of its own (it has audio whenever asked) is read no faster than its rate. An overrun (the
    input was not read in time) is counted (getXRunCount) and the capture goes on. The thread allocates nothing and
    takes no lock: the callback is handed over through atomics. */
class AlsaInputDevice : public juce::AudioIODevice
{
public:
    /** The device the sound library names pcmId ("default", "hw:CARD=PCH,DEV=0"), looked at once: its channels and
        rates, or the error that kept it from opening (getLastError). */
    AlsaInputDevice (const juce::String& deviceName, const juce::String& typeName, const juce::String& pcmId);
    ~AlsaInputDevice() override;

    const juce::String pcmId;

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return rates; }
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return handle != nullptr; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return started && error.isEmpty(); }
    juce::String getLastError() override { return error; }

    int getCurrentBufferSizeSamples() override { return periodFrames; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return bitDepth; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return latency; }
    int getXRunCount() const noexcept override { return overruns.load(); }

    /** How much faster than the system's clock a device's clock may run: a device is never read faster than its
        rate at this speed (a card's clock is off by far less). */
    static constexpr double fastestClock = 1.01;

private:
    struct CaptureThread : juce::Thread
    {
        explicit CaptureThread (AlsaInputDevice& d) : juce::Thread ("ALSA input"), device (d) {}
        void run() override { device.capture(); }
        AlsaInputDevice& device;
    };

    void capture();
    /** True when the capture goes on after err (an overrun or a suspend it recovered from). */
    bool recover (int err);
    void deliver (int frames);

    void* handle = nullptr; // snd_pcm_t
    juce::String error;
    juce::Array<double> rates;
    unsigned int minChannels = 0, maxChannels = 0;
    juce::BigInteger activeInputs;
    double rate = 0.0;
    int periodFrames = 0, bufferFrames = 0, latency = 0, bitDepth = 0, deviceChannels = 0, sampleBytes = 0, format = 0;
    bool started = false;

    std::vector<pollfd> pollFds; // the device's, for the thread's waits
    std::vector<char> interleaved;
    juce::AudioBuffer<float> channels;
    std::vector<const float*> callbackInputs;

    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inCallback { false };
    std::atomic<int> overruns { 0 };
    CaptureThread thread { *this };

    JUCE_DECLARE_NON_COPYABLE (AlsaInputDevice)
};
