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

/** The same, with the job runner's message in error: "Invalid JSON job file." for a file that
    cannot be read or holds no JSON text, and "Invalid JSON job file: its root value is not an
    object." for JSON text whose root is a single value. */
bool readJobFile (const juce::File& jobFile, juce::var& root, juce::String& error);

} // namespace veldranix::audio_doctor
