#include "audio_doctor/jobs/JobFile.h"

#include "audio_doctor/export/JsonTextReader.h"
#include "platform/FileAttributes.h"

namespace veldranix::audio_doctor
{

bool readJobFile (const juce::File& jobFile, juce::var& root)
{
    juce::MemoryBlock bytes;
    if (! platform::FileAttributes::readRegularFile (jobFile.getFullPathName(), maximumJobFileBytes, bytes))
        return false;

    JsonTextReader::Limits limits;
    limits.maxDepth = maximumJobNesting;

    juce::var parsed;
    if (JsonTextReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), parsed, limits).failed())
        return false;

    // Void for a blank text; the object test also passes arrays.
    if (! parsed.isObject())
        return false;

    root = parsed;
    return true;
}

} // namespace veldranix::audio_doctor
