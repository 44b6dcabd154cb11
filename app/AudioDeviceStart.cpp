#include "app/AudioDeviceStart.h"

#include "app/SystemAudioInputs.h"
#include "metering/VELDRANIXAudioProcessor.h"

#include <system_error>
#include <utility>

namespace
{
/** The user's settings, read through, except a saved device set-up that names no device: the holder's own start
    opens nothing with it (and, as no device type is named either, picks the first type, as it does on a first
    start). */
class SettingsOpeningNoDevice : public juce::PropertySet
{
public:
    explicit SettingsOpeningNoDevice (juce::PropertySet* userSettings)
    {
        setFallbackPropertySet (userSettings);
        juce::XmlElement noDevice ("DEVICESETUP");
        noDevice.setAttribute ("audioInputDeviceName", juce::String());
        noDevice.setAttribute ("audioOutputDeviceName", juce::String());
        setValue ("audioSetup", &noDevice);
    }
};
} // namespace

std::unique_ptr<juce::StandalonePluginHolder> AudioDeviceStart::makeHolder (juce::PropertySet* userSettings)
{
    auto startSettings = std::make_unique<SettingsOpeningNoDevice> (userSettings);
    auto holder = std::make_unique<juce::StandalonePluginHolder> (
        startSettings.get(), false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
        false);
    // From now on the holder reads and stores the user's own settings.
    holder->settings.set (userSettings, false);
    return holder;
}

AudioInputStatus::OpenFailure AudioDeviceStart::openDevice (juce::StandalonePluginHolder& holder)
{
    return open (holder.deviceManager, requestFor (holder));
}

AudioDeviceStart::Request AudioDeviceStart::requestFor (juce::StandalonePluginHolder& holder)
{
    Request request;
    request.inputs = holder.getNumInputChannels();
    request.outputs = holder.getNumOutputChannels();
    if (holder.settings != nullptr)
        request.saved = holder.settings->getXmlValue ("audioSetup");
    return request;
}

AudioInputStatus::OpenFailure AudioDeviceStart::open (juce::AudioDeviceManager& manager, const Request& request)
{
    // The system's devices as the program offers them (only what a user records from).
    SystemAudioInputs::install (manager);

    const auto inputs = request.inputs;
    const auto outputs = request.outputs;
    const auto* saved = request.saved.get();

    juce::String failedInput, error;
    if (saved != nullptr && saved->hasTagName ("DEVICESETUP"))
    {
        // The user's device; the set-up stays the one stored, even when the default device is used instead.
        error = manager.initialise (inputs, outputs, saved, false);
        if (error.isNotEmpty())
        {
            // (The names as the framework reads them: one device name for both directions, else each.)
            failedInput = saved->getStringAttribute ("audioDeviceName");
            if (failedInput.isEmpty())
                failedInput = saved->getStringAttribute ("audioInputDeviceName");
            manager.initialise (inputs, outputs, nullptr, false);
        }
    }
    else
    {
        // No set-up stored: the default device, and nothing stored for it (as on the framework's own first start).
        error = manager.initialiseWithDefaultDevices (inputs, outputs);
    }

    if (error.isEmpty())
        return {};
    return { failedInput, error, AudioInputStatus::inputInUse (manager) };
}

bool AudioDeviceStart::closeWithin (juce::AudioDeviceManager& manager, int timeoutMs)
{
    if (manager.getCurrentAudioDevice() == nullptr)
        return true;

    veldranix::platform::WorkerThread worker;
    try
    {
        worker.start ([&manager] { manager.closeAudioDevice(); });
    }
    catch (const std::system_error&)
    {
        manager.closeAudioDevice(); // no thread to be had: here, as it was always done
        return true;
    }
    return worker.stop (timeoutMs);
}

AudioDeviceOpening::AudioDeviceOpening (juce::StandalonePluginHolder& holderToOpen, Opened whenOpened)
    : holder (holderToOpen), opened (std::move (whenOpened))
{
    // Read here: the settings and the processor stay the message thread's.
    auto request = AudioDeviceStart::requestFor (holder);
    holder.stopPlaying();

    // The processor's rewind ring holds minutes of audio: sized and cleared for the device here, it is found ready by
    // the processor's prepare on the message thread. Until then nothing reads it: the processor does not play, and a
    // rewind is saved only from an open input.
    auto* processor = dynamic_cast<VELDRANIXAudioProcessor*> (holder.processor.get());
    auto* rewind = processor != nullptr ? &processor->rewindHistory : nullptr;

    auto run = [this, &manager = holder.deviceManager, request = std::move (request), rewind,
                token = std::weak_ptr<bool> (alive)]
    {
        const auto failure = AudioDeviceStart::open (manager, request);
        if (auto* device = manager.getCurrentAudioDevice(); rewind != nullptr && device != nullptr && device->isOpen())
            rewind->prepare (device->getCurrentSampleRate());
        juce::MessageManager::callAsync (
            [this, token, failure]
            {
            if (token.lock() != nullptr)
                handOver (failure);
        });
    };

    try
    {
        worker.start (run);
    }
    catch (const std::system_error&)
    {
        run(); // no thread to be had: here, as it was always done
    }
}

AudioDeviceOpening::~AudioDeviceOpening() { worker.stop (veldranix::platform::WorkerThread::waitForever); }

bool AudioDeviceOpening::finish (int timeoutMs)
{
    if (! worker.stop (timeoutMs))
        return false;
    opening = false;
    return true;
}

void AudioDeviceOpening::handOver (const AudioInputStatus::OpenFailure& failure)
{
    if (! opening)
        return;
    // The body posted this as its last step: what is left of it owns all it touches.
    worker.stop (0);
    opening = false;
    holder.startPlaying();
    if (opened != nullptr)
        opened (failure);
}
