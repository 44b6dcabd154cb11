#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/jobs/JobPluginRecord.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

class AudioDoctorJobRunner;

/** The manifest's object of one plug-in slot: identity, the render's latency and tail, the
    state the job supplied, the state captured now (hash, bytes, text form) and the parameters.
    An empty object when the slot holds no plug-in. Captures the slot's state, which refreshes
    its saved state and changed parameters. */
juce::var jobPluginToVar (HostedPlugin& plugin, const JobPluginRecord& record);

/** Sets the route object of one WET slot ("wetA" ...) on the routing object: wetRouteToVar in the
    job's form, of the job's route, the slot's render record, the WET and what it is compared with. */
void jobWetRouteToVar (const AudioDoctorJobRunner& runner, juce::DynamicObject& routing, const juce::String& wetKey,
                       const Asset* wet, const JobPluginRecord& record);

} // namespace veldranix::audio_doctor
