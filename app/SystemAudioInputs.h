#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The system's sound devices (the framework's "ALSA" type) as the program offers them: only what a user records
    from.

    The sound configuration names, besides the sound cards, the default device and the sound servers, every plug-in
    it knows: rate converters, channel up- and down-mixers, the bridges to JACK and OSS. They are no inputs of their
    own (they pass on a device's audio, or reach a sound system that need not run), and opening one loads its library
    and what that library loads (the JACK library starts threads of its own, which on a loaded machine may fail to
    start and leave the library in a broken state). So the devices whose configured type is such a plug-in are left
    out of the list, and of the choice of a default input when the system's own default cannot open: the program
    opens none of them unless the system's default device is one.

    The type keeps the framework's name ("ALSA") and device names, so settings saved before still name their
    device. */
class SystemAudioInputs : public juce::AudioIODeviceType
{
public:
    SystemAudioInputs();
    ~SystemAudioInputs() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    /** A device of the offered names. With an input, it opens that input alone (an AlsaInputDevice), whatever
        output is named (the program plays nothing); an output alone opens only when no input is named. */
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** True when the device the sound configuration names id ("default", "hw:CARD=PCH,DEV=0", "pulse", "jack")
        is offered: its configured type is no converter, mixer or bridge to another sound system. A name the
        configuration does not define is offered (the framework found it). */
    static bool isOffered (const juce::String& id);

    /** Puts this type in place of the manager's framework "ALSA" type (the holder's manager, before a device of it
        opens); a manager without one is left as it is. */
    static void install (juce::AudioDeviceManager& manager);

private:
    std::unique_ptr<juce::AudioIODeviceType> system;
    juce::StringArray inputs, outputs, systemInputs, systemOutputs;
    juce::StringArray systemInputIds; ///< the sound library's name of each of systemInputs (none when unknown)
};
