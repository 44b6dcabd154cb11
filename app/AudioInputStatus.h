#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** Why the meters get no input (or not the one chosen), in the words the main menu's "Audio Input" section and
    the settings page use: a device that failed to open (with the device's own error), no input device on the
    machine, no device open, or an open device without an input. Nothing is said while the input in use is the
    one chosen. */
class AudioInputStatus
{
public:
    /** A device that did not open: the input's name (empty when it had none), the
        framework's error, and the input that was in use after it failed (empty when none was open). */
    struct OpenFailure
    {
        juce::String deviceName, error, inputInUse;
    };

    struct Problem
    {
        juce::String headline; ///< one short line; empty when nothing is wrong
        juce::String detail;   ///< the device's error on one line, when it gave one, or what to do

        bool exists() const noexcept { return headline.isNotEmpty(); }
        /** headline and detail as one text ("headline: detail", or the headline alone). */
        juce::String asText() const;
    };

    /** What is wrong with the manager's input now. lastFailure is the device that last failed to open (at start-up
        or when the user chose it); it is told for as long as the input in use is still the one that was in use
        after the failure (none, or the device opened instead), and forgotten once another input opens. */
    static Problem describe (juce::AudioDeviceManager& manager, const OpenFailure& lastFailure);

    /** True while lastFailure is told: it has an error and the input in use is still the one in use after it. */
    static bool stands (juce::AudioDeviceManager& manager, const OpenFailure& lastFailure);

    /** The name of the input open now: the current set-up's input while the open device has active input
        channels, else empty. */
    static juce::String inputInUse (juce::AudioDeviceManager& manager);

    /** True when any device type of the manager offers an input device (it scans its types first if it has not). */
    static bool anyInputDevice (juce::AudioDeviceManager& manager);

    /** text on lines that fit, broken between words (a word that does not fit alone has a line of its own). */
    static juce::StringArray wrap (const juce::String& text,
                                   const std::function<bool (const juce::String& line)>& fits);
};
