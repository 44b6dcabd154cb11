#pragma once

#include "audio_doctor/engine/hosting/HostedPlugin.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/*  Loading a plug-in named by outside text (a job, a project) into a slot, and giving it a
    stored state: the steps the job runner and the workspace's project open share. */

/** Loads a bundle that outside text names: only a ".vst3" bundle (checkVst3BundlePath), test-loaded
    in a process of its own first (probePluginBundle) when it exists, so that a bundle that crashes
    or hangs ends with a message instead of ending the program, and loaded from the description
    the probe reports (scanned here only when it reports none). False with the message of the
    step that failed; the slot is then empty. */
bool loadCheckedPluginBundle (HostedPlugin& plugin, const juce::File& bundle, const juce::String& pathText,
                              juce::String& message);

/** What the probe of a bundle answered (probePluginBundle): whether it loaded, its message, and
    the description it reported. */
struct PluginProbeOutcome
{
    bool loaded = false;
    juce::String message;
    juce::PluginDescription described;
};

/** Probes the bundle now (probePluginBundle with the default time-out). */
PluginProbeOutcome probePluginBundleOutcome (const juce::File& bundle);

/** loadCheckedPluginBundle with the probe's outcome got ahead (for the same bundle, while other
    work went on); null probes now as loadCheckedPluginBundle does. */
bool loadCheckedPluginBundle (HostedPlugin& plugin, const juce::File& bundle, const juce::String& pathText,
                              juce::String& message, const PluginProbeOutcome* probedAhead);

/** Gives a loaded slot the state bytes: the saved state block and the live instance's state.
    False with "Plugin state is empty.", "No plugin instance available." or the instance
    creation's message. */
bool applyPluginStateBytes (HostedPlugin& plugin, const juce::MemoryBlock& bytes, juce::String& message);

} // namespace veldranix::audio_doctor
