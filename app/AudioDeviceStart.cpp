#include "app/AudioDeviceStart.h"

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
    auto& manager = holder.deviceManager;
    const auto inputs = holder.getNumInputChannels();
    const auto outputs = holder.getNumOutputChannels();

    std::unique_ptr<juce::XmlElement> saved;
    if (holder.settings != nullptr)
        saved = holder.settings->getXmlValue ("audioSetup");

    juce::String failedInput, error;
    if (saved != nullptr && saved->hasTagName ("DEVICESETUP"))
    {
        // The user's device; the set-up stays the one stored, even when the default device is used instead.
        error = manager.initialise (inputs, outputs, saved.get(), false);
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
