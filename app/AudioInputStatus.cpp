/*
 * Turns the device manager's present state and the caller's record of the last failed open into at
 * most one problem to show. The checks run from the most specific cause to the least, and the
 * first that applies ends the search. No state is kept here, so an answer holds just for the
 * moment of the call.
 */
#include "app/AudioInputStatus.h"

juce::String AudioInputStatus::Problem::asText() const
{
    return detail.isEmpty() ? headline : headline + ": " + detail;
}

bool AudioInputStatus::anyInputDevice (juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes()) // scans the types the first time
        if (type != nullptr && ! type->getDeviceNames (true).isEmpty())
            return true;
    return false;
}

juce::String AudioInputStatus::inputInUse (juce::AudioDeviceManager& manager)
{
    // The set-up can name an input while no input channel is active, so the name counts only once
    // the open device has active channels.
    if (auto* device = manager.getCurrentAudioDevice();
        device != nullptr && device->isOpen() && ! device->getActiveInputChannels().isZero())
        return manager.getAudioDeviceSetup().inputDeviceName;
    return {};
}

juce::StringArray AudioInputStatus::wrap (const juce::String& text,
                                          const std::function<bool (const juce::String&)>& fits)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens (text, false))
    {
        if (word.isEmpty())
            continue;
        // The test for an empty line lets a word that is too wide alone be placed anyway, without
        // adding a blank line before it.
        if (line.isNotEmpty() && ! fits (line + " " + word))
        {
            lines.add (line);
            line.clear();
        }
        line = line.isEmpty() ? word : line + " " + word;
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}

bool AudioInputStatus::stands (juce::AudioDeviceManager& manager, const OpenFailure& lastFailure)
{
    // Two empty names match as well: a failure that left no input open stands until one opens.
    return lastFailure.error.isNotEmpty() && inputInUse (manager) == lastFailure.inputInUse;
}

AudioInputStatus::Problem AudioInputStatus::describe (juce::AudioDeviceManager& manager, const OpenFailure& lastFailure)
{
    auto* device = manager.getCurrentAudioDevice();
    const bool deviceOpen = device != nullptr && device->isOpen();
    const auto input = inputInUse (manager);

    // A failure stands until another input opens. The device's error may come in several lines: one here.
    if (stands (manager, lastFailure))
    {
        auto headline = lastFailure.deviceName.isNotEmpty()
                            ? "The audio input \"" + lastFailure.deviceName + "\" failed to open"
                            : juce::String ("The audio device failed to open");
        if (input.isNotEmpty())
            headline << "; \"" << input << "\" is in use";
        // With a test that accepts everything, wrap just collapses line breaks and runs of blanks:
        // "busy\n  retry" becomes "busy retry".
        return { headline, wrap (lastFailure.error, [] (const juce::String&) { return true; }).joinIntoString (" ") };
    }

    if (input.isNotEmpty())
        return {};

    if (! anyInputDevice (manager))
        return { "No audio input device found", "Connect a microphone or an audio interface." };

    if (! deviceOpen)
        return { "No audio device is open", {} };

    // The device cannot be null here, since deviceOpen is true.
    return { "\"" + device->getName() + "\" is open without an input", {} };
}
