#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/jobs/JobPluginRecord.h"
#include "audio_doctor/jobs/PluginStateSource.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <future>
#include <memory>

namespace veldranix::audio_doctor
{

/** What the plug-in step reads and fills: the job's assets (the six source slots, then the render
    references of plug-in slots A, B and C, which the step sets with the WETs), the slots' plug-ins and
    records, the job's path rule for bundles and states, and whether the run is a reference run. */
struct JobPluginContext
{
    std::array<std::shared_ptr<Asset>, 9>& assets;
    std::array<HostedPlugin, 3>& plugins;
    std::array<JobPluginRecord, 3>& records;
    std::function<juce::File (const juce::String&)> resolvePath;
    bool referenceRun = false;
};

/** The plug-in step of a job: loads each slot's bundle, state and parameters, and renders its WET
    from the routed DRY sources. Its bundles are test-loaded in processes of their own while the
    sources load (startProbes), so the step object lives from before the sources until it has run. */
class JobPluginStep
{
public:
    JobPluginStep (const AudioDoctorJob& job, JobPluginContext context);

    /** Starts the probe of every plug-in slot whose path names an existing ".vst3" bundle. */
    void startProbes();

    /** Runs every slot, whatever the ones before did. False with the last failure's message. */
    bool run (juce::String& error);

private:
    /** The bundle each probe was started for and its outcome (not valid: none started). */
    struct ProbeAhead
    {
        juce::File bundle;
        std::future<PluginProbeOutcome> outcome;
    };

    bool runPluginSlot (const juce::String& key, HostedPlugin& plugin, std::shared_ptr<Asset>& wetSlot,
                        JobPluginRecord& record);

    /** Loads a slot's bundle, its state and parameters, and captures the state the render starts from. */
    bool preparePluginSlot (const juce::String& key, const JobPluginSlot& slot, ProbeAhead& ahead, HostedPlugin& plugin,
                            PluginStateSource& state, juce::MemoryBlock& captured);

    /** Renders a prepared slot from its render input (its routed DRY sources) into its WET and render reference. */
    bool renderPluginSlot (const juce::String& key, HostedPlugin& plugin, const juce::MemoryBlock& captured,
                           std::shared_ptr<Asset> input, std::shared_ptr<Asset>& wetSlot, JobPluginRecord& record);

    bool prepareRenderInput (const juce::String& wetKey, std::shared_ptr<Asset>& input, juce::String& cause);

    /** Keeps the message as the step's error. Always false. */
    bool failWith (const juce::String& message);

    const AudioDoctorJob& job;
    JobPluginContext context;
    std::array<ProbeAhead, 3> probesAhead;
    juce::String error;
};

} // namespace veldranix::audio_doctor
