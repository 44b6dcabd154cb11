#pragma once

#include "audio_doctor/engine/hosting/PluginModule.h"

namespace veldranix::audio_doctor
{

/** Test-loads a plug-in bundle in a separate process before it is loaded into this one.

    A bundle is code of another maker: a truncated or corrupt module can crash the system's
    loader (SIGBUS) or hang in its own start-up, and inside this process that would end the
    program without a word. The probe program (veldranix-plugin-probe) loads the bundle, makes
    an instance and releases it; only when that succeeds is the bundle loaded here, from the
    description of the type that the probe's scan found (so the bundle is not scanned a second
    time, which would make another instance of every type it holds). Nothing is cached: every
    load probes the bundle as it is now. */

/** How long a probe may take before it counts as hanging. */
constexpr int defaultPluginProbeTimeoutMs = 60000;

/** The probe program: beside the running program, else the one of the build tree. */
juce::File pluginProbeExecutable();

/** Probes the bundle with the probe program (pluginProbeExecutable() when none is given).
    False with a message naming the bundle when the probe crashed, did not finish within the
    time-out, or failed (its own message, which names the bundle too), or when the probe
    program is missing. On success, `described` (when given) receives the description of the
    type the probe loaded when the probe reported one whole for this bundle, else stays empty. */
bool probePluginBundle (const juce::File& bundle, juce::String& error, int timeoutMs = defaultPluginProbeTimeoutMs,
                        const juce::File& probeProgram = {}, juce::PluginDescription* described = nullptr);

/** The lines that tell the probe's parent the description of the type it loaded: a first line
    of their own, then one "key=value" line a field, each value in base64. */
juce::String probeDescriptionText (const juce::PluginDescription& description);

/** The description of the last whole block of probeDescriptionText in a probe's output (which
    may hold whatever the plug-in printed besides); false when there is none or one of its
    fields is missing or malformed. */
bool readProbeDescription (const juce::String& output, juce::PluginDescription& description);

/** What the probe program does in its process: loads the bundle's first plug-in type into an
    instance and releases it. Returns the process's exit code (0 loaded, with the type's
    description written to standard output as probeDescriptionText; 1 failed with the message
    written there). */
int runPluginProbe (const juce::String& bundlePath);

} // namespace veldranix::audio_doctor
