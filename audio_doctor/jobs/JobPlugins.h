#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/HostedPlugin.h"
#include "audio_doctor/engine/PluginSlotLoading.h"
#include "audio_doctor/jobs/PluginStateSource.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** The routing mixes unless the job's mode text ("routingMode", then "renderRouting"'s
    "routingMode" and "mode") is "controlled", "one_to_one" or "one-to-one". */
bool isMixRoutingMode (const juce::var& job);

/** The DRY slot keys routed to a WET slot ("wetA", "wetB", "wetC"): "renderRouting"[wet]'s
    "inputs" then "input", DRY keys only, without repeats; "dryA" when none; only the first
    when the routing does not mix. */
juce::StringArray routedInputsForPlugin (const juce::var& job, const juce::String& wetKey);

/** "wetA" for "pluginA" and so on. */
juce::String wetKeyForPluginKey (const juce::String& pluginKey);

/** The plug-in path of a slot object: "path", else "plugin_id_or_path" when "path" is absent
    or null; empty when neither is given. */
juce::String jobPluginPathText (const juce::var& slotObject);

/** The preset files of one third-party plug-in family that hold no raw plug-in state. */
bool isBeamPresetFile (const juce::var& slotObject, const juce::File& stateFile);

/** Turns a state path text of the job into a file (the runner's path rule). */
using JobPathResolver = std::function<juce::File (const juce::String&)>;

/** Reads the state a slot object supplies ("statePath", "presetPath", "preset" or
    "pluginStateBase64"). False with the cause when a named state cannot be read; true with
    loaded false when the slot supplies no state. */
bool readPluginStateSource (const juce::var& slotObject, const JobPathResolver& resolve,
                            PluginStateSource& state, juce::String& cause);

/** Sets the job's "params" entries in order (id, else name, else index; value clamped 0..1).
    Stops at the first parameter that cannot be set, with the slot's message. */
bool applyJobPluginParameters (HostedPlugin& plugin, const juce::var& params, juce::String& message);

/** The render tail the job asks for: 1 s when "render"."tailSeconds" is absent, null or
    "auto"; otherwise its number, which must lie within 0..60 s. False with an error naming
    the key for anything else. */
bool readRenderTailSeconds (const juce::var& job, double& tailSeconds, juce::String& error);

/** The longest tail a job may ask for. */
constexpr double maximumJobTailSeconds = 60.0;

/** Whether "render"."slot" lets the plug-in slot ("pluginA" ...) render. */
bool jobRendersPluginSlot (const juce::var& job, const juce::String& pluginKey);

} // namespace veldranix::audio_doctor
