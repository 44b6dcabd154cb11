#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/RenderRouting.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/export/ProjectViewSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace veldranix::audio_doctor
{

/** Everything a project save writes, as the workspace hands it over: the sources and plug-in
    slots are borrowed (nothing is copied), the choices are the texts the selectors show. */
struct ProjectSaveInput
{
    /** One plug-in slot: its hosted plug-in (the state is captured from it) and render record. */
    struct PluginSlot
    {
        HostedPlugin* plugin = nullptr;
        double outputGainDb = 0.0;
        bool rendered = false;
        int latencySamples = 0;
        double tailSeconds = 0.0;
        /** The DRY slots (routing order) whose audio made the input the WET was rendered from; empty when that
            input cannot be made again from the sources as they are saved. */
        std::vector<int> renderInputs;
    };

    std::array<const Asset*, numSourceSlots> sources {};
    std::array<int, 3> displaySlots { dryA, wetA, wetB };
    std::array<PluginSlot, numPluginSlots> plugins;

    /** The manifest's plug-in objects when they were taken before the save (takeProjectPluginObjects):
        the save then writes these and touches no plug-in. */
    bool pluginObjectsTaken = false;
    std::array<juce::var, numPluginSlots> pluginObjects;

    RenderRouting routing;

    ProjectViewSettings view;
};

} // namespace veldranix::audio_doctor
