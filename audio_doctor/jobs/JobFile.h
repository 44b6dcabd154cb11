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
    JSON object or array (nested at most maximumJobNesting deep). False for anything else:
    a missing file, a folder, a device or named pipe, an empty or blank text, text that is not
    JSON, or a root that is neither an object nor an array. */
bool readJobFile (const juce::File& jobFile, juce::var& root);

} // namespace veldranix::audio_doctor
