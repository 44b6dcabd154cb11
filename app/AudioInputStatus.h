#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** Why the meters get no input, in the words the main menu's "Audio Input" section and the settings page use:
    no input device on the machine, a device that failed to open (with the device's own error), or an open device
    without an input. Nothing is said while an input is open. */
class AudioInputStatus
{
public:
    /** A device that did not open: its name (the input's, else the output's) and the framework's error. */
    struct OpenFailure
    {
        juce::String deviceName, error;
    };

    struct Problem
    {
        juce::String headline;   ///< one short line; empty when an input is open
        juce::String detail;     ///< the device's error, when it gave one

        bool exists() const noexcept { return headline.isNotEmpty(); }
        /** headline and detail as one text ("headline: detail", or the headline alone). */
        juce::String asText() const;
    };

    /** What is wrong with the manager's input now. lastFailure is the device that last failed to open when the user
        chose it (the framework's start-up keeps neither the name nor the error of a device that did not open); it
        is told only while no device is open. */
    static Problem describe (juce::AudioDeviceManager& manager, const OpenFailure& lastFailure);

    /** True when any device type of the manager offers an input device (it scans its types first if it has not). */
    static bool anyInputDevice (juce::AudioDeviceManager& manager);
};
