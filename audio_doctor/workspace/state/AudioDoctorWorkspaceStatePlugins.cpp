// The plug-in slots of the workspace state: loading, parking, output gain and the render record.

#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

namespace veldranix::audio_doctor
{

namespace
{
    bool isPluginSlot (int slot) noexcept { return slot >= 0 && slot < numPluginSlots; }

    /** Moves a freshly loaded plug-in (description, live instance, state, changed parameters) into
        an emptied slot. The instance does not depend on the format manager that created it. */
    void moveLoadedPlugin (HostedPlugin& from, HostedPlugin& to)
    {
        to.unload();
        to.description = from.description;
        to.instance = std::move (from.instance);
        to.savedState = std::move (from.savedState);
        to.changedParameters = std::move (from.changedParameters);
        to.parkedParameters = std::move (from.parkedParameters);
        to.processorValues = std::move (from.processorValues);
        to.loaded = from.loaded;
        from.unload();
    }
} // namespace

bool AudioDoctorWorkspaceState::loadPluginIntoSlot (int pluginSlot, const juce::File& bundle, juce::String& error)
{
    if (! isPluginSlot (pluginSlot))
    {
        error = "No plugin slot " + juce::String (pluginSlot) + ".";
        return false;
    }

    const auto letter = pluginSlotLetter (pluginSlot);
    if (renderBusy.load())
    {
        error =
            "Plugin " + letter + " was not loaded: a render is running. Load it again when the render has finished.";
        return false;
    }

    if (! checkVst3BundlePath (bundle, bundle.getFullPathName(), error))
        return false;

    // Every slot is parked (this one too), so the plug-in being loaded is the only live instance
    // and a failed load leaves this slot's previous plug-in parked with its state.
    parkOtherPluginInstances (-1);

    HostedPlugin candidate;
    if (! candidate.loadFromFile (bundle, error))
        return false;

    auto& slot = hostedPlugins[(size_t) pluginSlot];
    if (slot.instance != nullptr && beforePluginInstanceReleased)
        beforePluginInstanceReleased (pluginSlot);
    moveLoadedPlugin (candidate, slot);

    outputGainDb[(size_t) pluginSlot] = 0.0;
    clearSlotRender (pluginSlot);
    error = {};
    return true;
}

void AudioDoctorWorkspaceState::parkOtherPluginInstances (int keepSlot)
{
    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        auto& plugin = hostedPlugins[(size_t) slot];
        if (slot == keepSlot || plugin.instance == nullptr)
            continue;

        if (beforePluginInstanceReleased)
            beforePluginInstanceReleased (slot);
        plugin.park();
    }
}

void AudioDoctorWorkspaceState::clearSlotRender (int pluginSlot)
{
    if (! isPluginSlot (pluginSlot))
        return;

    const auto index = (size_t) pluginSlot;
    sources[(size_t) wetSlotOf ((PluginSlot) pluginSlot)].reset();
    renderReferences[index].reset();
    rendered[index] = false;
    renderLatencySamples[index] = 0;
    renderTailSeconds[index] = 0.0;
}

bool AudioDoctorWorkspaceState::setOutputGain (int pluginSlot, double gainDb)
{
    if (! isPluginSlot (pluginSlot))
        return false;

    const auto gain = clampOutputGainDb (gainDb);
    auto& stored = outputGainDb[(size_t) pluginSlot];
    if (std::abs (stored - gain) < 0.001)
        return false;

    stored = gain;
    clearSlotRender (pluginSlot);
    return true;
}

} // namespace veldranix::audio_doctor
