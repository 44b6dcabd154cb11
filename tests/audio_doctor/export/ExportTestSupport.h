#pragma once

#include "audio_doctor/engine/Asset.h"

#include "tests/common/ScopedTempFolder.h"

#include <juce_core/juce_core.h>

namespace export_test
{

using TempFolder = veldranix::test::ScopedTempFolder;

/** Independent reading of CSV files with Python's csv module. For each file (by file name):
    "rows" (the header first, every field as text; at most 5000 rows), "rowCount" (all rows,
    the header included), "fieldCounts" (the distinct field counts of the rows after the header), "crlf" (every line ends CR LF, the last
    included, no lone CR or LF), "bom" (starts with a UTF-8 byte-order mark), "utf8" (decodes). */
juce::var readCsvFilesWithPython (const juce::StringArray& paths);

/** Parses JSON text with Python's json module (keeping member order) and returns it re-read
    by JUCE's parser; void when Python rejects the text. */
juce::var parseJsonWithPython (const juce::String& text);

/** Names of the members of an object, in order. */
juce::StringArray keysOf (const juce::var& object);

/** File names of the paths of a data-file list. */
juce::StringArray fileNamesOf (const juce::Array<juce::var>& dataFiles);

/** A stereo asset of the given length whose buffer is filled by fill (channel, index). */
veldranix::audio_doctor::Asset makeAsset (int numSamples, double sampleRate,
                                          const std::function<float (int, int)>& fill);

/** The names of the hidden entries (files and folders) directly in a folder, sorted. */
inline juce::StringArray hiddenNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

} // namespace export_test
