#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AudioInputStatus.h"

#include <vector>

/** The editor's main menu without the editor: its items and the switch of the audio input they offer.

    Items: the section "Audio Input" with, when no input is open or a chosen one failed, why (AudioInputStatus:
    disabled items 801 and, with the device's error or what to do, 802, each on lines of at most problemLineChars),
    then every input device name of every device type (ids 1, 2, 3 ... in inputDevices' order; the input in use
    ticked), or without a device manager the disabled "The audio device is opening" while the device opens, else
    "(No audio device)"; then "More Settings..." (900) and "Quit VELDRANIX" (999). */
class EditorMainMenu
{
public:
    static constexpr int moreSettingsId = 900;
    static constexpr int quitId = 999;
    static constexpr int inputProblemId = 801;
    static constexpr int inputProblemDetailId = 802;
    static constexpr int problemLineChars = 60;

    struct InputDevice
    {
        juce::String typeName, deviceName;
    };

    /** Every input device of every device type, in the menu's order: the manager's types in turn, each rescanned
        now (a device plugged in since shows), its input names in the type's own order. */
    static std::vector<InputDevice> inputDevices (juce::AudioDeviceManager& manager);

    /** lastFailure: the device that last failed to open, with its error (told only while none is open). Without a
        manager, deviceOpening says that the device is still opening. */
    static juce::PopupMenu build (juce::AudioDeviceManager* manager,
                                  const AudioInputStatus::OpenFailure& lastFailure = {}, bool deviceOpening = false);

    /** Opens the input of menu item id (1 ..., counted over a fresh scan, as inputDevices lists them) on the message
        thread: under its own device type (switching the type when it is another one), with the rest of the current
        set-up kept and the default input channels when none were chosen. Empty when the input opened with at least
        one input channel, or when the id names no device. Otherwise an error text: the framework's, or the program's
        own when the device opened without any input channel (a capture device another program holds) or failed
        without a word; the previous device type is then chosen again and, when a device was open before, its
        set-up reopened, so that the meters keep their input. */
    static juce::String selectInput (juce::AudioDeviceManager& manager, int itemId);
};
