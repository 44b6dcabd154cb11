/*
 * Takes a plug-in slot from a path in outside text to a loaded plug-in, and then to a stored
 * state. Loading goes through the path check, the probe in another process and the load into the
 * slot, and each step runs only when the one before it passed. applyPluginStateBytes comes
 * afterwards, on the loaded slot.
 */
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"

#include "audio_doctor/engine/hosting/PluginBundleProbe.h"

namespace veldranix::audio_doctor
{

PluginProbeOutcome probePluginBundleOutcome (const juce::File& bundle)
{
    PluginProbeOutcome outcome;
    outcome.loaded = probePluginBundle (bundle, outcome.message, defaultPluginProbeTimeoutMs, {}, &outcome.described);
    return outcome;
}

bool loadCheckedPluginBundle (HostedPlugin& plugin, const juce::File& bundle, const juce::String& pathText,
                              juce::String& message)
{
    return loadCheckedPluginBundle (plugin, bundle, pathText, message, nullptr);
}

bool loadCheckedPluginBundle (HostedPlugin& plugin, const juce::File& bundle, const juce::String& pathText,
                              juce::String& message, const PluginProbeOutcome* probedAhead)
{
    if (! checkVst3BundlePath (bundle, pathText, message))
    {
        // A refused bundle also empties the slot, so the plug-in loaded before does not stay in
        // its place.
        plugin.unload();
        return false;
    }

    PluginProbeOutcome probed;
    // A bundle that does not exist is not probed. Its description stays empty, so it goes on to
    // loadFromFile, which answers for it.
    if (bundle.exists())
    {
        probed = probedAhead != nullptr ? *probedAhead : probePluginBundleOutcome (bundle);
        if (! probed.loaded)
        {
            message = probed.message;
            plugin.unload();
            return false;
        }
    }

    // The probe's scan described the type it loaded: loading that description makes the one
    // instance this slot needs, where a scan here would first make one more of every type.
    if (probed.described.fileOrIdentifier.isNotEmpty())
        return plugin.loadDescribed (probed.described, message);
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
    // Both calls follow setStateInformation because the new state may have changed the parameter
    // values.
    plugin.noteProcessorHoldsParameterValues();
    plugin.refreshChangedParameters();
    message = {};
    return true;
}

} // namespace veldranix::audio_doctor
