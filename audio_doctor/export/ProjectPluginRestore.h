#pragma once

#include "audio_doctor/engine/hosting/HostedPlugin.h"

#include "audio_doctor/engine/hosting/PluginModule.h"

namespace veldranix::audio_doctor
{

/** What a restored plug-in slot brings back besides the plug-in itself (its output gain and
    render record are read with the project, readProjectRenderRecord). */
struct ProjectPluginRecord
{
    bool loaded = false;
    juce::PluginDescription description;
};

/** Restores one plug-in slot of a project into an empty HostedPlugin: reloads the bundle that
    "fileOrIdentifier" names (only a ".vst3" bundle, test-loaded in a process of its own first),
    then its state ("pluginStateBase64") and parameters ("changedParameters" after a restored
    state, else "parameters").

    Problems never fail the open; they are appended to warnings, each beginning "Plugin " + the
    slot letter: " not found: <bundle name>", " could not load: <reason>", " state is not valid
    base64.", " state could not apply: <reason>". A bundle path written on Windows is reported by
    its bundle name. Nothing happens for a value that is no object or names no bundle. */
ProjectPluginRecord restoreProjectPlugin (HostedPlugin& plugin, const juce::var& pluginObject, int pluginSlot,
                                          juce::StringArray& warnings);

/** Sets one saved parameter: the value is "normalizedValue", else "normalisedValue"; the parameter
    is found by "id" (not a "param_" form), else "name" (when "nameUnavailable" is not set), else
    the digits of "index". Entries without a value or a usable key, and parameters that cannot be
    set, are skipped. */
void applyProjectParameter (HostedPlugin& plugin, const juce::var& entry);

} // namespace veldranix::audio_doctor
