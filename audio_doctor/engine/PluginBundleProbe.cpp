/*
 * Tests whether a plug-in bundle loads by letting a separate process try it, so that a crash or a
 * hang there does not take the caller down. probePluginBundle() runs the probe program on the
 * bundle's path and turns the way it ended into true or an error text. runPluginProbe() makes the
 * load attempt in the current process and reports by return value 0 or 1, with the reason on
 * standard output.
 */
#include "audio_doctor/engine/PluginBundleProbe.h"

#include "audio_doctor/engine/HostedPlugin.h"
#include "platform/BoundedProcess.h"

#include <iostream>

namespace veldranix::audio_doctor
{

namespace
{
    const char* const probeProgramName = "veldranix-plugin-probe";
}

juce::File pluginProbeExecutable()
{
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory().getChildFile (probeProgramName);
    if (beside.existsAsFile())
        return beside;

   #ifdef VELDRANIX_PLUGIN_PROBE_BUILD_PATH
    const juce::File built (VELDRANIX_PLUGIN_PROBE_BUILD_PATH);
    if (built.existsAsFile())
        return built;
   #endif

    // Neither place has the program: the path beside the executable is returned anyway, so that
    // the caller's error can name it.
    return beside;
}

bool probePluginBundle (const juce::File& bundle, juce::String& error, int timeoutMs, const juce::File& probeProgram)
{
    // A default-constructed File stands for the usual probe program.
    const auto program = probeProgram == juce::File() ? pluginProbeExecutable() : probeProgram;
    const auto path = bundle.getFullPathName();

    if (! program.existsAsFile())
    {
        error = "The plug-in test loader is missing: " + program.getFullPathName();
        return false;
    }

    using platform::BoundedProcess;
    const auto outcome = BoundedProcess::run ({ program.getFullPathName(), path }, timeoutMs);

    switch (outcome.ending)
    {
        case BoundedProcess::Ending::exited:
            if (outcome.exitCode == 0)
            {
                error = {};
                return true;
            }
            // Code 1 with some output is a load failure that explains itself, so its text is
            // passed on. Any other code, or code 1 without text, gets the general message.
            error = outcome.exitCode == 1 && outcome.output.trim().isNotEmpty()
                      ? outcome.output.trim()
                      : "The plug-in failed to load in a test process (exit code " + juce::String (outcome.exitCode)
                            + "): " + path;
            return false;

        case BoundedProcess::Ending::signalled:
            error = "The plug-in crashed while loading in a test process (" + BoundedProcess::signalName (outcome.signalNumber)
                    + ", signal " + juce::String (outcome.signalNumber) + "): " + path;
            return false;

        case BoundedProcess::Ending::timedOut:
            // Milliseconds are shown as seconds with one decimal: 1500 gives 1.5 s.
            error = "The plug-in did not finish loading within " + juce::String (timeoutMs / 1000.0, 1)
                    + " s in a test process: " + path;
            return false;

        case BoundedProcess::Ending::notStarted:
        default:
            error = "The plug-in test loader could not be started: " + program.getFullPathName();
            return false;
    }
}

int runPluginProbe (const juce::String& bundlePath)
{
    juce::String error;
    {
        HostedPlugin slot;
        if (slot.loadFromFile (bundlePath, error))
        {
            // Unloading belongs to the test: 0 is returned only after it has finished.
            slot.unload();
            return 0;
        }
    }

    // The slot's scope has closed by now, so it is destroyed before the reason is written.
    std::cout << error.toStdString() << std::flush;
    return 1;
}

} // namespace veldranix::audio_doctor
