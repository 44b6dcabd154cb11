#pragma once

#include "app/DesktopPetWindow.h" // the framework's standalone holder
#include "app/AudioInputStatus.h"

#include <memory>

/** The desktop program's audio device at start-up, opened once with its error kept.

    The framework's standalone holder opens the saved device (else the default one) while it is made and drops
    the error of a device that does not open. So the holder is made on settings that name no device, which it
    opens none for, and then points at the user's settings again; openDevice then opens the device the holder
    would have opened, in the same way (the saved set-up, and the default device when that fails), keeping the
    error. What the holder stores at the end (the saved set-up) is what it would have stored itself. */
class AudioDeviceStart
{
public:
    /** A holder that uses (and later stores into) userSettings but has opened no audio device. */
    static std::unique_ptr<juce::StandalonePluginHolder> makeHolder (juce::PropertySet* userSettings);

    /** Opens the audio device of a holder from makeHolder: the set-up saved in its settings ("audioSetup"), else
        (none saved, or it failed to open) the default device. Returns the device that failed, with its error and
        the input in use afterwards; an empty failure when the first device tried opened or there was none to
        open. */
    static AudioInputStatus::OpenFailure openDevice (juce::StandalonePluginHolder& holder);
};
