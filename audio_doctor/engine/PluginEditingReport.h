#pragma once

#include "audio_doctor/engine/ChangedParameter.h"
#include "audio_doctor/engine/ParameterInfo.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** What a freshly loaded editing instance of a plug-in held, taken as a slot takes it: its state
    as HostedPlugin::captureState captures it, its parameters and those that differ from their
    defaults. The probe program reports it (PluginBundleProbe.h), so that a slot that is only
    rendered needs no editing instance of its own. */
struct PluginEditingReport
{
    bool reported = false;   // the rest holds a whole report
    juce::MemoryBlock state;
    std::vector<ParameterInfo> parameters;
    std::vector<ChangedParameter> changedParameters;
};

} // namespace veldranix::audio_doctor
