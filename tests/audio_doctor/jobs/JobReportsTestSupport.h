#pragma once

#include "tests/common/ScopedTempFolder.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace job_reports_test
{

using TempFolder = veldranix::test::ScopedTempFolder;

/** Runs a Python 3 script with the given arguments and returns what it printed; the exit code
    goes to *exitCode when given (-1 when python3 could not be started). */
juce::String runPython (const juce::String& script, const juce::StringArray& arguments, int* exitCode = nullptr);

/** Parses JSON text with Python's json module and writes it back with json.dumps (member order
    kept), re-read by JUCE; void when Python rejects the text. */
juce::var parseJsonWithPython (const juce::String& text);

/** Reads CSV files with Python's csv module: per path an array of rows (arrays of texts). */
juce::var readCsvWithPython (const juce::File& file);

/** Width and height from the IHDR chunk of each PNG file (read by Python's struct/zlib, which
    also checks every chunk's CRC and inflates the image data); {0, 0} for a file that is no
    valid PNG. One Python process for all files. */
std::vector<std::pair<int, int>> pngSizes (const juce::Array<juce::File>& files);

/** Names of the members of an object, in order. */
juce::StringArray keysOf (const juce::var& object);

/** The items of an array as texts, in order (none for what is no array). */
juce::StringArray textsOf (const juce::var& array);

/** Writes a job file into the folder. */
juce::File writeJobFile (const juce::File& folder, const juce::String& json, const juce::String& name = "job.json");

} // namespace job_reports_test
