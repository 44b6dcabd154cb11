#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/jobs/PluginStateSource.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** "wetA" for "pluginA" and so on. */
juce::String wetKeyForPluginKey (const juce::String& pluginKey);

/** The preset files of one third-party plug-in family that hold no raw plug-in state. */
bool isBeamPresetFile (const JobPluginState& slotState, const juce::File& stateFile);

/** Turns a state path text of the job into a file (the runner's path rule). */
using JobPathResolver = std::function<juce::File (const juce::String&)>;

/** Reads the state a slot supplies ("statePath", "presetPath", "preset" or
    "pluginStateBase64"). False with the cause when a named state cannot be read; true with
    loaded false when the slot supplies no state. */
bool readPluginStateSource (const JobPluginState& slotState, const JobPathResolver& resolve, PluginStateSource& state,
                            juce::String& cause);

/** Sets the job's "params" entries in order (id, else name, else index; value clamped 0..1).
    Stops at the first parameter that cannot be set, with the slot's message. */
bool applyJobPluginParameters (HostedPlugin& plugin, const std::vector<JobPluginParameter>& params,
                               juce::String& message);

/** The asset a job's WET A, B or C (letter 0..2) is compared with, by the workspace's rule
    (wetComparisonReference): its render reference, else the first DRY routed to its slot, else DRY A; null when
    that is empty. assets holds the six source slots, then the render references of plug-in slots A, B and C.
    The comparison step, the manifest's apparent attenuation and the data files all take it. */
const Asset* jobWetComparisonReference (const AudioDoctorJob& job, const std::array<std::shared_ptr<Asset>, 9>& assets,
                                        int letter);

} // namespace veldranix::audio_doctor
