#include "audio_doctor/jobs/JobFile.h"

#include "audio_doctor/export/JsonTextReader.h"
#include "platform/FileAttributes.h"

namespace veldranix::audio_doctor
{

bool readJobFile (const juce::File& jobFile, juce::var& root, juce::String& error)
{
    error = "Invalid JSON job file.";

    juce::MemoryBlock bytes;
    if (! platform::FileAttributes::readRegularFile (jobFile.getFullPathName(), maximumJobFileBytes, bytes))
        return false;

    JsonTextReader::Limits limits;
    limits.maxDepth = maximumJobNesting;

    juce::var parsed;
    if (JsonTextReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), parsed, limits).failed())
        return false;

    // The object test also passes arrays.
    if (! parsed.isObject())
    {
        error = "Invalid JSON job file: its root value is not an object.";
        return false;
    }

    root = parsed;
    error.clear();
    return true;
}

bool readJobFile (const juce::File& jobFile, juce::var& root)
{
    juce::String error;
    return readJobFile (jobFile, root, error);
}

} // namespace veldranix::audio_doctor
