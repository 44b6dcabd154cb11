#pragma once

#include "audio_doctor/jobs/AudioDoctorJob.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Reads a parsed job file (see readJobFile) into its typed value. The value is always filled,
    every entry converted the job's way; the result is false, with "Job value is not a number: "
    + the first such key's path (e.g. "sources.dryA.selection.start") in error, when a value that
    the job converts to a number holds none. The runner reports that error only once the job's
    output folder exists. */
bool readAudioDoctorJob (const juce::var& root, AudioDoctorJob& job, juce::String& error);

} // namespace veldranix::audio_doctor
