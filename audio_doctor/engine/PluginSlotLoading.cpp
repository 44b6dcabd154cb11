#include "audio_doctor/engine/PluginSlotLoading.h"

#include "audio_doctor/engine/PluginBundleProbe.h"

namespace veldranix::audio_doctor
{

bool loadCheckedPluginBundle (HostedPlugin& plugin, const juce::File& bundle, const juce::String& pathText,
                              juce::String& message)
{
    juce::PluginDescription probed;
    if (! checkVst3BundlePath (bundle, pathText, message)
        || (bundle.exists() && ! probePluginBundle (bundle, message, defaultPluginProbeTimeoutMs, {}, &probed)))
    {
        plugin.unload();
        return false;
    }

    // The probe's scan described the type it loaded: loading that description makes the one
    // instance this slot needs, where a scan here would first make one more of every type.
    if (probed.fileOrIdentifier.isNotEmpty())
        return plugin.loadDescribed (probed, message);
    return plugin.loadFromFile (bundle, message);
}

bool applyPluginStateBytes (HostedPlugin& plugin, const juce::MemoryBlock& bytes, juce::String& message)
{
    if (bytes.getSize() == 0)
    {
        message = "Plugin state is empty.";
        return false;
    }

    if (! plugin.ensureInstance (message))
        return false;

    if (plugin.instance == nullptr)
    {
        message = "No plugin instance available.";
        return false;
    }

    plugin.savedState = bytes;
    plugin.instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
    plugin.refreshChangedParameters();
    message = {};
    return true;
}

} // namespace veldranix::audio_doctor
