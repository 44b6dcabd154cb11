#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_doctor
{

/** The largest job file that is read (job texts with embedded plug-in states included). */
constexpr std::int64_t maximumJobFileBytes = std::int64_t (256) * 1024 * 1024;

/** Deepest nesting of arrays and objects a job file may have. */
constexpr int maximumJobNesting = 200;

/** Reads and parses a job file: a regular file of at most maximumJobFileBytes whose text is a
    JSON object or array (nested at most maximumJobNesting deep; one leading byte-order mark is
    skipped). False for anything else: a missing file, a folder, a device or named pipe, an empty
    or blank text, text that is not JSON, or a root that is neither an object nor an array. */
bool readJobFile (const juce::File& jobFile, juce::var& root);

/** The same, with why the file is no job in problem (for a person reading standard error; the
    job's response is the same for every such file): "it does not exist", "it is not a regular
    file (...)", "it is larger than 256 MiB", "it could not be read", "it is not JSON: " + the
    reader's message, or "its root value is a number, not an object or an array" (a string, a
    truth value, null). Empty when the file was read. */
bool readJobFile (const juce::File& jobFile, juce::var& root, juce::String& problem);

/** The job runner's error for every job file that readJobFile refuses, whatever the reason, but a missing one. */
constexpr const char* invalidJobFileMessage = "Invalid JSON job file.";

/** readJobFile's problem for a job file that is not there. */
constexpr const char* missingJobFileProblem = "it does not exist";

/** The job runner's error for a job file that is not there: "Job file does not exist: " + its full path. */
juce::String missingJobFileMessage (const juce::File& jobFile);

} // namespace veldranix::audio_doctor
