#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/jobs/JobPluginRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** What the manifest step reads: the session's id and schema version, the job's assets, the slots'
    plug-ins (whose states it captures) and records, the display slots, the runner's slot lookup and
    bounce note, the export settings, display slot and routing objects the runner builds, the files
    the export listed and the file it writes. */
struct JobManifestContext
{
    juce::String sessionId;
    int schemaVersion = 1;
    const std::array<std::shared_ptr<Asset>, 9>& assets;
    std::array<HostedPlugin, 3>& plugins;
    const std::array<JobPluginRecord, 3>& records;
    std::array<juce::String, 3> displaySlots;
    std::function<const Asset*(const juce::String&)> assetForSlot;
    std::function<juce::String (const std::array<juce::String, 3>&, const juce::String&)> autoBounceNote;
    juce::var exportSettings;
    juce::var displaySlotsObject;
    juce::var renderRouting;
    const juce::Array<juce::var>& figures;
    const juce::Array<juce::var>& dataFiles;
    const juce::Array<juce::var>& thesisEntries;
    juce::File appendixFile;
    juce::File manifestFile;
};

/** The manifest step of a job: writes "manifest.json", the session's settings, files, slots,
    routing, sources and plug-ins on one line. */
class JobManifestStep
{
public:
    JobManifestStep (const AudioDoctorJob& job, JobManifestContext context);

    /** False with the unwritten file's message (unwrittenFileMessage) when the manifest could not be written. */
    bool run (juce::String& error);

private:
    const AudioDoctorJob& job;
    JobManifestContext context;
};

} // namespace veldranix::audio_doctor
