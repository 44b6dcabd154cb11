#include "app/SystemAudioInputs.h"

#include "app/AlsaInputDevice.h"

#include <alsa/asoundlib.h>

namespace
{
/** Configured types that are no device of their own: rate converters, channel mixers, the bridges to other sound
    systems, and output-only mixers and encoders. */
bool isPluginType (const juce::String& type)
{
    static const juce::StringArray plugins { "jack",      "oss",    "rate",     "lavrate",    "samplerate",
                                             "speexrate", "upmix",  "vdownmix", "usb_stream", "a52",
                                             "dmix",      "dshare", "arcam_av", "speex" };
    return plugins.contains (type);
}

juce::String hint (const void* hints, const char* what)
{
    auto* text = snd_device_name_get_hint (hints, what);
    auto result = juce::String::fromUTF8 (text);
    ::free (text);
    return result;
}

/** The names the framework's type gives the devices the configuration lists whose type is a plug-in (the same
    names, made the same way). */
juce::StringArray namesOfPlugins()
{
    juce::StringArray names;
    void** hints = nullptr;
    if (snd_device_name_hint (-1, "pcm", &hints) != 0 || hints == nullptr)
        return names;
    for (auto** h = (char**) hints; *h != nullptr; ++h)
    {
        const auto id = hint (*h, "NAME");
        if (id.isEmpty() || SystemAudioInputs::isOffered (id))
            continue;
        auto name = hint (*h, "DESC").replace ("\n", "; ");
        names.add (name.isEmpty() ? id : name);
    }
    snd_device_name_free_hint (hints);
    return names;
}

/** The sound library's names (ids) of the framework type's inputs, in the order and with the names it gives them
    (made the same way); empty when they do not come out as the framework listed them. */
juce::StringArray idsOfInputs (const juce::StringArray& systemInputs)
{
    juce::StringArray names, ids, outputIds;
    void** hints = nullptr;
    if (snd_device_name_hint (-1, "pcm", &hints) == 0 && hints != nullptr)
    {
        for (auto** h = (char**) hints; *h != nullptr; ++h)
        {
            const auto id = hint (*h, "NAME");
            const auto ioid = hint (*h, "IOID");
            if (id.isEmpty() || id.startsWith ("default:") || id.startsWith ("sysdefault:") || id.startsWith ("plughw:")
                || id == "null")
                continue;
            auto name = hint (*h, "DESC").replace ("\n", "; ");
            if (name.isEmpty())
                name = id;
            if (ioid != "Input" && ! id.startsWith ("dsnoop"))
                outputIds.add (id);
            if (ioid != "Output" && ! id.startsWith ("dmix"))
            {
                names.add (name);
                ids.add (id);
            }
        }
        snd_device_name_free_hint (hints);
    }
    // The default device and the sound server's, when the framework found them as inputs, first.
    if (! outputIds.contains ("default") && systemInputs.contains ("Default ALSA Input"))
    {
        names.add ("Default ALSA Input");
        ids.add ("default");
    }
    if (! outputIds.contains ("pulse") && systemInputs.contains ("Pulseaudio input"))
    {
        names.add ("Pulseaudio input");
        ids.add ("pulse");
    }
    for (const auto* first : { "pulse", "default" })
    {
        const auto index = ids.indexOf (first);
        ids.move (index, 0);
        names.move (index, 0);
    }
    names.appendNumbersToDuplicates (false, true);
    return names == systemInputs ? ids : juce::StringArray();
}

juce::StringArray without (const juce::StringArray& names, const juce::StringArray& left)
{
    juce::StringArray kept;
    for (const auto& name : names)
        if (! left.contains (name))
            kept.add (name);
    return kept;
}
} // namespace

SystemAudioInputs::SystemAudioInputs()
    : juce::AudioIODeviceType ("ALSA"), system (juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
{
}

SystemAudioInputs::~SystemAudioInputs() = default;

bool SystemAudioInputs::isOffered (const juce::String& id)
{
    // (A reference of its own to the configuration: another thread may let the global one go meanwhile.)
    snd_config_t* top = nullptr;
    if (snd_config_update_ref (&top) < 0 || top == nullptr)
        return true;

    snd_config_t* definition = nullptr;
    const auto found = snd_config_search_definition (top, "pcm", id.toRawUTF8(), &definition);
    snd_config_unref (top);
    if (found < 0 || definition == nullptr)
        return true;

    bool offered = true;
    snd_config_t* typeNode = nullptr;
    const char* type = nullptr;
    if (snd_config_search (definition, "type", &typeNode) >= 0 && snd_config_get_string (typeNode, &type) >= 0
        && type != nullptr)
        offered = ! isPluginType (juce::String::fromUTF8 (type));
    snd_config_delete (definition);
    return offered;
}

void SystemAudioInputs::scanForDevices()
{
    if (system == nullptr)
        return;
    system->scanForDevices(); // (it opens the default device and the sound server's to look at them)

    systemInputs = system->getDeviceNames (true);
    systemOutputs = system->getDeviceNames (false);
    systemInputIds = idsOfInputs (systemInputs);
    const auto plugins = namesOfPlugins();
    inputs = without (systemInputs, plugins);
    outputs = without (systemOutputs, plugins);
}

juce::StringArray SystemAudioInputs::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputs : outputs;
}

int SystemAudioInputs::getDefaultDeviceIndex (bool forInput) const
{
    if (system == nullptr)
        return -1;
    // The system's default when it is offered, else the first device that is.
    const auto& all = forInput ? systemInputs : systemOutputs;
    const auto& offered = forInput ? inputs : outputs;
    const auto index = offered.indexOf (all[system->getDefaultDeviceIndex (forInput)]);
    return offered.isEmpty() ? -1 : juce::jmax (0, index);
}

int SystemAudioInputs::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (system == nullptr)
        return -1;
    if (auto* input = dynamic_cast<AlsaInputDevice*> (device))
        return asInput ? inputs.indexOf (input->getName()) : -1;
    const auto index = system->getIndexOfDevice (device, asInput);
    if (index < 0)
        return -1;
    return (asInput ? inputs : outputs).indexOf ((asInput ? systemInputs : systemOutputs)[index]);
}

bool SystemAudioInputs::hasSeparateInputsAndOutputs() const
{
    return system == nullptr || system->hasSeparateInputsAndOutputs();
}

juce::AudioIODevice* SystemAudioInputs::createDevice (const juce::String& outputDeviceName,
                                                      const juce::String& inputDeviceName)
{
    if (system == nullptr)
        return nullptr;
    // Only what is offered (a name saved before, of a plug-in, opens nothing).
    const auto output = outputs.contains (outputDeviceName) ? outputDeviceName : juce::String();
    const auto input = inputs.contains (inputDeviceName) ? inputDeviceName : juce::String();
    if (output.isEmpty() && input.isEmpty())
        return nullptr;
    // A device with an input opens its input alone: the program plays nothing. (The framework's device, given an
    // output, waits for the output after every block it reads, up to 2 s, so an output that falls behind or stalls
    // holds the input back until the input's buffer overflows; given none, it waits up to 2 s for an input it has
    // not started.)
    if (input.isNotEmpty())
        if (const auto id = systemInputIds[systemInputs.indexOf (input)]; id.isNotEmpty())
            return new AlsaInputDevice (input, getTypeName(), id);
    return system->createDevice (input.isNotEmpty() ? juce::String() : output,
                                 input); // (it opens the devices to look at them)
}

void SystemAudioInputs::install (juce::AudioDeviceManager& manager)
{
    // (The types as they are: asking for the available ones would scan them once more.)
    auto* current = manager.getCurrentDeviceTypeObject();
    if (current == nullptr || current->getTypeName() != "ALSA" || dynamic_cast<SystemAudioInputs*> (current) != nullptr)
        return;
    if (manager.getCurrentAudioDevice() != nullptr)
        return;

    manager.removeAudioDeviceType (current);
    auto type = std::make_unique<SystemAudioInputs>();
    type->scanForDevices(); // (the manager scans its types once only)
    manager.addAudioDeviceType (std::move (type));
}
