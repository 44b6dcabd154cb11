#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace veldranix::audio_doctor
{

/** What the summary step reads: the session's id and schema version, the job's assets (it lists the
    six source slots), the files the export listed and the file it writes. */
struct JobSummaryContext
{
    juce::String sessionId;
    int schemaVersion = 1;
    const std::array<std::shared_ptr<Asset>, 9>& assets;
    const juce::Array<juce::var>& figures;
    const juce::Array<juce::var>& dataFiles;
    const juce::Array<juce::var>& thesisEntries;
    juce::File appendixFile;
    juce::File summaryFile;
};

/** The summary step of a job: writes "job_summary.md", the readable account of the session, its
    sources and thesis figures. */
class JobSummaryStep
{
public:
    JobSummaryStep (const AudioDoctorJob& job, JobSummaryContext context);

    /** False with the unwritten file's message (unwrittenFileMessage) when the summary could not be written. */
    bool run (juce::String& error);

private:
    const AudioDoctorJob& job;
    JobSummaryContext context;
};

} // namespace veldranix::audio_doctor
