#include "app/AudioInputStatus.h"

juce::String AudioInputStatus::Problem::asText() const
{
    return detail.isEmpty() ? headline : headline + ": " + detail;
}

bool AudioInputStatus::anyInputDevice (juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())   // scans the types the first time
        if (type != nullptr && ! type->getDeviceNames (true).isEmpty())
            return true;
    return false;
}

AudioInputStatus::Problem AudioInputStatus::describe (juce::AudioDeviceManager& manager, const OpenFailure& lastFailure)
{
    auto* device = manager.getCurrentAudioDevice();
    if (device != nullptr && device->isOpen() && ! device->getActiveInputChannels().isZero())
        return {};

    if (! anyInputDevice (manager))
        return { "No audio input device found", {} };

    if (device == nullptr || ! device->isOpen())
    {
        const auto headline = lastFailure.deviceName.isNotEmpty() ? "The audio input \"" + lastFailure.deviceName + "\" failed to open"
                                                                  : juce::String ("No audio device is open");
        return { headline, lastFailure.error.trim() };
    }

    return { "\"" + device->getName() + "\" is open without an input", {} };
}
