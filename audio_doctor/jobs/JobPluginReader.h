#pragma once

#include "audio_doctor/jobs/AudioDoctorJob.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

// The job reader's readers of the plug-in slots, the routing and the render settings.

/** The routing mixes unless the job's mode text ("routingMode", then "renderRouting"'s
    "routingMode" and "mode") is "controlled", "one_to_one" or "one-to-one". */
bool isMixRoutingMode (const juce::var& job);

/** The DRY slot keys routed to a WET slot ("wetA", "wetB", "wetC"): "renderRouting"[wet]'s
    "inputs" then "input", DRY keys only, without repeats; "dryA" when none; only the first
    when the routing does not mix. */
juce::StringArray routedInputsForPlugin (const juce::var& job, const juce::String& wetKey);

/** The plug-in path of a slot object: "path", else "plugin_id_or_path" when "path" is absent
    or null; empty when neither is given. */
juce::String jobPluginPathText (const juce::var& slotObject);

/** The state a slot object names: "statePath", "presetPath", "preset", "stateName" and
    "pluginStateBase64", each as text, and the slot's names. */
JobPluginState readJobPluginState (const juce::var& slotObject);

/** The entries of a slot's "params" array in order (none when it is no array). */
std::vector<JobPluginParameter> readJobPluginParameters (const juce::var& params);

/** The render tail the job asks for: 1 s when "render"."tailSeconds" is absent, null or
    "auto"; otherwise its number, which must lie within 0..60 s. False with an error naming
    the key for anything else. */
bool readRenderTailSeconds (const juce::var& job, double& tailSeconds, juce::String& error);

/** The longest tail a job may ask for. */
constexpr double maximumJobTailSeconds = 60.0;

/** Whether "render"."slot" lets the plug-in slot ("pluginA" ...) render. */
bool jobRendersPluginSlot (const juce::var& job, const juce::String& pluginKey);

} // namespace veldranix::audio_doctor
