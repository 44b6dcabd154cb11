#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AudioInputStatus.h"

#include <vector>

/** The editor's main menu without the editor: its items and the switch of the audio input they offer.

    Items: the section "Audio Input" with, when no input is open or a chosen one failed, why (AudioInputStatus:
    disabled items 801 and, with the device's error or what to do, 802, each on lines of at most problemLineChars), then every input device name of every device type (ids 1, 2, 3 ... in type
    order, then name order; the input in use ticked), or the disabled "(No audio device)" without a device
    manager; then "More Settings..." (900) and "Quit VELDRANIX" (999). */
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

    /** Every input device of every device type, in the menu's order (the manager scans its types first if it
        has not). */
    static std::vector<InputDevice> inputDevices (juce::AudioDeviceManager& manager);

    /** lastFailure: the device that last failed to open, with its error (told only while none is open). Without a
        manager, deviceOpening says that the device is still opening. */
    static juce::PopupMenu build (juce::AudioDeviceManager* manager,
                                  const AudioInputStatus::OpenFailure& lastFailure = {}, bool deviceOpening = false);

    /** Opens the input of menu item id (1 ...): under its own device type (switching the type when it is another
        one), with the rest of the current set-up kept. When the device does not open, the previous type and
        set-up are restored and the framework's error text is returned; empty on success or when the id names no
        device. */
    static juce::String selectInput (juce::AudioDeviceManager& manager, int itemId);
};
